// The printed guide's pages: no heading left alone at a page's foot, no table row cut by a page,
// no command broken inside a word, long commands wrapped with a mark, pictures made to fit where
// they would leave a page empty; the real guide included.
#include "tools/guide2pdf/guide_layout.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <ostream>
#include <set>

#include "tests/qt/qt_test_support.h"

// Failures show the text, not its characters one by one.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace modemdiag {
namespace {

using testing_support::EnsureApplication;

// The printable area of an A4 page at 96 dots per inch with 18 mm margins, as guide2pdf has it.
const QSizeF kA4{658, 987};

QString Filler(int paragraphs) {
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        text += QString(
                    "Paragraph %1 says what the operator sees on the screen and why, in a "
                    "few plain words that fill a line or two of the page.\n\n")
                    .arg(i);
    }
    return text;
}

// Every heading starts the same page as the text after it.
void ExpectHeadingsWithTheirText(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || !block.next().isValid()) continue;
        EXPECT_EQ(PageOfBlock(document, block), PageOfBlock(document, block.next()))
            << block.text().toStdString();
    }
}

// Every row of every table starts and ends on the same page.
void ExpectRowsWhole(const QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        for (int row = 0; row < table->rows(); ++row) {
            std::set<int> pages;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                pages.insert(PageOfBlock(document, cell.firstCursorPosition().block()));
                pages.insert(LastPageOfBlock(document, cell.lastCursorPosition().block()));
            }
            EXPECT_EQ(pages.size(), 1u)
                << "row " << row << ": "
                << table->cellAt(row, 0).firstCursorPosition().block().text().toStdString();
        }
    }
}

// The lines of the command boxes: each fits its box on one line; one that goes on in the next
// ends with the mark, and the command reads back as written.
QStringList ExpectCommandsFitTheirBoxes(const QTextDocument& document) {
    QStringList commands;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || !IsCodeBox(*table)) continue;
        const QTextTableCell cell = table->cellAt(0, 0);
        QString command;
        for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid();
             block = block.next()) {
            EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
            QString line = block.text();
            const bool goes_on = line.endsWith(QChar(kContinuationMark));
            if (!command.isEmpty()) line = line.trimmed();
            command += goes_on ? line.chopped(1) : line;
            if (!goes_on) {
                commands << command;
                command.clear();
            }
            if (block == cell.lastCursorPosition().block()) break;
        }
        EXPECT_TRUE(command.isEmpty()) << "the box ends on a continued line";
    }
    return commands;
}

// No line of the document starts inside a word of inline code.
void ExpectCodeWordsWhole(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString text = block.text();
        for (int i = 1; i < layout->lineCount(); ++i) {
            const int start = layout->lineAt(i).textStart();
            if (start <= 0 || start >= text.size()) continue;
            const bool inside_word = !text[start - 1].isSpace() && !text[start].isSpace() &&
                                     IsCodeSpan(block, block.position() + start - 1) &&
                                     IsCodeSpan(block, block.position() + start);
            EXPECT_FALSE(inside_word) << "broken at: " << text.mid(start - 8, 8).toStdString()
                                      << " / " << text.mid(start, 8).toStdString();
        }
    }
}

TEST(GuideLayoutTest, AHeadingAtThePageFootMovesToTheNextPageWithItsText) {
    EnsureApplication();
    // Headings at every height of the page: some would otherwise end up last on a page.
    QString markdown;
    for (int section = 0; section < 12; ++section) {
        markdown += QString("## Section %1\n\n").arg(section) + Filler(section % 5 + 2);
    }
    QTextDocument document;
    LayOutGuide(document, markdown, {400, 300});
    ASSERT_GT(document.pageCount(), 3);
    ExpectHeadingsWithTheirText(document);
}

TEST(GuideLayoutTest, CommandOptionsStayWholeAtTheLineEnd) {
    EnsureApplication();
    // At every offset one of the options reaches the line's end.
    QString line;
    for (int i = 0; i < 40; ++i) {
        line += QString("x").repeated(i % 7) + " `--demo` `--map COM3=/dev/ttyUSB0` ";
    }
    QTextDocument document;
    LayOutGuide(document, line + "\n", {300, 2000});
    ASSERT_EQ(document.pageCount(), 1);  // laid out whole
    ASSERT_GT(document.begin().layout()->lineCount(), 10);
    ExpectCodeWordsWhole(document);
    // The text still reads as typed once the invisible joiners are dropped.
    EXPECT_TRUE(document.toPlainText().remove(QChar(0x2060)).contains("--map COM3=/dev/ttyUSB0"));
}

TEST(GuideLayoutTest, ATableRowAtThePageFootMovesWholeToTheNextPage) {
    EnsureApplication();
    // Rows of three to seven lines at every height of the page.
    QString markdown = Filler(2) + "| Code | What happened | Possible causes |\n|---|---|---|\n";
    for (int row = 0; row < 30; ++row) {
        markdown += QString("| %1 | %2 | %3 |\n")
                        .arg(row, 4, 10, QChar('0'))
                        .arg(QString("the step failed in one of its ways ").repeated(row % 3 + 1))
                        .arg(QString("a cause the operator can mend ").repeated(row % 5 + 2));
    }
    QTextDocument document;
    LayOutGuide(document, markdown, {400, 300});
    ASSERT_GT(document.pageCount(), 4);
    ExpectRowsWhole(document);
}

