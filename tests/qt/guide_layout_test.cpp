// The printed guide's pages: no heading left alone at a page's foot, no command broken inside a
// word, the real guide included.
#include "tools/guide2pdf/guide_layout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "tests/qt/qt_test_support.h"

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
}

}  // namespace
}  // namespace modemdiag
