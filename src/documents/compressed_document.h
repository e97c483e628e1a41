#pragma once
// The program's own document format (".ru4", read also as ".qv2"): the document's RTF text as
// one zlib stream (level 9, 15 window bits, memory level 8, default strategy), nothing before
// or after it. The reader inflates until the stream ends and ignores bytes after it.

#include "platform/rtf/rtf.h"

#include <QByteArray>
#include <QString>

namespace ru4 {

class RichEdit;

// Compresses all of source into one zlib stream.
QByteArray CompressStream(const QByteArray &source);
// Inflates the zlib stream at the start of source; an empty source gives an empty result.
// Data that is not a valid, complete stream throws ru4::Error("Error"); a stream that unpacks
// to more than maxBytes is refused with an error that says so.
QByteArray DecompressStream(const QByteArray &source, qsizetype maxBytes = rtf::kMaxDocumentBytes);

// Reads the compressed document at path into editor (whole document, rich text).
// Throws ru4::Error when the file cannot be read or does not inflate; the editor is then left
// as it was.
void readCompressedDocument(RichEdit &editor, const QString &path);
// The caption of a tab opened from path: ".ru4" keeps the path, ".qv2" gets the extension
// ".ru4", anything else gives an empty string (the caption is not changed).
QString compressedDocumentCaption(const QString &path);

// Writes the whole document (Ulozita) or the selection (Ulozitb) of editor to path.
void Ulozita(RichEdit &editor, const QString &path);
void Ulozitb(RichEdit &editor, const QString &path);

// Writes bytes to path through a temporary file in the same folder renamed over the target,
// so that a failed write leaves the old file intact. Throws ru4::Error.
void writeFileSafely(const QString &path, const QByteArray &bytes);
// Reads a whole file; throws ru4::Error for a missing, unreadable file or a folder.
QByteArray readWholeFile(const QString &path);

}  // namespace ru4
