/*
 * Keeps this run's session folder and the folders of earlier runs inside the recovery folder. A
 * Session owns a lock object for its whole life, and the lock is taken once, with no waiting, when
 * the Session is made. create makes a new folder with a random name. claimOrphans takes over the
 * folders whose lock is free, and copiesOf reads the headers of the copies in them. listAll only
 * probes each lock and lets it go at once. closeIfEmpty releases a Session's lock, and it also
 * removes the folder when no copy is left in it.
 */
#include "recovery/recovery_store.h"

#include "documents/app_paths.h"
#include "platform/error/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <algorithm>

namespace ru4::recovery {

namespace {

// The variable is used only when it is set and absolute. A relative value such as "state", or an
// empty one, falls back to ~/.local/state under the home folder.
QString stateHome() {
    const QString value = qEnvironmentVariable("XDG_STATE_HOME");
    return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? QDir::cleanPath(value)
                                                             : QDir::homePath() + QStringLiteral("/.local/state");
}

// The lock is built here but not taken. Every caller then uses tryLock(0), so no caller ever waits
// for another program.
std::unique_ptr<QLockFile> lockOf(const QString &sessionFolder) {
    auto lock = std::make_unique<QLockFile>(sessionFolder + u'/' + QLatin1String(kLockFileName));
    // Only an owner that no longer runs makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

// Only real subfolders are listed, sorted by name. Plain files and symbolic links in the recovery
// folder are never treated as sessions.
QStringList sessionFolders(const QString &folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        out << info.absoluteFilePath();
    return out;
}

// The sort is stable, so copies with the same time keep the order they were collected in: by
// folder name, then by file name.
void sortOldestFirst(std::vector<FoundCopy> &copies) {
    std::stable_sort(copies.begin(), copies.end(),
                     [](const FoundCopy &a, const FoundCopy &b) { return a.header.written < b.header.written; });
}

// A copy whose header cannot be read is skipped. Its path is reported only when the caller passed
// a list for it. fileSize is the size of the file on disk, while header.size is the size of the
// unpacked document.
void collect(const QString &sessionFolder, const QStringList &names, std::vector<FoundCopy> &out, QStringList *unreadable) {
    for (const QString &name : names) {
        const QString path = sessionFolder + u'/' + name;
        try {
            out.push_back({path, readHeader(path), QFileInfo(path).size()});
        } catch (const Error &) {
            if (unreadable)
                *unreadable << path;
        }
    }
}

// Only regular files that end in the copy suffix count as copies.
QStringList copyNames(const QString &sessionFolder) {
    return QDir(sessionFolder).entryList({QStringLiteral("*") + QLatin1String(kCopySuffix)}, QDir::Files, QDir::Name);
}

}  // namespace

QString recoveryFolder(const AppPaths &paths) {
    if (paths.isInstalled())
        return stateHome() + QStringLiteral("/ru4/recovery");
    return paths.programDir() + QStringLiteral("/recovery");
}

Session::Session(QString folder, std::unique_ptr<QLockFile> lock) : folder_(std::move(folder)), lock_(std::move(lock)) {}

Session::~Session() = default;

std::unique_ptr<Session> Session::create(const QString &folder) {
    // Copies may name private documents: the folders are the user's alone.
    if (!QDir().mkpath(folder))
        throw Error(ErrorKey::CannotCreateTheFolder, QDir::toNativeSeparators(folder));
    // The folder is set to owner-only access even when it already existed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Each name is the process id and 16 zero-padded hex digits from the system random generator.
    // When mkdir fails because the name is taken, the next attempt draws another name. After 16
    // failures, Error is thrown.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const QString session = folder + u'/' + name;
        if (!QDir(folder).mkdir(name))
            continue;
        QFile::setPermissions(session, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto lock = lockOf(session);
        if (lock->tryLock(0))
            return std::unique_ptr<Session>(new Session(session, std::move(lock)));
        // The folder was made but its lock could not be taken, so the folder is removed before the
        // next attempt.
        QDir(session).removeRecursively();
    }
    throw Error(ErrorKey::SessionFolder, QDir::toNativeSeparators(folder));
}

std::unique_ptr<Session> Session::claim(const QString &sessionFolder) {
    auto lock = lockOf(sessionFolder);
    if (!lock->tryLock(0))
        return nullptr;
    return std::unique_ptr<Session>(new Session(sessionFolder, std::move(lock)));
}

QStringList Session::copies() const { return copyNames(folder_); }

QString Session::copyPath(const QString &id) const { return folder_ + u'/' + id + QLatin1String(kCopySuffix); }

void Session::closeIfEmpty() {
    // lock_ is reset at the end, so a second call does nothing.
    if (!lock_)
        return;
    if (copies().isEmpty()) {
        // Leftovers of writes that never finished go with the folder.
        const QDir dir(folder_);
        // Hidden and system files are removed too. This catches temporary files of unfinished
        // writes.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name != QLatin1String(kLockFileName))
                QFile::remove(dir.filePath(name));
        // The lock is let go before rmdir, so that the lock file is gone and the folder is empty.
        // rmdir fails on a folder that still holds something.
        lock_->unlock();
        dir.rmdir(folder_);
    } else {
        // The copies stay in a folder that nobody owns now, so a later claimOrphans finds them.
        lock_->unlock();
    }
    lock_.reset();
}

std::vector<std::unique_ptr<Session>> claimOrphans(const QString &folder, const QString &ownSession) {
    std::vector<std::unique_ptr<Session>> out;
    for (const QString &session : sessionFolders(folder)) {
        // Paths are compared through QFileInfo, so two spellings of this run's own folder are both
        // skipped.
        if (!ownSession.isEmpty() && QFileInfo(session) == QFileInfo(ownSession))
            continue;
        auto claimed = Session::claim(session);
        if (!claimed)
            continue;  // a running program owns it
        if (claimed->copies().isEmpty())
            claimed->closeIfEmpty();
        else
            out.push_back(std::move(claimed));
    }
    return out;
}

std::vector<FoundCopy> copiesOf(const std::vector<std::unique_ptr<Session>> &sessions, QStringList *unreadable) {
    std::vector<FoundCopy> out;
    for (const auto &s : sessions)
        collect(s->folder(), s->copies(), out, unreadable);
    sortOldestFirst(out);
    return out;
}

std::vector<ListedCopy> listAll(const QString &folder, QStringList *unreadable) {
    std::vector<ListedCopy> out;
    for (const QString &session : sessionFolders(folder)) {
        const QStringList names = copyNames(session);
        if (names.isEmpty())
            continue;
        // Asking whether the lock is free takes it for a moment; it is let go at once.
        bool owned = true;
        // A lock that can be taken means no program owns the folder. Any failure to take it, for
        // whatever reason, is listed as owned.
        if (auto lock = lockOf(session); lock->tryLock(0)) {
            owned = false;
            lock->unlock();
        }
        std::vector<FoundCopy> found;
        collect(session, names, found, unreadable);
        for (FoundCopy &c : found)
            out.push_back({std::move(c), owned});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ListedCopy &a, const ListedCopy &b) { return a.copy.header.written < b.copy.header.written; });
    return out;
}

}  // namespace ru4::recovery
