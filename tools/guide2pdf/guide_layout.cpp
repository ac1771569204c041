#include "tools/guide2pdf/guide_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <vector>

namespace modemdiag {

namespace {

// Joins the characters of a word without a visible mark: no line break falls between them.
constexpr char16_t kWordJoiner = u'\u2060';
constexpr char16_t kNoBreakSpace = u'\u00a0';
constexpr char16_t kObject = u'\ufffc';
// Marks the tables that hold command lines.
constexpr int kCodeBoxProperty = QTextFormat::UserProperty + 1;
// A picture is made smaller to stay on its page down to this share of its size, not below.
constexpr double kSmallestPictureScale = 0.6;
// A line continued on the next one starts this far in.
const QString kContinuationIndent = "    ";

bool IsCodeBlock(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.nonBreakableLines() || format.hasProperty(QTextFormat::BlockCodeFence) ||
           format.hasProperty(QTextFormat::BlockCodeLanguage);
}

bool InRootFrame(const QTextDocument& document, const QTextBlock& block) {
    return QTextCursor(block).currentFrame() == document.rootFrame();
}

// A command such as "--demo" or "COM1=/dev/ttyUSB0" would otherwise break after its dashes or
// slashes and be copied wrong from the page.
void KeepCodeSpansWhole(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (IsCodeBlock(block)) continue;
        struct Span {
            int position;
            int length;
            QString text;
            QTextCharFormat format;
        };
        std::vector<Span> spans;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().fontFixedPitch()) continue;
            spans.push_back(
                {fragment.position(), fragment.length(), fragment.text(), fragment.charFormat()});
        }
        // From the end, so that the positions of the spans still to do stay as they are.
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            QString joined;
            for (int i = 0; i < span->text.size(); ++i) {
                const QChar c = span->text[i];
                if (i > 0 && !c.isSpace() && !span->text[i - 1].isSpace()) joined += kWordJoiner;
                joined += c;
            }
            QTextCursor cursor(&document);
            cursor.setPosition(span->position);
            cursor.setPosition(span->position + span->length, QTextCursor::KeepAnchor);
            cursor.insertText(joined, span->format);
        }
    }
}

// Each run of command lines goes into a shaded, ruled box of one cell, one line to a block.
void BoxCodeBlocks(QTextDocument& document) {
    struct Run {
        int start;
        int end;
        QStringList lines;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!IsCodeBlock(block) || !InRootFrame(document, block)) continue;
        const bool goes_on = !runs.empty() && runs.back().end + 1 == block.position();
        if (!goes_on)
            runs.push_back({block.position(), 0, {}, block.begin().fragment().charFormat()});
        runs.back().end = block.position() + block.length() - 1;
        QString text = block.text();
        text.replace(QChar::LineSeparator, '\n');
        runs.back().lines += text.split('\n');
    }
    QTextTableFormat box;
    box.setBorder(1);
    box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    box.setBorderBrush(QColor(160, 160, 160));
    box.setBorderCollapse(true);
    box.setCellSpacing(0);
    box.setCellPadding(5);
    box.setBackground(QColor(245, 245, 245));
    box.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    box.setTopMargin(2);
    box.setBottomMargin(6);
    box.setProperty(kCodeBoxProperty, true);
    // From the end, so that the positions of the runs still to do stay as they are.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        while (!run->lines.isEmpty() && run->lines.back().trimmed().isEmpty()) {
            run->lines.removeLast();
        }
        QTextCursor cursor(&document);
        cursor.setPosition(run->start);
        cursor.setPosition(run->end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        QTextTable* table = cursor.insertTable(1, 1, box);
        QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
        cell.insertText(run->lines.join('\n'), run->format);
    }
}

// A table that follows a command line directly starts its first cell with an empty line: it
// would push the cell's words below the others of its row.
void DropEmptyFirstLines(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextBlock first = cell.firstCursorPosition().block();
                while (first.text().isEmpty() && first != cell.lastCursorPosition().block()) {
                    const QTextBlock second = first.next();
                    const QTextBlockFormat format = second.blockFormat();
                    QTextCursor cursor(second);
                    cursor.deletePreviousChar();
                    cursor.setBlockFormat(format);
                    first = cell.firstCursorPosition().block();
                }
            }
        }
    }
}

// Thin single rules, a little room in each cell, and the header row shaded, kept on one line
// and repeated at the top of each page the table runs onto.
void RuleTables(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || IsCodeBox(*table)) continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(96, 96, 96));
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setHeaderRowCount(1);
        format.setAlignment(Qt::AlignLeft);
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat shade = cell.format();
            shade.setBackground(QColor(232, 232, 232));
            cell.setFormat(shade);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            const QString title = cursor.selectedText();
            if (title.contains(' ')) {
                cursor.insertText(QString(title).replace(' ', kNoBreakSpace), cursor.charFormat());
            }
        }
    }
}

double PageHeight(const QTextDocument& document) { return document.pageSize().height(); }

