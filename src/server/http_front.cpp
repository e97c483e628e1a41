/*
 * Connects Qt's HTTP server to LibraryService and guards each TCP connection with an idle timeout
 * and a cap on the bytes received. listenGuarded creates a GuardedTcpServer and binds it. Each
 * request then reaches handleRequest, which builds a ServiceRequest with the method, the decoded
 * path, the body and the client address, calls the service, and writes and logs the reply. A
 * per-socket property counts the bytes received since the last answer: the readyRead guard adds to
 * it and answered resets it, so the cap applies to each request on a kept-alive connection.
 */
#include "server/http_front.h"

#include "server/library_service.h"
#include "server/library_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace ru4::server {

// Any method not listed here is named "UNKNOWN".
QByteArray methodName(const QHttpServerRequest &request) {
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

namespace {
// An IPv4 address carried in IPv6 form is printed in plain dotted IPv4 form, so the same client
// reads the same in the log either way.
QString plainAddress(const QHostAddress &address) {
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : address.toString();
}
}  // namespace

namespace {
// This names the socket property that holds the bytes received since the last answer on that
// connection.
constexpr char kPendingBytes[] = "ru4PendingBytes";
}

// A null socket is ignored. Resetting the count here lets a long-lived connection carry any number
// of requests, each held under the cap on its own.
void GuardedTcpServer::answered(QTcpSocket *socket) {
    if (socket)
        socket->setProperty(kPendingBytes, qint64(0));
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    // The socket is parented to the server and deleted at once if it cannot take the descriptor.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The timer is a child of the socket and dies with it. Since every read and write restarts it,
    // the connection is aborted only after idleMs_ with no traffic in either direction.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(idleMs_);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start();
    // Connected before the HTTP server's own reader, so it sees the bytes first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, max = maxRequestBytes_] {
        idle->start();
        // Example with the 1 MiB cap: reads of 700 KiB and then 400 KiB before an answer add up to
        // 1100 KiB, which is over 1048576 bytes, so the connection is aborted.
        const qint64 pending = socket->property(kPendingBytes).toLongLong() + socket->bytesAvailable();
        socket->setProperty(kPendingBytes, pending);
        if (pending > max)
            socket->abort();
    });
    // Writes also restart the timer, so a slow client that is still receiving a large reply is not
    // cut off.
    connect(socket, &QTcpSocket::bytesWritten, idle, [idle] { idle->start(); });
    addPendingConnection(socket);
}

HttpFront::HttpFront(LibraryService &service, LibraryStore &store, const ServerSettings &settings, Log log, QObject *parent)
    : QAbstractHttpServer(parent), service_(service), store_(store), settings_(settings), log_(std::move(log)) {}

quint16 HttpFront::listenGuarded(const QHostAddress &address, quint16 port) {
    // Form bodies of the window are a few hundred bytes; 1 MiB leaves room for anything honest.
    auto *tcp = new GuardedTcpServer(1 << 20, 120 * 1000, this);
    // 0 is returned on failure. Otherwise the bound port is returned, which is the one the system
    // picked when port 0 was asked for.
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

// X-Forwarded-For is used only when the peer equals one of the configured proxies.
// TolerantConversion lets an IPv4 proxy match its IPv6-mapped form. The last entry in the chain is
// taken, and a missing or unparsable entry falls back to the peer address.
QString HttpFront::clientAddress(const QHttpServerRequest &request) const {
    const QHostAddress peer = request.remoteAddress();
    for (const QHostAddress &proxy : settings_.proxies) {
        if (!peer.isEqual(proxy, QHostAddress::TolerantConversion))
            continue;
        // A missing header splits into one empty entry, which parses to a null address.
        const QList<QByteArray> chain = request.value("X-Forwarded-For").split(',');
        const QHostAddress forwarded(QString::fromLatin1(chain.last().trimmed()));
        if (!forwarded.isNull())
            return plainAddress(forwarded);
    }
    return plainAddress(peer);
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    QElapsedTimer timer;
    timer.start();
    ServiceRequest r;
    r.method = methodName(request);
    // The service gets the fully decoded path, while the log lines use the encoded form.
    r.path = request.url().path(QUrl::FullyDecoded);
    r.body = request.body();
    r.address = clientAddress(request);

    ServiceReply reply;
    try {
        reply = service_.handle(r);
    } catch (const std::exception &e) {
        log_(QStringLiteral("error in %1 %2: %3").arg(QString::fromLatin1(r.method), request.url().path(QUrl::FullyEncoded),
                                                      QString::fromUtf8(e.what())));
        store_.reconnectIfLost();
        reply = ServiceReply{500, "text/plain; charset=utf-8", "Internal Server Error\n", {}};
    }
    // A reply that names a file is sent with the whole file as its body. A file that cannot be
    // opened replaces the reply with a 404, status and content type included.
    if (!reply.file.isEmpty()) {
        QFile file(reply.file);
        if (file.open(QIODevice::ReadOnly)) {
            reply.body = file.readAll();
        } else {
            reply = ServiceReply{404, "text/plain; charset=utf-8", "Not Found\n", {}};
        }
    }
    // The byte count is reset before the reply is written, so the next request on this connection
    // starts from zero.
    GuardedTcpServer::answered(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    // The logged path is cut to 300 characters, and the elapsed time is shown in milliseconds with
    // two decimals.
    log_(QStringLiteral("%1 %2 %3 %4 %5 ms")
             .arg(r.address, QString::fromLatin1(r.method), request.url().path(QUrl::FullyEncoded).left(300))
             .arg(reply.status)
             .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 2));
    // Returning true marks every request as handled here, so missingHandler is not called for it.
    return true;
}

// This writes a plain-text 404 with a fixed body.
void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    makeResponder(request, socket).write(QByteArray("Not Found\n"), QByteArray("text/plain"), QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace ru4::server
