#pragma once
// Rich text on the clipboard: the forms a copy puts there and the order a paste takes them in.

#include <QByteArray>

class QMimeData;
class QTextCursor;

namespace ru4::rtf {

// The cursor's selection as clipboard data: RTF under every RTF media type, HTML and plain text.
// An empty selection gives an empty RTF document and empty text.
QMimeData *mimeDataFor(const QTextCursor &selection);

// The RTF that data holds (under any RTF media type), or an empty array.
QByteArray rtfOf(const QMimeData &data);
bool hasRtf(const QMimeData &data);

// Pastes data over the cursor's selection: RTF first, then HTML, then plain text. Returns false
// when data holds none of them.
bool insertMimeData(QTextCursor &cursor, const QMimeData &data);

}  // namespace ru4::rtf
