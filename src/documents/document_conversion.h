#pragma once
// Converting a document file into another kind without a window (ru4tool convert): the file is
// read as a path handed to the program is opened and written as the save commands write, each
// by the kind of its extension.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace ru4 {

// Replaces document with the content of path read by its kind: compressed documents
// inflated, RTF parsed (other data as plain text), rich view documents unpacked, every other
// kind as plain text (by its byte-order mark, or in the ANSI code page). Throws ru4::Error;
// tab bundles are refused.
void readDocumentByKind(QTextDocument &document, const QString &path);

// The bytes that saving document to path writes, by the kind of path.
QByteArray documentBytesByKind(const QTextDocument &document, const QString &path);

// Reads in and writes out; out is replaced only when everything succeeded.
void convertDocumentFile(const QString &in, const QString &out);

}  // namespace ru4
