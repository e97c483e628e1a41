// RU4: a tabbed rich-text word processor and text editor.
#include "app/main_window.h"
#include "documents/document_files.h"
#include "platform/instance/hand_over_server.h"
#include "platform/instance/receive_hand_over.h"
#include "platform/instance/single_instance.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/shell/shell.h"
#include "platform/ui/progress_gauge.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

namespace {

// The command line as one path: a path with blanks may arrive in pieces.
QString joinedArguments(int argc, char **argv) {
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QFile::decodeName(argv[i]);
    return parts.join(u' ');
}

}  // namespace

int main(int argc, char **argv) {
    // One running copy per user: a later copy hands its path over and ends here, before any
    // window (or connection to the display) exists.
    ru4::instance::SingleInstance instance;
    if (!instance.claim([&] { return argc > 1 ? ru4::ResolveLongPath(joinedArguments(argc, argv)) : QString(); }))
        return 0;

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("RU4"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/ru4.svg")));

    ru4::QtPrompts prompts{QString::fromLatin1(ru4::kProgramCaption)};
    ru4::TForm1::Options options{ru4::AppPaths::beside(QCoreApplication::applicationFilePath()), &prompts,
                                 std::make_unique<ru4::DesktopShell>(), app.arguments().mid(1)};
    ru4::TForm1 form(std::move(options));

    // Hand-offs are taken from here on; those that come while the window starts (the session
    // restore starts copies of its own) are served once the event loop runs.
    ru4::instance::HandOverServer handOvers([&form](const QString &path) { ru4::instance::receiveHandOver(form, path); });
    if (instance.holdsMarker())
        handOvers.listen(instance.serverPath());

    form.show();
    form.FormCreate();
    return app.exec();
}
