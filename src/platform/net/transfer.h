#pragma once
// HTTP, HTTPS and FTP transfers through libcurl. Each transfer runs on a worker thread while the
// caller waits in a local event loop: the window keeps painting and sees the transfer's
// progress, user input waits until the transfer has ended, and the caller's steps keep their
// order. Failures (no connection, an error status, a refused log-in, a server that stops
// answering or does not finish in time, a reply that is too large, a cancel) throw ru4::Error
// with a message for the user.
//
// Every HTTP request carries the same headers: Accept "text/html, */*" and the user agent
// below; a POST carries the content type "application/x-www-form-urlencoded". A connection
// must be made within 15 s and a transfer that moves no byte for the stall time ends. Every
// transfer also has an overall deadline: a reply must be complete within replySeconds; a
// download to a file within replySeconds or the time its size takes at downloadBytesPerSecond,
// whichever is longer (the size the server announced, else the bytes so far).

#include "platform/error/error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace ru4::net {

inline constexpr char kUserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
inline constexpr char kAccept[] = "text/html, */*";
inline constexpr char kFormContentType[] = "application/x-www-form-urlencoded";
inline constexpr qint64 kMaxReplyBytes = 16LL * 1024 * 1024;     // replies read into memory
inline constexpr qint64 kMaxDownloadBytes = 2LL * 1024 * 1024 * 1024;  // files written to disk

struct Timeouts {
    int connectSeconds = 15;
    int stallSeconds = 30;   // no byte moved for this long ends the transfer
    int replySeconds = 60;   // the whole of a transfer, at least
    qint64 downloadBytesPerSecond = 16 * 1024;  // slowest average a long download may keep
};

// How the caller waits for a transfer.
enum class Wait {
    // User input waits until the transfer has ended, except input to the cancel control.
    Blocking,
    // The user keeps working: for work nobody asked for (a refresh at start-up).
    Background,
};

// The progress of a transfer, delivered on the user-interface thread. begin gets the total
// size (0 when the server names none), work the bytes so far, end comes once however the
// transfer ended.
struct TransferEvents {
    std::function<void(qint64 total)> begin;
    std::function<void(qint64 done)> work;
    std::function<void()> end;
};

struct FtpAccount {
    QUrl server;  // "ftp://host[:port]"
    QString user;
    QString password;  // never shown nor part of any message
};

class Client {
public:
    Timeouts timeouts;
    TransferEvents events;
    Wait wait = Wait::Blocking;
    // The object (a Cancel button) that still receives user input during a blocking wait,
    // with its children; null: none.
    QObject *cancelControl = nullptr;

    // Ends the transfer that runs now (if any) at its next progress report; it throws
    // Cancelled. Called on the user-interface thread, e.g. by the Cancel button.
    void cancel();
    // Whether a transfer of this client runs now.
    bool busy() const { return running_ != nullptr; }

    // POST of a form body; returns the reply body (at most kMaxReplyBytes).
    QByteArray post(const QUrl &url, const QByteArray &formBody);
    // GET into memory (at most maxBytes). A 404 status throws NotFound.
    QByteArray get(const QUrl &url, qint64 maxBytes = kMaxReplyBytes);
    // GET into the file path, which is created or replaced; on failure the file is removed.
    // Only a 2xx status is a file: any other (a redirect too) is an error.
    void getToFile(const QUrl &url, const QString &path, qint64 maxBytes = kMaxDownloadBytes);
    // FTP upload: logs in (passive mode), changes to directory in one step and sends the local
    // file with APPE under remoteName; the connection ends with the transfer.
    void ftpAppend(const FtpAccount &account, const QString &directory, const QString &remoteName,
                   const QString &localFile);

private:
    std::atomic<bool> *running_ = nullptr;  // the cancel flag of the transfer that runs
    friend struct ClientAccess;
};

// Thrown for an HTTP 404 status, so that callers can tell a missing file from other failures.
class NotFound : public Error {
public:
    using Error::Error;
};

// Thrown when the user cancelled the transfer.
class Cancelled : public Error {
public:
    using Error::Error;
};

// Writes a download under a temporary name beside target; commit() renames it over target.
// Until then (and when the object goes away without commit) target is untouched.
class PendingFile {
public:
    explicit PendingFile(const QString &target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    const QString &temporaryPath() const { return temporary_; }
    void commit();

private:
    QString target_;
    QString temporary_;
    bool committed_ = false;
};

}  // namespace ru4::net
