#pragma once
// Works arrive by FTP: the window appends the file as "<id>.ru4" into the FTP server's
// "<domain>/web/knihy" folder, under an identifier that /knihy2.php issued. The intake looks at
// that folder and takes a file into the works store only when
//
//   - its name is an identifier issued within the last uploadHours and still waiting,
//   - it is no larger than uploadBytes,
//   - it has not changed for settleSeconds (the transfer is over), and
//   - it is a valid compressed document: one complete zlib stream holding RTF.
//
// A file that can never qualify (unknown or expired name, too large, not a regular file) is
// removed at once; one that is not (yet) a document is removed once it has not changed for
// staleSeconds. Every removal and every accepted work is logged. A file is claimed by renaming
// it first, so that several server processes watching one folder never take it twice. Works
// are served from the store, never from the FTP folder.

#include "server/server_settings.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>

namespace ru4::server {

class LibraryStore;

class UploadIntake : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &line)>;
    UploadIntake(LibraryStore &store, const ServerSettings &settings, Log log, QObject *parent = nullptr);

    // Watches the folder and looks at it every second (and at every change).
    void start();
    // One look at the folder at nowMs; returns the number of works accepted.
    int scan(qint64 nowMs);

    // Whether bytes are a compressed document the program can open (within maxBytes unpacked).
    static bool isCompressedDocument(const QByteArray &bytes, qint64 maxBytes);

private:
    void look();
    bool take(const QString &name, const QString &id, qint64 ageMs);
    void remove(const QString &path, const QString &name, const QString &reason);

    LibraryStore &store_;
    const ServerSettings &settings_;
    Log log_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    qint64 lastForgetMs_ = 0;
};

}  // namespace ru4::server
