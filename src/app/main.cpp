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
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

namespace {

// --help and --version are answered before anything else: no window, no hand-off to a
// running copy. Returns true when the command line was one of them.
bool answerInformationRequest(int argc, char **argv) {
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    if (first == "--version") {
        std::printf("ru4 %s\n", RU4_VERSION);
        return true;
    }
    if (first != "--help" && first != "-h")
        return false;
    // The settings file of this executable's folder, in the mode that folder calls for.
    const ru4::AppPaths paths = ru4::AppPaths::beside(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    const QString settings = paths.configDir() + u'/' + QLatin1String(ru4::AppPaths::kSettingsFileName);
    std::printf("Usage: ru4 [FILE]\n"
                "RU4 %s: a tabbed rich-text word processor and text editor.\n"
                "\n"
                "Opens FILE in a new tab (a path with blanks may be given in pieces). When RU4 is\n"
                "already running, the running window opens it and this copy ends.\n"
                "\n"
                "Options:\n"
                "  -h, --help   Show this help and exit.\n"
                "  --version    Show the version and exit.\n"
                "\n"
                "Settings: %s\n"
                "Files RU4 writes: %s\n"
                "ru4tool converts, re-encodes and packs documents from the command line.\n",
                RU4_VERSION, QFile::encodeName(settings).constData(),
                QFile::encodeName(paths.userDir()).constData());
    return true;
}

// The command line as one path: a path with blanks may arrive in pieces.
QString joinedArguments(int argc, char **argv) {
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QFile::decodeName(argv[i]);
    return parts.join(u' ');
}

}  // namespace

int main(int argc, char **argv) {
    if (answerInformationRequest(argc, argv))
        return 0;
    // One running copy per user: a later copy hands its path over and ends here, before any
    // window (or connection to the display) exists.
    ru4::instance::SingleInstance instance;
    if (!instance.claim([&] { return argc > 1 ? ru4::ResolveLongPath(joinedArguments(argc, argv)) : QString(); }))
        return 0;

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("RU4"));
    app.setApplicationVersion(QStringLiteral(RU4_VERSION));
    // Ties the window to the package's desktop entry (its name and icon on Wayland).
    app.setDesktopFileName(QStringLiteral("ru4"));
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
