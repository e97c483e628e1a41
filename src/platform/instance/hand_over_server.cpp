#include "platform/instance/hand_over_server.h"

#include "platform/instance/hand_over_protocol.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#ifdef __linux__
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ru4::instance {

namespace {

// Only the user's own processes may hand paths over. The socket's folder already has user-only
// rights; the peer's credentials are checked as well.
bool peerIsThisUser(QLocalSocket *socket) {
#ifdef __linux__
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

}  // namespace

HandOverServer::HandOverServer(Handler handler, QObject *parent) : QObject(parent), handler_(std::move(handler)) {}

HandOverServer::~HandOverServer() {
    if (server_)
        server_->close();  // removes the socket file
}

bool HandOverServer::listen(const QString &serverPath) {
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        server_->setMaxPendingConnections(64);
        connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept);
    }
    QLocalServer::removeServer(serverPath);
    return server_->listen(serverPath);
}

void HandOverServer::accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            drop(socket);
            continue;
        }
        // A peer never needs more than one message's worth of buffer: whatever it sends after
        // its message waits in the system's socket buffer, not in this process's memory.
        socket->setReadBufferSize(kHeaderBytes + kMaxPathBytes + 1);
        buffers_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (buffers_.contains(socket))
                drop(socket);  // closed before a whole message arrived
        });
        auto *stall = new QTimer(socket);
        stall->setSingleShot(true);
        connect(stall, &QTimer::timeout, this, [this, socket] {
            if (buffers_.contains(socket))
                drop(socket);
        });
        stall->start(stallTimeoutMs_);
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void HandOverServer::read(QLocalSocket *socket) {
    auto it = buffers_.find(socket);
    if (it == buffers_.end())
        return;  // the message is complete; nothing more is read from this peer
    it.value() += socket->read(kHeaderBytes + kMaxPathBytes + 1 - it.value().size());
    const ParsedHandOver parsed = parseHandOver(it.value());
    switch (parsed.state) {
    case ParsedHandOver::State::Incomplete:
        return;
    case ParsedHandOver::State::Malformed:
        drop(socket);
        return;
    case ParsedHandOver::State::Complete:
        buffers_.erase(it);
        queue_.enqueue({socket, parsed.path});
        serve();
        return;
    }
}

qint64 HandOverServer::bufferedBytes() const {
    qint64 total = 0;
    for (const Received &r : queue_)
        if (r.socket)
            total += r.socket->bytesAvailable();
    if (current_)
        total += current_->bytesAvailable();
    return total;
}

void HandOverServer::drop(QLocalSocket *socket) {
    buffers_.remove(socket);
    ++dropped_;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit messageDropped();
}

void HandOverServer::serve() {
    // The handler may run a local event loop (a message box, a long load); paths that arrive
    // meanwhile wait in the queue and are served after it, in order.
    if (serving_)
        return;
    serving_ = true;
    while (!queue_.isEmpty()) {
        const Received next = queue_.dequeue();
        current_ = next.socket;
        if (handler_)
            handler_(next.path);
        current_ = nullptr;
        if (QLocalSocket *socket = next.socket) {
            socket->disconnect(this);
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->putChar(kHandledByte);
                socket->flush();
                socket->disconnectFromServer();
            }
            socket->deleteLater();
        }
        emit pathHandled(next.path);
    }
    serving_ = false;
}

}  // namespace ru4::instance
