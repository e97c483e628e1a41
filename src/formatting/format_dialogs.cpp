/*
 * Holds one dialog runner in a function-local static that every caller shares. ScopedDialogRunner
 * moves the current runner aside when it is built and moves it back when it is destroyed, so
 * nested scopes restore in reverse order.
 */
#include "formatting/format_dialogs.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "platform/inifile/inifile.h"

#include <QDialog>

namespace ru4 {

namespace {
DialogRunner &currentRunner() {
    static DialogRunner runner;
    return runner;
}
}  // namespace

std::unique_ptr<IniFile> dialogLanguageSource(Workspace &ws) {
    const QString name = ws.settings().readString(QString::fromLatin1(i18n::kLanguageSection), QStringLiteral("jazyk"),
                                                  QStringLiteral("cz"));
    return i18n::openLanguageFile(ws.paths().languageFile(name));
}

int runDialog(QDialog &dialog) {
    // An empty std::function tests false, so without an installed runner the dialog's own exec
    // loop runs.
    if (const DialogRunner &runner = currentRunner())
        return runner(dialog);
    return dialog.exec();
}

ScopedDialogRunner::ScopedDialogRunner(DialogRunner runner) : previous_(std::move(currentRunner())) {
    currentRunner() = std::move(runner);
}

ScopedDialogRunner::~ScopedDialogRunner() { currentRunner() = std::move(previous_); }

}  // namespace ru4
