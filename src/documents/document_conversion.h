#pragma once
// Converting a document file into another kind without a window (ru4tool convert): the file is
// read as a path handed to the program is opened and written as the save commands write, each
// by the kind of its extension.

#include "platform/codepage/plain_text.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QTextDocument;

namespace ru4 {

// Replaces document with the content of path read by its kind: compressed documents
// inflated, RTF parsed (other data as plain text), rich view documents unpacked, every other
// kind as plain text (by its byte-order mark, else UTF-8 where it is valid UTF-8, else
// Windows-1250). Returns the format of the plain text read, std::nullopt for a rich document.
// Throws ru4::Error; tab bundles are refused.
std::optional<PlainTextFormat> readDocumentByKind(QTextDocument &document, const QString &path);

// The bytes that saving document to path writes, by the kind of path. Plain text is written in
// origin's format (the plain text the document was read from), else as UTF-8 without a mark.
// Where Windows-1250 cannot hold a character, the text is written as UTF-8 instead (no
// character is replaced) and *wroteUtf8Instead, when given, is set.
QByteArray documentBytesByKind(const QTextDocument &document, const QString &path,
                               const std::optional<PlainTextFormat> &origin = std::nullopt,
                               bool *wroteUtf8Instead = nullptr);

// Reads in and writes out; out is replaced only when everything succeeded. Returns true when
// out was written as UTF-8 because Windows-1250 could not hold the text.
bool convertDocumentFile(const QString &in, const QString &out);

}  // namespace ru4
