#pragma once
// The question before a text is written in Windows-1250 that the code page cannot hold
// completely: write UTF-8 instead (Yes), or write nothing (Cancel). Texts from the language file
// in force.

namespace ru4 {

class Workspace;

// True when the user chose to write UTF-8.
bool askWriteUtf8Instead(Workspace &workspace);

}  // namespace ru4