int PageAt(const QTextDocument& document, double y) {
    return static_cast<int>(std::floor(y / PageHeight(document)));
}

double BlockTop(const QTextDocument& document, const QTextBlock& block) {
    return document.documentLayout()->blockBoundingRect(block).top();
}

// Where a line of a block lies: a line that did not fit was moved down within its block.
double LineTop(const QTextDocument& document, const QTextBlock& block, int line) {
    return BlockTop(document, block) + block.layout()->lineAt(line).y();
}

double LineBottom(const QTextDocument& document, const QTextBlock& block, int line) {
    const QTextLine text_line = block.layout()->lineAt(line);
    return BlockTop(document, block) + text_line.y() + text_line.height();
}

// Where the text of a block starts on the page.
double TextTop(const QTextDocument& document, const QTextBlock& block) {
    return block.layout()->lineCount() > 0 ? LineTop(document, block, 0)
                                           : BlockTop(document, block);
}

// Makes the block start a page; false when it already does.
bool BreakBefore(QTextDocument& document, const QTextBlock& block) {
    QTextBlockFormat format = block.blockFormat();
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) return false;
    const double top = BlockTop(document, block);
    const double room_above = top - PageAt(document, top) * PageHeight(document);
    if (room_above <= document.documentMargin() + 1) return false;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(block).setBlockFormat(format);  // the document lays itself out again from here
    return true;
}

// Starts a page with the table's rows from `row` on, under their header: a new table after
// this one takes them.
bool MoveRowsToNextPage(QTextDocument& document, QTextTable& table, int row) {
    const int header = table.format().headerRowCount();
    QTextTableFormat format = table.format();
    if (row <= header) {  // nothing would stay: the whole table goes
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) return false;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table.setFormat(format);
        return true;
    }
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor after(&document);
    after.setPosition(table.lastPosition() + 1);
    QTextTable* rest = after.insertTable(header + table.rows() - row, table.columns(), format);
    int target = 0;
    for (int source = 0; source < table.rows(); ++source) {
        if (source >= header && source < row) continue;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell from = table.cellAt(source, column);
            QTextCursor words = from.firstCursorPosition();
            words.setPosition(from.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextTableCell to = rest->cellAt(target, column);
            to.setFormat(from.format());
            to.firstCursorPosition().insertFragment(QTextDocumentFragment(words));
        }
        ++target;
    }
    table.removeRows(row, table.rows() - row);
    return true;
}

// A row that runs over a page's foot goes whole to the next page, unless it is taller than a
// page; the header row goes with it.
bool KeepRowsWhole(QTextDocument& document, QTextTable& table) {
    for (int row = 0; row < table.rows(); ++row) {
        double top = INFINITY;
        double bottom = -INFINITY;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            const QTextBlock first = cell.firstCursorPosition().block();
            const QTextBlock last = cell.lastCursorPosition().block();
            top = std::min(top, TextTop(document, first));
            const int lines = last.layout()->lineCount();
            if (lines > 0) bottom = std::max(bottom, LineBottom(document, last, lines - 1));
        }
        if (bottom <= top || bottom - top > 0.8 * PageHeight(document)) continue;
        if (PageAt(document, top) == PageAt(document, bottom - 0.5)) continue;
        return MoveRowsToNextPage(document, table, row);
    }
    return false;
}

// The picture a block holds alone, if it does.
bool PictureOf(const QTextBlock& block, QTextFragment* picture) {
    if (block.text().trimmed() != QString(QChar(kObject))) return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            *picture = it.fragment();
            return true;
        }
    }
    return false;
}

QSizeF NaturalSize(const QTextDocument& document, const QTextImageFormat& format) {
    const QVariant data = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (data.canConvert<QPixmap>()) return data.value<QPixmap>().size();
    if (data.canConvert<QImage>()) return data.value<QImage>().size();
    return QImage::fromData(data.toByteArray()).size();
}

