#include "platform/instance/single_instance.h"

#include "platform/instance/hand_over_protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace ru4::instance {

QString runtimeFolder() {
    // Qt checks that the folder belongs to the user and carries user-only rights (and creates a
    // private one in the temporary folder when the session has none).
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

HandOverResult sendHandOver(const QString &serverPath, const QString &path, int connectTimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOverResult::NotDelivered;
    socket.write(encodeHandOver(path));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(-1))
            return HandOverResult::NotDelivered;
    // The answer comes once the running copy has handled the path, document load included.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(-1))
            return HandOverResult::NotDelivered;  // the running copy closed the connection
    char answer = 0;
    socket.getChar(&answer);
    return answer == kHandledByte ? HandOverResult::Handled : HandOverResult::NotDelivered;
}

SingleInstance::SingleInstance(QString name, QString folder) : name_(std::move(name)), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::holdsMarker() const { return lock_ && lock_->isLocked(); }

QString SingleInstance::lockPath() const { return folder_ + u'/' + name_ + QStringLiteral(".lock"); }

QString SingleInstance::serverPath() const { return folder_ + u'/' + name_ + QStringLiteral(".socket"); }

bool SingleInstance::claim(const std::function<QString()> &path, int waitForServerMs) {
    if (folder_.isEmpty() || !QDir(folder_).exists()) {
        first_ = true;  // no runtime folder: nothing to share a marker in
        return true;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // The marker is held for the whole run; only a dead owner makes it stale, never its age.
    lock_->setStaleLockTime(0);
    QString handedPath;
    bool pathBuilt = false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock_->tryLock(0)) {
            first_ = true;
            return true;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            first_ = true;  // the folder refuses the marker: run alone
            return true;
        }
        if (!pathBuilt) {
            handedPath = path ? path() : QString();
            pathBuilt = true;
        }
        result_ = sendHandOver(serverPath(), handedPath, 1000);
        if (result_ == HandOverResult::Handled)
            return false;
        // The running copy may still be starting (no listener yet) or just ending; try again
        // until it listens, its marker goes stale, or the wait runs out.
        if (waited.elapsed() >= waitForServerMs)
            return false;
        QThread::msleep(50);
    }
}

}  // namespace ru4::instance
