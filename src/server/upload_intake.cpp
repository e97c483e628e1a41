#include "server/upload_intake.h"

#include "documents/compressed_document.h"
#include "server/library_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ru4::server {

namespace {
// Files claimed by a server process while it checks them: ".claim-<pid>-<name>".
const QString kClaimPrefix = QStringLiteral(".claim-");
// An unpacked work may be this many times its compressed size limit (RTF packs well).
constexpr qint64 kUnpackedFactor = 64;
}  // namespace

UploadIntake::UploadIntake(LibraryStore &store, const ServerSettings &settings, Log log, QObject *parent)
    : QObject(parent), store_(store), settings_(settings), log_(std::move(log)) {
    timer_.setInterval(1000);
    // A look that fails (the database away for a moment) is logged and tried again a second
    // later; nothing may leave the event loop by an exception.
    connect(&timer_, &QTimer::timeout, this, &UploadIntake::look);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &UploadIntake::look);
}

void UploadIntake::look() {
    try {
        scan(QDateTime::currentMSecsSinceEpoch());
    } catch (const std::exception &e) {
        log_(QStringLiteral("uploads not looked at: %1").arg(QString::fromUtf8(e.what())));
        store_.reconnectIfLost();
    }
}

void UploadIntake::start() {
    QDir().mkpath(settings_.uploadDir);
    QDir().mkpath(settings_.worksDir());
    watcher_.addPath(settings_.uploadDir);
    timer_.start();
    QTimer::singleShot(0, this, &UploadIntake::look);
}

bool UploadIntake::isCompressedDocument(const QByteArray &bytes, qint64 maxBytes) {
    if (bytes.isEmpty())
        return false;
    try {
        return DecompressStream(bytes, maxBytes).startsWith("{\\rtf");
    } catch (const Error &) {
        return false;
    }
}

void UploadIntake::remove(const QString &path, const QString &name, const QString &reason) {
    QFile::remove(path);
    log_(QStringLiteral("upload \"%1\" removed: %2").arg(name, reason));
}

int UploadIntake::scan(qint64 nowMs) {
    const QDir dir(settings_.uploadDir);
    const qint64 now = nowMs / 1000;
    // Works whose file never came are forgotten once a minute (a write, so not every second).
    if (nowMs - lastForgetMs_ >= 60 * 1000) {
        store_.forgetPendingBefore(now - qint64(settings_.uploadHours) * 3600);
        lastForgetMs_ = nowMs;
    }
    int accepted = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const qint64 age = nowMs - entry.lastModified().toMSecsSinceEpoch();
        if (name.startsWith(kClaimPrefix)) {
            // Left behind by a process that ended while it checked the file.
            if (age > 3600 * 1000)
                remove(entry.absoluteFilePath(), name, QStringLiteral("left over from an earlier check"));
            continue;
        }
        if (entry.isSymLink() || !entry.isFile()) {
            if (entry.isDir() && !entry.isSymLink())
                continue;  // folders are the FTP server's business
            remove(entry.absoluteFilePath(), name, QStringLiteral("not a regular file"));
            continue;
        }
        const QString id = name.endsWith(QLatin1String(".ru4")) ? name.chopped(4) : QString();
        if (!LibraryStore::isWorkId(id) || !store_.isPendingSince(id, now - qint64(settings_.uploadHours) * 3600)) {
            remove(entry.absoluteFilePath(), name, QStringLiteral("no work waits under this name"));
            continue;
        }
        if (entry.size() > settings_.uploadBytes) {
            remove(entry.absoluteFilePath(), name, QStringLiteral("larger than %1 bytes").arg(settings_.uploadBytes));
            continue;
        }
        if (age < qint64(settings_.settleSeconds) * 1000)
            continue;  // still arriving
        if (take(name, id, age))
            ++accepted;
    }
    return accepted;
}

bool UploadIntake::take(const QString &name, const QString &id, qint64 age) {
    const QDir dir(settings_.uploadDir);
    const QString claimed = dir.filePath(kClaimPrefix + QString::number(QCoreApplication::applicationPid()) + u'-' + name);
    const QString original = dir.filePath(name);
    QFile file(original);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(settings_.uploadBytes + 1);
    file.close();
    if (bytes.size() > settings_.uploadBytes) {
        remove(original, name, QStringLiteral("larger than %1 bytes").arg(settings_.uploadBytes));
        return false;
    }
    if (!isCompressedDocument(bytes, settings_.uploadBytes * kUnpackedFactor)) {
        // Maybe a transfer that paused; it gets until staleSeconds to become a document.
        if (age >= qint64(settings_.staleSeconds) * 1000)
            remove(original, name, QStringLiteral("not a valid compressed document"));
        return false;
    }
    // Only one process gets to rename the file; the others find it gone.
    if (!QFile::rename(original, claimed))
        return false;
    QFile claimedFile(claimed);
    if (!claimedFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray taken = claimedFile.read(settings_.uploadBytes + 1);
    claimedFile.close();
    if (taken != bytes) {  // it changed under us: put it back for the next look
        QFile::rename(claimed, original);
        return false;
    }
    const QString stored = QDir(settings_.worksDir()).filePath(id + QStringLiteral(".ru4"));
    QSaveFile out(stored);
    if (!out.open(QIODevice::WriteOnly) || out.write(taken) != taken.size() || !out.commit()) {
        log_(QStringLiteral("upload \"%1\" kept for later: the works store cannot be written (%2)").arg(name, out.errorString()));
        QFile::rename(claimed, original);
        return false;
    }
    QFile::remove(claimed);
    if (!store_.acceptWork(id)) {
        QFile::remove(stored);
        log_(QStringLiteral("upload \"%1\" removed: the work is no longer waiting").arg(name));
        return false;
    }
    log_(QStringLiteral("upload \"%1\" accepted as work %2 (%3 bytes)").arg(name, id).arg(taken.size()));
    return true;
}

}  // namespace ru4::server