void Resize(QTextDocument& document, const QTextFragment& picture, QSizeF size) {
    QTextImageFormat format = picture.charFormat().toImageFormat();
    format.setWidth(size.width());
    format.setHeight(size.height());
    QTextCursor cursor(&document);
    cursor.setPosition(picture.position());
    cursor.setPosition(picture.position() + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// A picture no wider than the text.
void FitPicturesToWidth(QTextDocument& document) {
    const double width = document.pageSize().width() - 2 * document.documentMargin();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextFragment picture;
        if (!PictureOf(block, &picture)) continue;
        const QSizeF size = NaturalSize(document, picture.charFormat().toImageFormat());
        if (size.width() > width) Resize(document, picture, size * (width / size.width()));
    }
}

// A picture that would leave the rest of its page empty is made smaller to fit there, as long
// as it stays large enough to read.
bool FitPictureOnItsPage(QTextDocument& document, const QTextBlock& block) {
    QTextFragment picture;
    if (!PictureOf(block, &picture) || block.layout()->lineCount() == 0) return false;
    const double top = BlockTop(document, block);
    const int page = PageAt(document, top);
    if (PageAt(document, LineTop(document, block, 0)) == page) return false;
    const QTextImageFormat format = picture.charFormat().toImageFormat();
    const QSizeF natural = NaturalSize(document, format);
    const double room = (page + 1) * PageHeight(document) - document.documentMargin() - top - 1;
    const double scale = room / natural.height();
    if (natural.isEmpty() || scale < kSmallestPictureScale) return false;
    const double height = format.height() > 0 ? format.height() : natural.height();
    if (natural.height() * scale >= height) return false;  // no smaller than it is: no help
    Resize(document, picture, natural * scale);
    return true;
}

// Where the text of what follows a heading starts: a table's, in its first row.
double ContentTop(const QTextDocument& document, QTextFrame::iterator item) {
    if (auto* table = qobject_cast<QTextTable*>(item.currentFrame())) {
        return TextTop(document, table->cellAt(0, 0).firstCursorPosition().block());
    }
    return TextTop(document, item.currentBlock());
}

// Finds the first place where a page breaks the guide badly and mends it; false when there
// is none. Everything before that place stays as it is, so mending them in turn ends.
bool MendFirstBadBreak(QTextDocument& document) {
    QTextBlock headings;  // the first of the headings just passed
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            headings = QTextBlock();
            if (KeepRowsWhole(document, *table)) return true;
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (FitPictureOnItsPage(document, block)) return true;
        if (block.blockFormat().headingLevel() == 0) {
            headings = QTextBlock();
            continue;
        }
        if (!headings.isValid()) headings = block;
        auto next = it;
        ++next;
        if (next.atEnd()) break;
        if (next.currentFrame() == nullptr) {
            const QTextBlock following = next.currentBlock();
            if (following.blockFormat().headingLevel() > 0) continue;  // judged with the last
            if (FitPictureOnItsPage(document, following)) return true;
        }
        if (PageAt(document, ContentTop(document, next)) >
                PageAt(document, TextTop(document, block)) &&
            BreakBefore(document, headings)) {
            return true;
        }
    }
    return false;
}

// A command line too long for its box is cut at a space and goes on in the next line, the cut
// marked as a shell reads it, so that the command can still be copied from the page.
QStringList WrapCommand(const QString& line, int columns) {
    QStringList pieces;
    QString rest = line;
    while (rest.size() > columns) {
        const int cut = rest.lastIndexOf(' ', columns - 2);
        if (cut > kContinuationIndent.size()) {
            pieces << rest.left(cut) + ' ' + QChar(kContinuationMark);
            rest = kContinuationIndent + rest.mid(cut + 1).trimmed();
        } else {  // no space to cut at: the word itself, which the mark joins again
            pieces << rest.left(columns - 1) + QChar(kContinuationMark);
            rest = rest.mid(columns - 1);
        }
    }
    pieces << rest;
    return pieces;
}

void WrapCommandLines(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || !IsCodeBox(*table)) continue;
        const QTextTableCell cell = table->cellAt(0, 0);
        const QTextBlock last = cell.lastCursorPosition().block();
        std::vector<QTextBlock> blocks;
        for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid();
             block = block.next()) {
            blocks.push_back(block);
            if (block == last) break;
        }
        // From the end, so that the blocks still to do stay where they are.
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
            document.documentLayout()->blockBoundingRect(*block);  // laid out by now
            const QTextLayout* layout = block->layout();
            if (layout->lineCount() < 2) continue;
            const QTextCharFormat format = block->begin().fragment().charFormat();
            const QFontMetricsF metrics(format.font().resolve(document.defaultFont()));
            const int columns =
                static_cast<int>(layout->lineAt(0).width() / metrics.horizontalAdvance('M'));
            QTextCursor cursor(*block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(WrapCommand(block->text(), columns).join('\n'), format);
        }
    }
}

}  // namespace

int PageOfBlock(const QTextDocument& document, const QTextBlock& block) {
    return PageAt(document, TextTop(document, block));
}

int LastPageOfBlock(const QTextDocument& document, const QTextBlock& block) {
    const int lines = block.layout()->lineCount();
    if (lines == 0) return PageOfBlock(document, block);
    return PageAt(document, LineBottom(document, block, lines - 1) - 0.5);
}

bool IsCodeSpan(const QTextBlock& block, int position) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) return fragment.charFormat().fontFixedPitch();
    }
    return false;
}

bool IsCodeBox(const QTextTable& table) { return table.format().boolProperty(kCodeBoxProperty); }

void LayOutGuide(QTextDocument& document, const QString& markdown, QSizeF page_size) {
    document.setMarkdown(markdown);
    KeepCodeSpansWhole(document);
    DropEmptyFirstLines(document);
    BoxCodeBlocks(document);
    RuleTables(document);
    document.setPageSize(page_size);
    WrapCommandLines(document);
    FitPicturesToWidth(document);
    for (int mended = 0; mended < 1000 && MendFirstBadBreak(document); ++mended) {
    }
}

}  // namespace modemdiag
