/*
 * Runs test_servers.py with python3 as a child process and exchanges data with it through files in
 * a temporary folder. ServerProcess starts the script and reads the port from the first line it
 * prints. HttpTestServer rewrites replies.json each time a reply is set or forgotten, and it
 * parses requests.log, one JSON object per line, into RecordedRequest values. FtpTestServer serves
 * a home folder for one account and reads commands.log. The child is killed when the object is
 * destroyed.
 */
#pragma once
// Loopback servers for the online tests (test_servers.py): an HTTP server answering from a
// table the test fills and recording every request, and an FTP server with one account.

#include "support/temp_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace ru4::test {

class ServerProcess {
public:
    ~ServerProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }

protected:
    // port_ stays 0 when the script does not start within 10 seconds or prints no PORT line, so a
    // test then sees port 0.
    void start(const QStringList &args) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(RU4_SOURCE_DIR "/tests/support/test_servers.py")} + args);
        if (!process_.waitForStarted(10000))
            return;
        // Waits in steps of up to 15 seconds until a whole line can be read, or until a wait times
        // out.
        while (!process_.canReadLine() && process_.waitForReadyRead(15000)) {
        }
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT "))
            port_ = line.mid(5).toInt();
    }

private:
    QProcess process_;
    int port_ = 0;
};

struct RecordedRequest {
    QString requestLine;  // "POST /knihy.php HTTP/1.1"
    QString method;
    QString path;
    QStringList headers;  // "Name: value", as sent
    QByteArray body;
    // Compares the part before the first colon, ignoring case, and returns the trimmed rest, so a
    // value that contains colons stays whole; an absent header gives an empty string.
    QString header(const QString &name) const {
        for (const QString &h : headers)
            if (h.section(u':', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return h.section(u':', 1).trimmed();
        return {};
    }
};

class HttpTestServer : public ServerProcess {
public:
    HttpTestServer() {
        // Writes the empty reply table before the start, so the script finds a replies file from
        // the start.
        setReplies();
        start({QStringLiteral("http"), dir_.file("replies.json"), dir_.file("requests.log")});
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }
    QString folder() const { return dir_.path(); }

    // Answers for paths; a path left out gets 404.
    void reply(const QString &path, const QByteArray &body, int status = 200) {
        QJsonObject r;
        r[QStringLiteral("status")] = status;
        r[QStringLiteral("body_base64")] = QString::fromLatin1(body.toBase64());
        // Replies are keyed by path, so a later reply for the same path replaces the earlier one.
        replies_[path] = r;
        setReplies();
    }
    // A reply with extra header lines ("Location" of a redirect).
    void replyWithHeaders(const QString &path, const QByteArray &body, int status,
                          const QList<QPair<QString, QString>> &headers) {
        QJsonObject r;
        r[QStringLiteral("status")] = status;
        r[QStringLiteral("body_base64")] = QString::fromLatin1(body.toBase64());
        QJsonObject h;
        for (const auto &[name, value] : headers)
            h[name] = value;
        r[QStringLiteral("headers")] = h;
        replies_[path] = r;
        setReplies();
    }
    // A reply whose body comes one byte at a time, pauseSeconds apart.
    void trickle(const QString &path, const QByteArray &body, double pauseSeconds) {
        QJsonObject r;
        r[QStringLiteral("body_base64")] = QString::fromLatin1(body.toBase64());
        r[QStringLiteral("trickle")] = pauseSeconds;
        replies_[path] = r;
        setReplies();
    }
    void replyFile(const QString &path, const QString &file) {
        QJsonObject r;
        r[QStringLiteral("body_file")] = file;
        replies_[path] = r;
        setReplies();
    }
    void stall(const QString &path) {
        QJsonObject r;
        r[QStringLiteral("stall")] = true;
        replies_[path] = r;
        setReplies();
    }
    void forget(const QString &path) {
        replies_.remove(path);
        setReplies();
    }

    // Reads the whole log again on each call; blank lines are skipped and each body is
    // base64-decoded.
    QList<RecordedRequest> requests() const {
        QList<RecordedRequest> list;
        const QByteArray log = dir_.read(QStringLiteral("requests.log"));
        for (const QByteArray &line : log.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            RecordedRequest r;
            r.requestLine = o[QStringLiteral("request")].toString();
            r.method = o[QStringLiteral("method")].toString();
            r.path = o[QStringLiteral("path")].toString();
            for (const QJsonValue &h : o[QStringLiteral("headers")].toArray())
                r.headers << h.toString();
            r.body = QByteArray::fromBase64(o[QStringLiteral("body")].toString().toLatin1());
            list << r;
        }
        return list;
    }
    QStringList paths() const {
        QStringList p;
        for (const RecordedRequest &r : requests())
            p << r.method + u' ' + r.path;
        return p;
    }
    // Once the log is removed, requests() returns nothing until new requests are written, since
    // reading a missing file gives empty bytes.
    void clearLog() { QFile::remove(dir_.file(QStringLiteral("requests.log"))); }

private:
    void setReplies() {
        // The table is written to a .tmp file and then renamed into place, so the script never
        // reads a half-written file; the old file is removed first because QFile::rename does not
        // overwrite an existing file.
        QFile f(dir_.file(QStringLiteral("replies.json.tmp")));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(replies_).toJson());
        f.close();
        QFile::remove(dir_.file(QStringLiteral("replies.json")));
        QFile::rename(f.fileName(), dir_.file(QStringLiteral("replies.json")));
    }

    TempFolder dir_;
    QJsonObject replies_;
};

class FtpTestServer : public ServerProcess {
public:
    FtpTestServer(const QString &user, const QString &password) {
        // The home folder is created before the script starts serving it.
        QDir(dir_.path()).mkpath(QStringLiteral("home"));
        start({QStringLiteral("ftp"), dir_.file("home"), user, password, dir_.file("commands.log")});
    }
    QString home() const { return dir_.file(QStringLiteral("home")); }
    QUrl url() const { return QUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(port())); }
    QStringList commands() const {
        QStringList list;
        for (const QByteArray &line : dir_.read(QStringLiteral("commands.log")).split('\n'))
            if (!line.isEmpty())
                list << QString::fromUtf8(line);
        return list;
    }

private:
    TempFolder dir_;
};

}  // namespace ru4::test
