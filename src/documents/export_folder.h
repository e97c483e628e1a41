#pragma once
// Where a save dialog for an export of the active document starts.

#include <QString>

namespace ru4 {

class Workspace;

// The folder of the active document's file; for an untitled document (or none, or a folder
// that is gone) the user's documents folder, else the home folder. Never the program's own.
QString exportStartFolder(Workspace &ws);

}  // namespace ru4
