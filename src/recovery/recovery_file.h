#pragma once
// One recovery copy on disk: what the editor held of a document that was changed since its last
// save, so that a crash, a kill or a power cut loses nothing typed.
//
// Layout of a copy file:
//   "RU4-RECOVERY 1\n"             magic line
//   one line of JSON (UTF-8)        the header below
//   the rest                        one zlib stream, as a compressed document holds it: the
//                                   document's RTF (rich) or its text in `encoding` (plain)
// Copies are written beside their final name and renamed over it after an fsync, so a power
// cut leaves either the old copy or the new one whole.

#include <QByteArray>
#include <QDateTime>
#include "platform/codepage/plain_text.h"

#include <QString>

namespace ru4::recovery {

enum class Kind { Rich, Plain };

struct Header {
    QString name;            // the document's path, or the tab's caption when untitled
    bool untitled = false;
    Kind kind = Kind::Rich;
    QString encoding;        // plain documents: the encoding of the stored text ("UTF-8")
    // Plain documents read from a file: the charset, mark and line breaks it was read with, so
    // that a restored document is saved the way its file was written. The stored text itself
    // is UTF-8, which holds every character the editor can.
    std::optional<PlainTextFormat> origin;
    int caret = 0;           // caret and anchor, in the editor's positions
    int anchor = 0;
    int scrollX = 0, scrollY = 0;
    QDateTime written;       // UTC
    qint64 size = 0;         // bytes of the document before compression
};

// What a copy file holds: its header and the compressed document.
struct Copy {
    Header header;
    QByteArray compressed;
};

inline constexpr char kCopySuffix[] = ".ru4r";
// The most bytes a copy's document may unpack to (the compressed document's own bound).
qsizetype maxDocumentBytes();

QByteArray encode(const Header &header, const QByteArray &compressed);
// Throws ru4::Error for anything that is not a whole copy of this layout.
Copy decode(const QByteArray &bytes);
// Reads only what the listing needs (the header) from a file; throws ru4::Error.
Header readHeader(const QString &path);
// Reads a whole copy file; throws ru4::Error.
Copy readCopy(const QString &path);
// The document's bytes (RTF, or the text in its encoding), unpacked; throws ru4::Error.
QByteArray documentBytes(const Copy &copy);
// The document's text of a plain copy, decoded from its encoding.
QString plainText(const Copy &copy);

// Writes bytes to path through a temporary file in the same folder: write, fsync, rename,
// then an fsync of the folder. Any failure (a full disk included) removes the temporary file,
// leaves the file at path as it was and throws ru4::Error.
void writeDurably(const QString &path, const QByteArray &bytes);

}  // namespace ru4::recovery
