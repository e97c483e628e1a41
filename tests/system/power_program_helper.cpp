// The main window as the program runs it: its own event loop, real message boxes and the
// system utilities panel. Once the window is up, the panel is opened and its pop-up item named
// by the first argument is chosen, as the user chooses it. Every message box is read and
// answered with OK; the helper prints "message <text>" for each, and "ended <code>" when the
// event loop has ended.
#include "app/main_window.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"
#include "system/system_panel.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

void print(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 3;
    const QString itemName = QString::fromLatin1(argv[1]);
    ru4::QtPrompts prompts{QStringLiteral("RU4")};
    auto form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(qEnvironmentVariable("RU4_TEST_PROGRAM_DIR")),
                                                                   &prompts, std::make_unique<ru4::DesktopShell>(), {}});
    form->show();
    form->FormCreate();

    // The user reads each message and presses OK.
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            print(QStringLiteral("message ") + box->text());
            box->accept();
        }
    });
    reader.start();

    QTimer::singleShot(0, form.get(), [&form, itemName] {
        ru4::click(form->item(QStringLiteral("Nastaveniprogramu1")));
        auto *panel = form->findChild<ru4::TForm3 *>();
        QAction *item = panel ? panel->findChild<QAction *>(itemName) : nullptr;
        print(QStringLiteral("panel %1").arg(panel && panel->isVisible() ? 1 : 0));
        if (!item || !ru4::click(item))
            print(QStringLiteral("no item ") + itemName);
    });
    const int code = app.exec();
    print(QStringLiteral("ended %1").arg(code));
    return code;
}
