// The guide's page layout: its Markdown as a document for pages of a given size, with code
// spans kept whole, commands shown in boxes whose long lines wrap with a continuation mark,
// ruled tables whose rows stay whole and whose header row repeats on each page, headings kept
// with the text that follows them, and pictures scaled down where that spares an empty page.
#pragma once

#include <QSizeF>
#include <QString>

class QTextBlock;
class QTextDocument;
class QTextTable;

namespace modemdiag {

// What ends a command's line that goes on in the next one, as a shell reads it.
inline constexpr char16_t kContinuationMark = u'\\';

void LayOutGuide(QTextDocument& document, const QString& markdown, QSizeF page_size);

// The page on which a block's first line lies, counted from 0; the document must be paginated.
// A line that did not fit lies on a later page than its block begins.
int PageOfBlock(const QTextDocument& document, const QTextBlock& block);
// The page on which a block's last line ends.
int LastPageOfBlock(const QTextDocument& document, const QTextBlock& block);

// Whether the block holds inline code (a command, an option, a path).
bool IsCodeSpan(const QTextBlock& block, int position);

// Whether the table is a box of command lines rather than a table of the guide's text.
bool IsCodeBox(const QTextTable& table);

}  // namespace modemdiag