// A table right after a command: its header reads on one line, level with its neighbours.
TEST(GuideLayoutTest, ATableAfterACommandKeepsItsHeaderOnOneLine) {
    EnsureApplication();
    QTextDocument document;
    LayOutGuide(document,
                "    modemdiag run --port COM1\n\n| Exit status | Meaning |\n|---|---|\n"
                "| 0 | the run passed |\n",
                {658, 987});
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* found = qobject_cast<QTextTable*>(frame);
        if (found != nullptr && !IsCodeBox(*found)) table = found;
    }
    ASSERT_NE(table, nullptr);
    for (int column = 0; column < 2; ++column) {
        const QTextTableCell cell = table->cellAt(0, column);
        const QTextBlock first = cell.firstCursorPosition().block();
        EXPECT_EQ(first, cell.lastCursorPosition().block());
        EXPECT_EQ(first.layout()->lineCount(), 1);
        EXPECT_EQ(first.text().replace(QChar(0xa0), ' '), column == 0 ? "Exit status" : "Meaning");
    }
}

TEST(GuideLayoutTest, ALongCommandWrapsInItsBoxWithAContinuationMark) {
    EnsureApplication();
    const QString command =
        "modemdiag run --csd --cd-port COM2 --gprs --apn internet --ping 8.8.8.8 --port COM1 "
        "--number 0123456789";
    const QString unbroken = "--map=COM1=/dev/serial/by-id/" + QString("x").repeated(80);
    QTextDocument document;
    LayOutGuide(document,
                "Run it so:\n\n    modemdiag run --port COM1\n    " + command + "\n    " +
                    unbroken + "\n\nThen read the log.\n",
                {400, 2000});
    const QStringList commands = ExpectCommandsFitTheirBoxes(document);
    EXPECT_EQ(commands, QStringList({"modemdiag run --port COM1", command, unbroken}));
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines += block.text().endsWith(QChar(kContinuationMark)) ? 1 : 0;
    }
    EXPECT_GE(lines, 3);  // both long lines were cut, the long word too
    EXPECT_TRUE(document.toPlainText().contains("Then read the log."));
}

// A picture that would go to the next page and leave most of this one empty is made smaller to
// stay; one that would have to shrink too far goes on to the next page whole.
TEST(GuideLayoutTest, APictureIsScaledToTheRoomLeftWhenThatSparesAnEmptyPage) {
    EnsureApplication();
    const QSizeF page{400, 550};
    const QString markdown = "## Shot\n\n" + Filler(9) + "![The window](shot.png)\n\nAfter.\n";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Lays the guide out with a picture of the given height; returns the picture's block.
    const auto lay_out = [&](QTextDocument& document, int height) {
        QImage picture(300, height, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        picture.save(folder.filePath("shot.png"));
        document.setBaseUrl(QUrl::fromLocalFile(folder.path() + "/"));
        LayOutGuide(document, markdown, page);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.text().contains(QChar(0xfffc))) return block;
        }
        return QTextBlock();
    };
    QTextDocument probe;
    const QTextBlock line = lay_out(probe, 1);
    ASSERT_TRUE(line.isValid());
    ASSERT_EQ(PageOfBlock(probe, line), 0);
    const double room = page.height() - probe.documentLayout()->blockBoundingRect(line).top();
    ASSERT_LT(room, 250);  // both pictures below fit a page of their own

    struct Case {
        const char* name;
        double height;
        bool stays;
    };
    for (const Case& c :
         {Case{"SlightlyTooTall", room * 1.25, true}, Case{"FarTooTall", room * 2, false}}) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        const QTextBlock shot = lay_out(document, static_cast<int>(c.height));
        ASSERT_TRUE(shot.isValid());
        const QTextImageFormat format = shot.begin().fragment().charFormat().toImageFormat();
        EXPECT_EQ(PageOfBlock(document, shot), c.stays ? 0 : 1);
        if (c.stays) {
            EXPECT_LT(format.height(), c.height);
            EXPECT_NEAR(format.width() / format.height(), 300.0 / static_cast<int>(c.height),
                        0.01);  // not stretched
        } else {
            EXPECT_FALSE(format.height() > 0 && format.height() < static_cast<int>(c.height));
        }
    }
}

TEST(GuideLayoutTest, TheUserGuideKeepsHeadingsAndCommandsTogether) {
    EnsureApplication();
    QFile guide(MODEMDIAG_SOURCE_DIR "/docs/user-guide.md");
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(MODEMDIAG_SOURCE_DIR "/docs/"));
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    LayOutGuide(document, QString::fromUtf8(guide.readAll()), kA4);
    ASSERT_GT(document.pageCount(), 1);
    ExpectHeadingsWithTheirText(document);
    ExpectCodeWordsWhole(document);
    ExpectRowsWhole(document);
    EXPECT_FALSE(ExpectCommandsFitTheirBoxes(document).isEmpty());
}

}  // namespace
}  // namespace modemdiag
