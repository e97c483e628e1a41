// The main window wired as the program wires it, on the folder of this executable in the mode
// that folder calls for, and driven by its command line instead of a user:
//   --open FILE           open a document (as the session restore and the command line do)
//   --add-language FILE   add a language file through Jazyky -> Pridat
//   --add-word WORD       append a word to the spelling list "cz" and to the word check's list
// It prints "mode installed|portable", "settings <file>", "tabs <count>" and "language <name>"
// after start-up, and "messages <n>" before it closes the window (which writes the settings
// and the session list) and ends.
#include "app/main_window.h"
#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/ui/command_guard.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

void print(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Opens the program's own kinds in the window itself, as a second copy would hand them over.
class InWindowShell : public ru4::Shell {
public:
    ru4::TForm1 *form = nullptr;
    void open(const QString &target) override {
        if (form && ru4::isRegisteredKind(target))
            form->files().openHandedOverPath(target);
    }
};

void appendLine(const QString &path, const QString &word) {
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(word.toLatin1() + "\r\n") < 0)
        print(QStringLiteral("error cannot write ") + path);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const ru4::AppPaths paths = ru4::AppPaths::beside(QCoreApplication::applicationFilePath());
    print(QStringLiteral("mode ") + (paths.isInstalled() ? QStringLiteral("installed") : QStringLiteral("portable")));
    print(QStringLiteral("settings ") + paths.settingsFile());

    ru4::ScriptedPrompts prompts;
    auto shell = std::make_unique<InWindowShell>();
    InWindowShell *inWindow = shell.get();
    ru4::TForm1 form({paths, &prompts, std::move(shell), {}});
    inWindow->form = &form;
    form.FormCreate();
    print(QStringLiteral("tabs %1").arg(form.tabs().count()));
    print(QStringLiteral("language ") + form.settings().readString(QStringLiteral("NASTAVENI"), QStringLiteral("jazyk")));

    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString &option = args[i];
        const QString &value = args[i + 1];
        if (option == QLatin1String("--open")) {
            form.files().openHandedOverPath(value);
        } else if (option == QLatin1String("--add-language")) {
            prompts.answerFile(value);
            ru4::click(form.item(QStringLiteral("Pridat2")));
        } else if (option == QLatin1String("--add-word")) {
            appendLine(paths.spellingFile(QStringLiteral("cz")), value);
            appendLine(paths.wordCheckFile(), value);
        }
    }
    print(QStringLiteral("messages %1").arg(prompts.messages().size()));
    for (const QString &m : prompts.messages())
        print(QStringLiteral("message ") + m);
    form.close();
    return 0;
}
