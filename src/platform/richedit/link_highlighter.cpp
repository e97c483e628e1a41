#include "platform/richedit/link_highlighter.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ru4 {

LinkHighlighter::LinkHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

const QRegularExpression &LinkHighlighter::pattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:(?:https?|ftp|file|news|gopher|telnet)://|mailto:|www\.)[^\s<>"]*[^\s<>".,;:!?)\]}'])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool LinkHighlighter::mayHoldLink(const QString &text) {
    return text.contains(QLatin1String("://")) || text.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

void LinkHighlighter::highlightBlock(const QString &text) {
    if (!mayHoldLink(text))
        return;
    QTextCharFormat link;
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        setFormat(m.capturedStart(), m.capturedLength(), link);
    }
}

QString LinkHighlighter::linkAt(const QTextDocument *document, int pos) {
    const QTextBlock block = document->findBlock(pos);
    if (!block.isValid())
        return {};
    const QString text = block.text();
    if (!mayHoldLink(text))
        return {};
    const int offset = pos - block.position();
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (offset >= m.capturedStart() && offset < m.capturedEnd())
            return m.captured();
    }
    return {};
}

}  // namespace ru4
