#pragma once
// The recovery folder and who owns what in it.
//
// Every running copy of the program keeps its copies in a session folder of its own inside the
// recovery folder and holds the lock file "owner.lock" there for as long as it runs. A session
// folder whose lock nobody holds (its program was killed, crashed or lost its power) is an
// unclean end: its copies wait for the user's decision. A program that offers them holds their
// lock meanwhile, so a second copy started in the meantime neither shows nor takes them.

#include "recovery/recovery_file.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLockFile;

namespace ru4 {
class AppPaths;
}

namespace ru4::recovery {

// $XDG_STATE_HOME/ru4/recovery for an installed program, "recovery" in the program's folder
// when portable.
QString recoveryFolder(const AppPaths &paths);

inline constexpr char kLockFileName[] = "owner.lock";

// A session folder and its lock, held while this object lives.
class Session {
public:
    // Creates a new session folder in folder and takes its lock; throws ru4::Error.
    static std::unique_ptr<Session> create(const QString &folder);
    // Takes the lock of an existing session folder; nullptr while someone else holds it.
    static std::unique_ptr<Session> claim(const QString &sessionFolder);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const QString &folder() const { return folder_; }
    // The copy files of the session, by name.
    QStringList copies() const;
    QString copyPath(const QString &id) const;
    // Removes the folder when it holds no copy any more (the lock file goes with it) and lets
    // go of the lock.
    void closeIfEmpty();

private:
    Session(QString folder, std::unique_ptr<QLockFile> lock);
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
};

// A copy found in the folder of an unclean end.
struct FoundCopy {
    QString path;
    Header header;
    qint64 fileSize = 0;
};

// The sessions of the recovery folder that nobody owns, claimed by this program; empty session
// folders found on the way are removed. ownSession is skipped.
std::vector<std::unique_ptr<Session>> claimOrphans(const QString &folder, const QString &ownSession = {});
// The copies of those sessions, oldest first. Copies whose header cannot be read are left out
// and named in unreadable.
std::vector<FoundCopy> copiesOf(const std::vector<std::unique_ptr<Session>> &sessions, QStringList *unreadable = nullptr);

// Every copy in the recovery folder, with whether a running program owns it (for listing).
struct ListedCopy {
    FoundCopy copy;
    bool owned = false;
};
std::vector<ListedCopy> listAll(const QString &folder, QStringList *unreadable = nullptr);

}  // namespace ru4::recovery
