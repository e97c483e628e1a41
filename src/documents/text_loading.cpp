#include "documents/text_loading.h"

#include "documents/compressed_document.h"
#include "documents/file_encoding.h"
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf.h"

namespace ru4 {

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
    // Not RTF: a rich load takes the bytes as plain text, as a plain load (by their byte-order
    // mark, else UTF-8 where they are valid UTF-8, else Windows-1250).
    editor.setStreamFormat(StreamFormat::PlainText);
    editor.loadFromStream(data);
    editor.setStreamFormat(StreamFormat::RichText);
}

void loadTextFile(RichEdit &editor, const QString &path, StreamFormat format) {
    loadTextBytes(editor, readWholeFile(path), format);
}

}  // namespace ru4
