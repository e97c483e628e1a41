#include "documents/app_paths.h"

#include "platform/error/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace ru4 {

namespace {

// An XDG base folder: the variable when it holds an absolute path (the base directory
// specification ignores relative ones), else its default under the home folder.
QString xdgFolder(const char *variable, const QString &fallback) {
    const QString value = qEnvironmentVariable(variable);
    return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? QDir::cleanPath(value) : QDir::homePath() + fallback;
}

void makeFolder(const QString &path) {
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}

}  // namespace

AppPaths::AppPaths(QString programDir) : AppPaths(Mode::Portable, programDir, programDir, programDir) {}

AppPaths::AppPaths(Mode mode, QString programDir, QString configDir, QString userDir)
    : mode_(mode), dir_(std::move(programDir)), configDir_(std::move(configDir)), userDir_(std::move(userDir)) {}

AppPaths AppPaths::installed(QString programDir, QString configDir, QString dataDir) {
    return AppPaths(Mode::Installed, std::move(programDir), std::move(configDir), std::move(dataDir));
}

bool AppPaths::isInstalledFolder(const QString &programDir) {
    if (QFileInfo::exists(programDir + u'/' + QLatin1String(kInstalledMarker)))
        return true;
    // access() answers for this user, including a read-only mount.
    return ::access(QFile::encodeName(programDir).constData(), W_OK) != 0;
}

AppPaths AppPaths::beside(const QString &executablePath) {
    const QString dir = QFileInfo(executablePath).absolutePath();
    if (!isInstalledFolder(dir))
        return AppPaths(dir);
    return installed(dir, xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/ru4"),
                     xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/ru4"));
}

QString AppPaths::settingsFile() const {
    if (isInstalled())
        makeFolder(configDir_);
    return configDir_ + u'/' + QLatin1String(kSettingsFileName);
}

QString AppPaths::languageFile(const QString &name) const {
    if (isInstalled()) {
        const QString added = userLanguageDir() + u'/' + name;
        if (QFileInfo::exists(added))
            return added;
    }
    return languageDir() + u'/' + name;
}

QString AppPaths::addedLanguageFile(const QString &name) const {
    if (isInstalled())
        makeFolder(userLanguageDir());
    return userLanguageDir() + u'/' + name;
}

QString AppPaths::spellingDir() const {
    const QString target = userDir_ + QStringLiteral("/pravopis");
    if (!isInstalled())
        return target;
    makeFolder(target);
    const QDir shipped(dir_ + QStringLiteral("/pravopis"));
    for (const QString &name : shipped.entryList(QDir::Files))
        copyOnFirstUse(shipped.filePath(name), target + u'/' + name);
    return target;
}

QString AppPaths::spellingFile(const QString &code) const { return spellingDir() + u'/' + code + QStringLiteral(".dic"); }

QString AppPaths::wordCheckFile() const {
    const QString target = userDir_ + QStringLiteral("/cz.dic");
    if (isInstalled())
        copyOnFirstUse(dir_ + QStringLiteral("/cz.dic"), target);
    return target;
}

QString AppPaths::file(const QString &name) const {
    if (!isInstalled())
        return dir_ + u'/' + name;
    const QString own = userDir_ + u'/' + name;
    if (QFileInfo::exists(own))
        return own;
    const QString shipped = dir_ + u'/' + name;
    return QFileInfo::exists(shipped) ? shipped : own;
}

QString AppPaths::writableFile(const QString &name) const {
    if (isInstalled())
        makeFolder(userDir_);
    return userDir_ + u'/' + name;
}

void AppPaths::copyOnFirstUse(const QString &shipped, const QString &target) {
    if (QFileInfo::exists(target) || !QFileInfo(shipped).isFile())
        return;
    // Copied under a temporary name and renamed, so that a copy cut short is never taken
    // for the user's list.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(shipped, partial))
        return;
    // The shipped file is read-only; the user's copy is the user's to change.
    QFile::setPermissions(partial, QFile::permissions(partial) | QFile::WriteOwner | QFile::ReadOwner);
    if (!QFile::rename(partial, target))
        QFile::remove(partial);
}

QString AppPaths::temporaryDir() {
    // QTemporaryDir makes the folder for the owner only; it goes when the program ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ru4-XXXXXX"));
    if (!dir.isValid())
        throw Error(ErrorKey::TempFolderIn, QDir::tempPath(), dir.errorString());
    return dir.path();
}

}  // namespace ru4
