#include "documents/text_loading.h"

#include "documents/compressed_document.h"
#include "documents/file_encoding.h"
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf.h"

#include <QStringDecoder>

namespace ru4 {

namespace {

// The plain load of text marked as UTF-8 or UTF-16, decoded a piece at a time into the editor.
void loadUnicodeText(RichEdit &editor, const QByteArray &data, const ByteOrderMark &mark) {
    QStringDecoder decoder(mark.encoding, QStringConverter::Flag::ConvertInitialBom);
    RichEdit::PlainLoad load(editor);
    const QByteArrayView bytes = QByteArrayView(data).sliced(mark.length);
    for (qsizetype at = 0; at < bytes.size(); at += RichEdit::kPlainLoadPiece)
        load.add(QString(decoder.decode(bytes.sliced(at, qMin(RichEdit::kPlainLoadPiece, bytes.size() - at)))));
    load.add(QString(decoder.decode(QByteArrayView())));  // what an incomplete sequence at the end leaves
    load.finish();
    editor.setStreamFormat(StreamFormat::RichText);
}

}  // namespace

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
    if (const std::optional<ByteOrderMark> mark = byteOrderMarkOf(data)) {
        loadUnicodeText(editor, data, *mark);
        return;
    }
    // Not RTF: a rich load takes the bytes as plain text in the ANSI code page, as a plain load.
    editor.setStreamFormat(StreamFormat::PlainText);
    editor.loadFromStream(data);
    editor.setStreamFormat(StreamFormat::RichText);
}

void loadTextFile(RichEdit &editor, const QString &path, StreamFormat format) {
    loadTextBytes(editor, readWholeFile(path), format);
}

}  // namespace ru4
