/*
 * Finds links by matching one case-insensitive pattern against paragraph text, never against
 * formats. linksIn walks paragraphs from the first one reaching the top of the visible rectangle
 * and stops at the first one below it, turning each match into a blue underlined extra selection.
 * sameLinks compares two such lists by range. linkAt repeats the match for the single paragraph
 * under a position. mayHoldLink is a cheap substring test run before the regular expression.
 */
#include "platform/richedit/link_highlighter.h"

#include "platform/richedit/visible_blocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

namespace ru4 {

const QRegularExpression &LinkHighlighter::pattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:(?:https?|ftp|file|news|gopher|telnet)://|mailto:|www\.)[^\s<>"]*[^\s<>".,;:!?)\]}'])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Never rejects text the pattern could match, since every match contains one of these three
// substrings.
bool LinkHighlighter::mayHoldLink(const QString &text) {
    return text.contains(QLatin1String("://")) || text.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

QList<QTextEdit::ExtraSelection> LinkHighlighter::linksIn(QTextDocument *document, const QRectF &visible) {
    QList<QTextEdit::ExtraSelection> links;
    QTextCharFormat format;
    format.setForeground(QColor(0, 0, 255));
    format.setFontUnderline(true);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = firstBlockReaching(*document, visible.top()); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        // Block rectangles grow downward, so the first block starting below the view ends the
        // walk.
        if (rect.top() > visible.bottom())
            break;
        // Hidden blocks and blocks still above the view are skipped without ending the walk.
        if (rect.bottom() < visible.top() || !block.isVisible())
            continue;
        const QString text = block.text();
        if (!mayHoldLink(text))
            continue;
        auto it = pattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            QTextEdit::ExtraSelection link;
            link.cursor = QTextCursor(block);
            // Match offsets are relative to the block text, so adding block.position() gives
            // document positions. The anchor sits at the link's start and the position at its end.
            link.cursor.setPosition(block.position() + int(m.capturedStart()));
            link.cursor.setPosition(block.position() + int(m.capturedEnd()), QTextCursor::KeepAnchor);
            link.format = format;
            links.append(link);
        }
    }
    return links;
}

bool LinkHighlighter::sameLinks(const QList<QTextEdit::ExtraSelection> &a, const QList<QTextEdit::ExtraSelection> &b) {
    // Order matters: the same ranges in another order count as different. Formats are not
    // compared.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].cursor.anchor() != b[i].cursor.anchor() || a[i].cursor.position() != b[i].cursor.position())
            return false;
    return true;
}

QString LinkHighlighter::linkAt(const QTextDocument *document, int pos) {
    const QTextBlock block = document->findBlock(pos);
    if (!block.isValid())
        return {};
    const QString text = block.text();
    if (!mayHoldLink(text))
        return {};
    // The offset within the block lets the match ranges be tested directly.
    const int offset = pos - block.position();
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // The range is half-open: the position just after a link's last character is not on the
        // link.
        if (offset >= m.capturedStart() && offset < m.capturedEnd())
            return m.captured();
    }
    return {};
}

}  // namespace ru4
