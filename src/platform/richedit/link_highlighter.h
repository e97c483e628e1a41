#pragma once
// Automatic link detection: web, mail and file addresses typed in the text are shown as links
// (blue, underlined) without changing the document, its undo history or its saved form.

#include <QRegularExpression>
#include <QSyntaxHighlighter>

namespace ru4 {

class LinkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LinkHighlighter(QTextDocument *document);

    // The detected link that covers position pos of the document, or an empty string.
    static QString linkAt(const QTextDocument *document, int pos);

protected:
    void highlightBlock(const QString &text) override;

private:
    static const QRegularExpression &pattern();
    static bool mayHoldLink(const QString &text);
};

}  // namespace ru4
