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
#include <functional>

namespace ru4::server {

class LibraryService;
class LibraryStore;

class HttpFront : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &line)>;
    HttpFront(LibraryService &service, LibraryStore &store, const ServerSettings &settings, Log log,
              QObject *parent = nullptr);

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
