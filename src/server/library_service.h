#pragma once
// The library's web service: what the library window sends and what it reads back.
//
// Every ".php" endpoint takes a form-encoded POST body whose values are Windows-1250 text and
// answers with Windows-1250 text fields separated by ";knihyxo;", field 0 "nacteno" for
// success (anything else is a failure the window shows as such):
//
//   /knihylogin.php        jmeno=CODE                 nacteno, credit
//   /knihy.php             cena=LIMIT                 nacteno, N, N ids, N names, N writers,
//                                                     N styles, N prices (cheapest first)
//   /knihyspisovatel.php   (empty)                    nacteno, N, N ids, N names
//   /knihystyl.php         (empty)                    the same for styles
//   /knihyreg.php          id=0                       nacteno, a new random login code
//   /knihyspisovatel2.php  jmeno=NAME                 nacteno
//   /knihystyl2.php        jmeno=NAME                 nacteno
//   /knihy2.php            jmeno, spisovatel, styl    nacteno, the identifier the work's file
//                                                     is to be uploaded under
//   /knihyupdate.php       id, cena, jmeno            nacteno, the credit left; the price taken
//                                                     is the work's own, never "cena"
//
// GET /knihy/ID.ru4 serves a work from the store (a work with a price only to an address
// that paid for it lately), GET or POST /programy/NAME a file of the updates folder, and
// GET /health answers "ok" while the database does.

#include "server/rate_limiter.h"
#include "server/server_settings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

namespace ru4::server {

class LibraryStore;

struct ServiceRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // decoded, without the query
    QByteArray body;
    QString address;  // the client's address
};

struct ServiceReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=windows-1250";
    QByteArray body;
    QString file;  // when set, the reply's body is this file
};

// The fields of an application/x-www-form-urlencoded body, percent-decoded into their bytes
// ('+' is a space). A field given twice keeps its first value.
QHash<QString, QByteArray> parseForm(const QByteArray &body);

// Fields joined by ";knihyxo;", each in Windows-1250.
QByteArray protocolReply(const QStringList &fields);

class LibraryService {
public:
    using Clock = std::function<qint64()>;  // milliseconds since the epoch
    LibraryService(LibraryStore &store, const ServerSettings &settings, Clock clock = {});

    ServiceReply handle(const ServiceRequest &request);

private:
    ServiceReply post(const QString &path, const QHash<QString, QByteArray> &form, const QString &address);
    ServiceReply login(const QHash<QString, QByteArray> &form, const QString &address);
    ServiceReply works(const QHash<QString, QByteArray> &form);
    ServiceReply named(bool writers);
    ServiceReply registration(const QString &address);
    ServiceReply addNamed(bool writer, const QHash<QString, QByteArray> &form, const QString &address);
    ServiceReply addWork(const QHash<QString, QByteArray> &form, const QString &address);
    ServiceReply download(const QHash<QString, QByteArray> &form, const QString &address);
    ServiceReply work(const QString &file, const QString &address);
    ServiceReply update(const QString &name);
    ServiceReply health();
    qint64 nowMs() const { return clock_(); }
    // The list replies of the current generation; emptied when the generation moves on.
    void followGeneration();

    LibraryStore &store_;
    const ServerSettings &settings_;
    Clock clock_;
    RateLimiter registrations_;
    RateLimiter logins_;
    RateLimiter additions_;
    struct {
        qint64 generation = -1;
        QHash<qint64, QByteArray> works;  // by price limit
        QByteArray writers, styles;
    } lists_;
};

}  // namespace ru4::server
