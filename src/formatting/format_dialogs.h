#pragma once
// What the paragraph and tab stop dialogs share: the language source they read their texts
// from each time they are created, and the one place where a dialog is shown and waited for.

#include <QString>
#include <functional>
#include <memory>

class QDialog;

namespace ru4 {

class IniFile;
class Workspace;

// The language file in force, named by the settings key "jazyk" (default "cz", used as the file
// name as it stands). A missing file gives the built-in texts.
std::unique_ptr<IniFile> dialogLanguageSource(Workspace &ws);

// Shows a dialog modally and returns its result (QDialog::Accepted or Rejected). The program
// runs the dialog's own modal loop; tests put a runner of their own in its place.
using DialogRunner = std::function<int(QDialog &)>;
int runDialog(QDialog &dialog);

// Replaces the dialog runner for as long as it lives.
class ScopedDialogRunner {
public:
    explicit ScopedDialogRunner(DialogRunner runner);
    ~ScopedDialogRunner();
    ScopedDialogRunner(const ScopedDialogRunner &) = delete;
    ScopedDialogRunner &operator=(const ScopedDialogRunner &) = delete;

private:
    DialogRunner previous_;
};

}  // namespace ru4
