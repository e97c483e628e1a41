#pragma once
// Every menu item and button runs through the command guard: an error that a platform
// operation throws ends the command and is shown in a message box with its text. Commands run
// from inside another command (a button running a menu item's click, close-all closing each
// tab) let the error travel to the outermost command, which shows it once.

#include <QString>
#include <functional>

class QAction;
class QWidget;

namespace ru4 {

class Error;
class Prompts;

class CommandGuard {
public:
    CommandGuard(Prompts &prompts, QWidget *parent, QString caption)
        : prompts_(prompts), parent_(parent), caption_(std::move(caption)) {}

    // Runs command; returns false when it ended with an error (already shown when outermost).
    bool run(const std::function<void()> &command);

    // Connects action's trigger to command, run through this guard.
    void connect(QAction *action, std::function<void()> command);

    // A slot that runs window's handler through this guard, for a signal of one of its controls:
    // connect(button, &QPushButton::clicked, window, guard.slot(window, &Window::ButtonClick)).
    template <class Window>
    auto slot(Window *window, void (Window::*handler)()) {
        return [this, window, handler] { run([window, handler] { (window->*handler)(); }); };
    }

    void setCaption(const QString &caption) { caption_ = caption; }

    // How an error is put into words when shown: the window's language gives the text of its
    // key. Without it the error's English text is shown.
    void setErrorText(std::function<QString(const Error &)> errorText) { errorText_ = std::move(errorText); }

private:
    Prompts &prompts_;
    QWidget *parent_;
    QString caption_;
    std::function<QString(const Error &)> errorText_;
    int depth_ = 0;
};

// Runs the click of a menu item or button the way the user would: nothing happens while it is
// disabled. Returns whether it ran.
bool click(QAction *action);

}  // namespace ru4
