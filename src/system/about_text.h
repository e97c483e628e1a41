#pragma once
// The about text of the Help menu (Oprogramu1Click): the text file "info.txt" of the program's
// folder, followed by the program's full path.

#include <QString>

namespace ru4 {

class Workspace;

// The message: the file's lines (Windows-1250 text), each ending in a line break, a further
// line break and the program's full path. Throws ru4::Error when the file cannot be read.
QString aboutText(const QString &infoFile, const QString &programFile);

void Oprogramu1Click(Workspace &ws);

}  // namespace ru4
