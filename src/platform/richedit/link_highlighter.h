#pragma once
// Automatic link detection: web, mail and file addresses typed in the text are shown as links
// (blue, underlined) without changing the document, its undo history or its saved form.
//
// Detection runs only over the paragraphs on screen, each time the editor paints, and shows its
// links as the editor's extra selections (drawn over the text, no layout change). A paragraph
// scrolled into view is decorated then; a document of any size costs nothing at load. A click
// asks linkAt, which reads the paragraph under the pointer, shown or not.

#include <QList>
#include <QRegularExpression>
#include <QTextEdit>

class QTextDocument;

namespace ru4 {

class LinkHighlighter {
public:
    // The detected link that covers position pos of the document, or an empty string.
    static QString linkAt(const QTextDocument *document, int pos);

    // The links in the paragraphs that meet visible (document coordinates), as extra
    // selections in the link format.
    static QList<QTextEdit::ExtraSelection> linksIn(QTextDocument *document, const QRectF &visible);

    // The same links: same ranges in the same order.
    static bool sameLinks(const QList<QTextEdit::ExtraSelection> &a, const QList<QTextEdit::ExtraSelection> &b);

private:
    static const QRegularExpression &pattern();
    static bool mayHoldLink(const QString &text);
};

}  // namespace ru4
