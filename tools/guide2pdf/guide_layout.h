// The guide's page layout: its Markdown as a document for pages of a given size, with code
// spans kept whole, ruled tables whose header row repeats on each page, and headings kept with
// the text that follows them.
#pragma once

#include <QSizeF>
#include <QString>

class QTextBlock;
class QTextDocument;

namespace modemdiag {

void LayOutGuide(QTextDocument& document, const QString& markdown, QSizeF page_size);

// The page on which a block's first line lies, counted from 0; the document must be paginated.
int PageOfBlock(const QTextDocument& document, const QTextBlock& block);

// Whether the block holds inline code (a command, an option, a path).
bool IsCodeSpan(const QTextBlock& block, int position);

}  // namespace modemdiag
