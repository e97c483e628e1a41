// Start-up registration of the file associations: the program registers itself as the opener
// of every document kind it knows and tells the desktop once.
#include "documents/app_paths.h"
#include "documents/subsystems.h"
#include "documents/workspace.h"
#include "platform/associations/associations.h"
#include "platform/inifile/inifile.h"
#include "platform/shell/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ru4 {

// The icon of the document kinds: the "icon" setting names a file in the folder "icon".
QString associationIconFile(Workspace &ws) {
    const QString name = ws.settings().readString(QStringLiteral("NASTAVENI"), QStringLiteral("icon"), QStringLiteral("1.ico"));
    return ws.paths().iconDir() + u'/' + name;
}

// regkon for every registered kind, then one notification.
void registerProgramAssociations(Workspace &ws, const QString &programFile, const XdgFolders &folders) {
    Associations associations({ws.caption(), programFile, associationIconFile(ws)}, folders);
    for (const QString &extension : registeredExtensions())
        associations.regkon(extension);
    associations.notify();
}

namespace {

class AssociationsSubsystem : public Subsystem {
public:
    explicit AssociationsSubsystem(Workspace &ws) {
        ws.hooks().registerAssociations = [&ws] {
            // The entries start this executable and take the icon from its folder; a window
            // working on another program folder (as under test) registers nothing. An
            // installed program is registered by the desktop files of its package.
            if (ws.paths().isInstalled())
                return;
            const QString program = QCoreApplication::applicationFilePath();
            if (QFileInfo(QFileInfo(program).absolutePath()) != QFileInfo(ws.paths().programDir()))
                return;
            registerProgramAssociations(ws, program, XdgFolders::fromEnvironment());
        };
    }
};

SubsystemRegistration registration(100, "file associations",
                                   [](Workspace &ws) { return std::make_unique<AssociationsSubsystem>(ws); });

}  // namespace
}  // namespace ru4

// Named on the link line so that the registration above is linked into every program that
// uses the documents layer.
extern "C" void ru4_associations_subsystem() {}
