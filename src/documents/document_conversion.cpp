/*
 * Reads a document file into a QTextDocument by the kind its extension gives, and turns a
 * QTextDocument into the bytes a save to a path of some kind writes. Rich kinds pass through RTF:
 * compressed documents are inflated, rich view files are decoded to RTF, and RTF files are parsed.
 * Every other kind is decoded as plain text. The plain-text format found on reading is handed back
 * to the writer, so that plain text written again keeps its encoding and line breaks.
 * convertDocumentFile chains the two steps.
 */
#include "documents/document_conversion.h"

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "documents/text_loading.h"
#include "platform/error/error.h"
#include "platform/richedit/labelled_text.h"
#include "platform/richedit/rich_edit.h"
#include "platform/richview/rvf_format.h"
#include "platform/rtf/rtf.h"

#include <QDir>
#include <QTextDocument>

namespace ru4 {

namespace {

void setPlain(QTextDocument &document, QString text) {
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" and a CRLF never turns
    // into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document.setPlainText(text);
}

// Reads RTF into the document; a document past the reader's limits is refused.
void loadRtf(QTextDocument &document, const QByteArray &data, const QString &shown) {
    const QString limit = rtf::load(&document, data);
    // A non-empty result names the limit that was passed; the document is cleared so that no
    // partly read text stays in it.
    if (!limit.isEmpty()) {
        document.clear();
        throw Error(ErrorKey::DocumentTooLarge, shown, limit);
    }
}

}  // namespace

std::optional<PlainTextFormat> readDocumentByKind(QTextDocument &document, const QString &path) {
    const QString shown = QDir::toNativeSeparators(path);
    switch (kindOf(path)) {
    case DocumentKind::Bundle:
        throw Error(ErrorKey::IsBundle, shown);
    case DocumentKind::Compressed:
        loadRtf(document, DecompressStream(readWholeFile(path)), shown);
        return std::nullopt;
    case DocumentKind::RichView: {
        const rvf::Decoded decoded = rvf::decode(readWholeFile(path));
        if (!decoded.rtf)
            throw Error(ErrorKey::RvfUnreadable, shown, decoded.problem);
        loadRtf(document, *decoded.rtf, shown);
        return std::nullopt;
    }
    case DocumentKind::Rtf: {
        const QByteArray data = readWholeFile(path);
        // An empty result means the file holds no RTF, so it falls through to the plain-text
        // reading below.
        const QByteArray rtfData = rtfContent(data);
        if (!rtfData.isEmpty()) {
            loadRtf(document, rtfData, shown);
            return std::nullopt;
        }
        break;  // no RTF inside: plain text, as the editor's rich load takes it
    }
    case DocumentKind::PlainText:
        break;
    }
    PlainTextFormat format;
    // The file is read a second time here, and format receives the encoding and line breaks that
    // decoding found.
    setPlain(document, decodePlainText(readWholeFile(path), &format));
    return format;
}

QByteArray documentBytesByKind(const QTextDocument &document, const QString &path,
                               const std::optional<PlainTextFormat> &origin, bool *wroteUtf8Instead) {
    switch (kindOf(path)) {
    case DocumentKind::Bundle:
        throw Error(ErrorKey::NotWrittenAsBundle, QDir::toNativeSeparators(path));
    case DocumentKind::Compressed:
        // Only ".RU4" is compressed on writing; other compressed-kind extensions fall through to
        // plain text.
        if (upperExtension(path) == QLatin1String(".RU4"))
            return CompressStream(rtf::save(&document));
        break;  // ".qv2" is written as plain text
    case DocumentKind::Rtf:
        return rtf::save(&document);
    case DocumentKind::RichView:
        return rvf::encode(rtf::save(&document));
    case DocumentKind::PlainText:
        break;
    }
    const QString text = toLabelledText(document);
    // A rich source has no origin, so it gets the default format.
    PlainTextFormat format = origin.value_or(PlainTextFormat{});
    // If the charset cannot hold the text, it switches to UTF-8 without a mark and keeps the line
    // break style.
    if (!canEncode(text, format.charset)) {
        format = PlainTextFormat{Charset::Utf8, false, format.lineBreak};
        if (wroteUtf8Instead)
            *wroteUtf8Instead = true;
    }
    return encodePlainText(text, format);
}

bool convertDocumentFile(const QString &in, const QString &out) {
    // The whole input is read before anything is written, so in and out may be the same file.
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    // origin is empty for a rich input, so plain text written from it uses the default format.
    const std::optional<PlainTextFormat> origin = readDocumentByKind(document, in);
    bool wroteUtf8Instead = false;
    writeFileSafely(out, documentBytesByKind(document, out, origin, &wroteUtf8Instead));
    return wroteUtf8Instead;
}

}  // namespace ru4
