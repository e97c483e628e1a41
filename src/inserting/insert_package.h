#pragma once
// Embedded files as other word processors store them in RTF: an OLE 1 object stream of class
// "Package" whose native data holds the file's name, its original path and its bytes.
//
//   OLE 1 object:  version 0x0501, format 2 (embedded), class "Package", empty topic and item,
//                  native data size and native data, then an empty presentation (version, 0).
//   Package data:  0x0002, label, original path (zero-terminated ANSI), 0x0000 0x0003 (an
//                  embedded file), temporary path length and path, file size and bytes;
//                  optionally followed by the same three texts in UTF-16.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QTextDocument;

namespace ru4 {

struct PackagedFile {
    QString label;          // the name shown under the icon, normally the file name
    QString originalPath;   // where the file was taken from
    QByteArray contents;
};

// The \objdata bytes of a packaged file.
QByteArray packageObjectData(const PackagedFile &file);

// The packaged file of \objdata bytes, or nothing when they hold no Package object or are
// damaged. Never reads past the data.
std::optional<PackagedFile> readPackageObjectData(const QByteArray &objectData);

// The class name of an OLE 1 object stream, or an empty string.
QString objectClassOf(const QByteArray &objectData);

// An embedded object of a document: the picture at position shows it.
struct EmbeddedObject {
    int position = 0;
    QString className;
    QByteArray data;                   // \objdata bytes
    std::optional<PackagedFile> file;  // for a Package
};
QList<EmbeddedObject> embeddedObjects(const QTextDocument &document);

// Writes a packaged file's bytes to path (a saved copy) through a temporary file, so that a
// failed write leaves the old file as it was. A target that is no regular file is refused.
// Throws an error naming the path and the system's reason.
void writePackagedFile(const PackagedFile &file, const QString &path);

}  // namespace ru4
