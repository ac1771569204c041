#include "tools/guide2pdf/guide_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <vector>

namespace modemdiag {

namespace {

// Joins the characters of a word without a visible mark: no line break falls between them.
constexpr char16_t kWordJoiner = u'\u2060';

bool IsCodeBlock(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.nonBreakableLines() || format.hasProperty(QTextFormat::BlockCodeFence);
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

// Thin single rules, a little room in each cell, and the header row shaded and repeated at the
// top of each page the table runs onto.
void RuleTables(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        QTextTableFormat format = table->format();
        format.setBorder(0.5);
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
        }
    }
}

double PageHeight(const QTextDocument& document) { return document.pageSize().height(); }

// Where what follows a block starts: a table counts from its top.
double TopOfNext(const QTextDocument& document, const QTextBlock& next) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (QTextTable* table = QTextCursor(next).currentTable()) {
        return layout->frameBoundingRect(table).top();
    }
    return layout->blockBoundingRect(next).top();
}

// A heading alone at the foot of a page goes to the top of the next one, with its text.
void KeepHeadingsWithText(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        const QTextBlock next = block.next();
        if (!next.isValid()) break;
        const int heading_page = PageOfBlock(document, block);
        const int next_page =
            static_cast<int>(std::floor(TopOfNext(document, next) / PageHeight(document)));
        if (next_page <= heading_page) continue;
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);  // the document lays itself out again from here
    }
}

}  // namespace

int PageOfBlock(const QTextDocument& document, const QTextBlock& block) {
    const double top = document.documentLayout()->blockBoundingRect(block).top();
    return static_cast<int>(std::floor(top / PageHeight(document)));
}

bool IsCodeSpan(const QTextBlock& block, int position) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) return fragment.charFormat().fontFixedPitch();
    }
    return false;
}

void LayOutGuide(QTextDocument& document, const QString& markdown, QSizeF page_size) {
    document.setMarkdown(markdown);
    KeepCodeSpansWhole(document);
    RuleTables(document);
    document.setPageSize(page_size);
    KeepHeadingsWithText(document);
}

}  // namespace modemdiag
