#pragma once
// The HTTP side of the server: Qt HttpServer hands every request to the library service and
// writes its reply; one log line per request (time, client address, method, path, status,
// milliseconds). Bodies are never logged, so neither are login codes; the path is logged
// percent-encoded and without its query.
//
// The client address is the peer's, or, when the peer is one of the trusted proxies (a load
// balancer), the last address of its X-Forwarded-For header.

#include "server/server_settings.h"

#include <QAbstractHttpServer>
#include <QTcpServer>
#include <functional>

namespace ru4::server {

class LibraryService;
class LibraryStore;

// Accepts connections for the HTTP server and keeps each within bounds that Qt HttpServer
// leaves open: a connection that sends more than maxRequestBytes without getting an answer
// (a request body far beyond anything the window sends) or stays silent for idleMs is closed.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(qint64 maxRequestBytes, int idleMs, QObject *parent = nullptr)
        : QTcpServer(parent), maxRequestBytes_(maxRequestBytes), idleMs_(idleMs) {}
    // A reply went out on socket: its count of bytes starts again.
    static void answered(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 maxRequestBytes_;
    int idleMs_;
};

class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &line)>;
    HttpFront(LibraryService &service, LibraryStore &store, const ServerSettings &settings, Log log,
              QObject *parent = nullptr);
    // Listens through a GuardedTcpServer; returns the port, 0 when it cannot listen.
    quint16 listenGuarded(const QHostAddress &address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QString clientAddress(const QHttpServerRequest &request) const;

    LibraryService &service_;
    LibraryStore &store_;
    const ServerSettings &settings_;
    Log log_;
};

// "GET", "POST", ... for the request's method.
QByteArray methodName(const QHttpServerRequest &request);

}  // namespace ru4::server
