/*
 * Turns starting with the session on and off by writing or deleting a .desktop entry at entryPath.
 * turnOn creates the autostart folder and replaces the whole entry at once. turnOff removes it,
 * and a failure in either throws kFailure.
 */
#include "platform/system/autostart.h"

#include "platform/associations/associations.h"
#include "platform/error/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ru4::sys {

namespace {
const QString kFailure = QStringLiteral("!!!");
}

Autostart::Autostart(QString configHome, QString programFile)
    : configHome_(std::move(configHome)), programFile_(std::move(programFile)) {}

QString Autostart::configHomeFromEnvironment() { return XdgFolders::fromEnvironment().configHome; }

// completeBaseName drops only the last extension: "/opt/ru4.bin" gives "ru4".
QString Autostart::name() const { return QFileInfo(programFile_).completeBaseName(); }

QString Autostart::entryPath() const { return configHome_ + QStringLiteral("/autostart/") + name() + QStringLiteral(".desktop"); }

bool Autostart::isOn() const { return QFileInfo::exists(entryPath()); }

void Autostart::turnOn() {
    const QString path = entryPath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Error(kFailure);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + desktopStringValue(name()) + u'\n';
    text += QStringLiteral("Exec=") + desktopExecArgument(programFile_) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(kFailure);
}

void Autostart::turnOff() {
    const QString path = entryPath();
    const QFileInfo info(path);
    // A dangling link reports as not existing but is still removed.
    if (!info.exists() && !info.isSymLink())
        return;
    if (!QFile::remove(path))
        throw Error(kFailure);
}

}  // namespace ru4::sys
