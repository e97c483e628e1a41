/*
 * Connects a named menu item to a command through the guard, quietly skipping names the window
 * does not know.
 */
#include "documents/workspace.h"

#include "platform/ui/command_guard.h"

#include <QAction>

namespace ru4 {

void Workspace::connectItem(const char *name, std::function<void()> command) {
    if (QAction *action = item(QString::fromLatin1(name)))
        guard().connect(action, std::move(command));
}

}  // namespace ru4
