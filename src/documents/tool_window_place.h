#pragma once
// Where a tool window that works on the text (spelling, word check, character map, table)
// opens: beside or below the main window where the screen has room, else inside the text area
// away from the caret and the selection, never over the menus and bars.

class QRect;
class QWidget;

namespace ru4 {

class Workspace;

// Moves `tool` to its place for the main window and the active editor as they are now.
void placeToolWindow(QWidget *tool, Workspace &ws);
// Moves `tool` only when it covers the active editor's selection (or caret).
void keepToolWindowOffSelection(QWidget *tool, Workspace &ws);

// The rule itself, in global coordinates: `size` is the tool window's frame size, `mainFrame` the
// main window's frame, `text` the text area, `avoid` the caret or selection and `screen` the
// available screen.
QRect toolWindowPlace(const QRect &size, const QRect &mainFrame, const QRect &text, const QRect &avoid,
                      const QRect &screen);

}  // namespace ru4
