/*
 * Puts a selection on clipboard data as RTF, HTML and plain text, and pastes from such data. It
 * looks for RTF under three media types in a fixed order.
 */
#include "platform/rtf/rtf_clipboard.h"

#include "platform/rtf/rtf.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace ru4::rtf {

namespace {
// Searched in this order; rtfOf returns the first present, and mimeDataFor stores the same bytes
// under each.
const char *const kRtfMimeTypes[] = {"text/rtf", "application/rtf", "text/richtext"};
}  // namespace

QMimeData *mimeDataFor(const QTextCursor &selection) {
    // The caller owns the returned object; QClipboard::setMimeData takes that ownership over.
    auto *mime = new QMimeData;
    const QByteArray rtf = saveSelection(selection);
    for (const char *type : kRtfMimeTypes)
        mime->setData(QString::fromLatin1(type), rtf);
    const QTextDocumentFragment fragment = selection.selection();
    mime->setHtml(fragment.toHtml());
    mime->setText(fragment.toPlainText());
    return mime;
}

QByteArray rtfOf(const QMimeData &data) {
    for (const char *type : kRtfMimeTypes)
        if (data.hasFormat(QString::fromLatin1(type)))
            return data.data(QString::fromLatin1(type));
    return {};
}

bool hasRtf(const QMimeData &data) {
    for (const char *type : kRtfMimeTypes)
        if (data.hasFormat(QString::fromLatin1(type)))
            return true;
    return false;
}

bool insertMimeData(QTextCursor &cursor, const QMimeData &data) {
    if (hasRtf(data)) {
        // The limit that insert reports is not passed on; the paste still returns true when the
        // RTF was read only up to a limit.
        insert(cursor, rtfOf(data));
    } else if (data.hasHtml()) {
        cursor.insertFragment(QTextDocumentFragment::fromHtml(data.html(), cursor.document()));
    } else if (data.hasText()) {
        cursor.insertText(data.text());
    } else {
        return false;
    }
    return true;
}

}  // namespace ru4::rtf
