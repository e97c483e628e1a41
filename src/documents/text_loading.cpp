#include "documents/text_loading.h"

#include "documents/compressed_document.h"
#include "documents/file_encoding.h"
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf.h"

#include <QTextCursor>
#include <QTextDocument>

namespace ru4 {

namespace {

// The editor's own plain load, for text already decoded.
void setPlainText(RichEdit &editor, QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextDocument *doc = editor.document();
    doc->setPlainText(text);
    editor.markLoaded();
    editor.setStreamFormat(StreamFormat::RichText);
}

}  // namespace

QByteArray rtfContent(const QByteArray &data) {
    if (rtf::isRtf(data))
        return data;
    if (data.startsWith("\xEF\xBB\xBF") && rtf::isRtf(data.mid(3)))
        return data.mid(3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // RTF is 7-bit text; in UTF-16 it comes back to bytes through the ANSI code page.
        const std::optional<QString> text = decodeByByteOrderMark(data.left(64));
        if (text && rtf::isRtf(text->toLatin1()))
            return codepage::toAnsi(*decodeByByteOrderMark(data));
    }
    return {};
}

void loadTextBytes(RichEdit &editor, const QByteArray &data, StreamFormat format) {
    if (editor.selectionStreamMode()) {
        editor.setStreamFormat(format);
        editor.loadFromStream(data);
        return;
    }
    if (format == StreamFormat::RichText) {
        const QByteArray rtf = rtfContent(data);
        if (!rtf.isEmpty()) {
            editor.setStreamFormat(StreamFormat::RichText);
            editor.loadFromStream(rtf);
            return;
        }
    }
    if (std::optional<QString> text = decodeByByteOrderMark(data)) {
        setPlainText(editor, std::move(*text));
        return;
    }
    editor.setStreamFormat(format);
    editor.loadFromStream(data);
    editor.setStreamFormat(StreamFormat::RichText);
}

void loadTextFile(RichEdit &editor, const QString &path, StreamFormat format) {
    loadTextBytes(editor, readWholeFile(path), format);
}

}  // namespace ru4
