#pragma once
// Loading a text file into an editor as the open paths do. A rich load parses RTF and takes
// anything else as plain text; a plain load takes the bytes as text. Plain text is decoded by
// its byte-order mark, else as UTF-8 where it is valid UTF-8, else as Windows-1250, and the
// editor keeps that format as the document's plain-text origin.

#include "documents/rtf_content.h"
#include "platform/richedit/rich_edit.h"

#include <QByteArray>
#include <QString>

namespace ru4 {

// Throws ru4::Error for a missing or unreadable file or a folder; the editor is then unchanged.
void loadTextFile(RichEdit &editor, const QString &path, StreamFormat format);
void loadTextBytes(RichEdit &editor, const QByteArray &data, StreamFormat format);

}  // namespace ru4
