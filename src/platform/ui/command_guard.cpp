/*
 * Runs commands with their errors caught and shown in one message box, counting the nesting depth
 * so that only the outermost run catches.
 */
#include "platform/ui/command_guard.h"

#include "platform/error/error.h"
#include "platform/prompts/prompts.h"

#include <QAction>
#include <exception>

namespace ru4 {

bool CommandGuard::run(const std::function<void()> &command) {
    // Depth raises depth_ for this run and lowers it on every exit, throws included, so a nested
    // command that throws still leaves the count right.
    struct Depth {
        int &d;
        explicit Depth(int &v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(depth_);
    if (depth_ > 1) {
        command();  // an enclosing command shows what goes wrong
        return true;
    }
    QString message;
    try {
        command();
        return true;
    } catch (const Error &e) {
        message = errorText_ ? errorText_(e) : e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    prompts_.messageBox(parent_, caption_, message, MessageIcon::Error, MessageButtons::Ok);
    return false;
}

void CommandGuard::connect(QAction *action, std::function<void()> command) {
    // The lambda captures this, so the guard must outlive the connection; the action is the
    // context object, so the connection ends with it.
    QObject::connect(action, &QAction::triggered, action, [this, command = std::move(command)] { run(command); });
}

bool click(QAction *action) {
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

}  // namespace ru4
