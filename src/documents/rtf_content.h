#pragma once
// Finding RTF in the bytes of a file, apart from loading it into an editor, so that programs
// that convert documents without one need not link the editor.

#include <QByteArray>

namespace ru4 {

// The RTF bytes inside data when it is RTF, also after a byte-order mark; empty otherwise.
QByteArray rtfContent(const QByteArray &data);

}  // namespace ru4
