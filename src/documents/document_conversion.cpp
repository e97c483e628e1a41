#include "documents/document_conversion.h"

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "documents/file_encoding.h"
#include "documents/text_loading.h"
#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"
#include "platform/richview/rvf_format.h"
#include "platform/rtf/rtf.h"

#include <QDir>
#include <QTextDocument>

namespace ru4 {

namespace {

void setPlain(QTextDocument &document, QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document.setPlainText(text);
}

// Reads RTF into the document; a document past the reader's limits is refused.
void loadRtf(QTextDocument &document, const QByteArray &data, const QString &shown) {
    const QString limit = rtf::load(&document, data);
    if (!limit.isEmpty()) {
        document.clear();
        throw Error(QStringLiteral("The document \"%1\" is too large to open: %2.").arg(shown, limit));
    }
}

}  // namespace

void readDocumentByKind(QTextDocument &document, const QString &path) {
    const QString shown = QDir::toNativeSeparators(path);
    switch (kindOf(path)) {
    case DocumentKind::Bundle:
        throw Error(QStringLiteral("\"%1\" is a tab bundle; unpack it with ru4tool unpack.").arg(shown));
    case DocumentKind::Compressed:
        loadRtf(document, DecompressStream(readWholeFile(path)), shown);
        return;
    case DocumentKind::RichView: {
        const rvf::Decoded decoded = rvf::decode(readWholeFile(path));
        if (!decoded.rtf)
            throw Error(QStringLiteral("Cannot read the rich view document \"%1\": %2.").arg(shown, decoded.problem));
        loadRtf(document, *decoded.rtf, shown);
        return;
    }
    case DocumentKind::Rtf: {
        const QByteArray data = readWholeFile(path);
        const QByteArray rtfData = rtfContent(data);
        if (!rtfData.isEmpty())
            loadRtf(document, rtfData, shown);
        else if (std::optional<QString> text = decodeByByteOrderMark(data))
            setPlain(document, std::move(*text));
        else
            loadRtf(document, data, shown);
        return;
    }
    case DocumentKind::PlainText: {
        const QByteArray data = readWholeFile(path);
        if (std::optional<QString> text = decodeByByteOrderMark(data))
            setPlain(document, std::move(*text));
        else
            setPlain(document, codepage::fromAnsi(data));
        return;
    }
    }
}

QByteArray documentBytesByKind(const QTextDocument &document, const QString &path) {
    switch (kindOf(path)) {
    case DocumentKind::Bundle:
        throw Error(QStringLiteral("\"%1\": documents are not written as tab bundles; use ru4tool pack.")
                        .arg(QDir::toNativeSeparators(path)));
    case DocumentKind::Compressed:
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
    return codepage::toAnsi(toWholeText(document.toRawText()));
}

void convertDocumentFile(const QString &in, const QString &out) {
    // The whole input is read before anything is written, so in and out may be the same file.
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    readDocumentByKind(document, in);
    writeFileSafely(out, documentBytesByKind(document, out));
}

}  // namespace ru4
