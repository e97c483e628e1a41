#pragma once
// A document's text as a plain-text file holds it: the whole text with CR LF paragraph breaks
// (see toWholeText) and, in front of each numbered or bulleted paragraph, its label as the
// editor shows it ("1. ", "b. ", "• ").

#include <QString>

class QTextBlock;
class QTextDocument;

namespace ru4 {

// The label of a paragraph in a list with the space after it; empty for other paragraphs.
QString listLabel(const QTextBlock &block);

QString toLabelledText(const QTextDocument &document);

}  // namespace ru4
