#pragma once
// The paragraphs an editor shows: what is painted over the text or decorated for the eye is
// worked out for these alone, so that its cost does not grow with the document.

#include <QTextBlock>

class QTextDocument;

namespace ru4 {

// The first paragraph whose bottom reaches y (document coordinates), or the last paragraph.
// The layout's own hit test walks the document from the top, slow near the end of a long one;
// this gallops and then halves, and never asks for paragraphs much beyond the one it finds,
// which may not be laid out yet.
QTextBlock firstBlockReaching(const QTextDocument &document, qreal y);

}  // namespace ru4
