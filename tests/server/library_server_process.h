#pragma once
// The real ru4-library program, run by a test: "serve" on a free loopback port with its data in
// a folder the test gives, stopped with SIGTERM when the object goes. Its log (standard
// error) is kept for the test to read. runLibrary runs one of its other commands.

#include "support/run_tool.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>

namespace ru4::test {

inline ToolRun runLibrary(const QStringList &args) {
    return runTool(QStringLiteral(RU4_LIBRARY_PATH), args, QStringLiteral("/"));
}

class LibraryServerProcess {
public:
    // serve --data DATA --listen 127.0.0.1:0, plus extra options (--database, --config).
    LibraryServerProcess(const QString &dataDir, const QStringList &extra = {}) {
        // The log goes to a file: a pipe nobody reads while the test waits would fill and stop
        // the server.
        process_.setStandardErrorFile(logDir_.filePath(QStringLiteral("server.log")));
        process_.start(QStringLiteral(RU4_LIBRARY_PATH),
                       QStringList{QStringLiteral("serve"), QStringLiteral("--data"), dataDir, QStringLiteral("--listen"),
                                   QStringLiteral("127.0.0.1:0")} +
                           extra);
        if (!process_.waitForStarted(10000))
            return;
        const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray seen;
        while (port_ == 0 && process_.state() == QProcess::Running) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(30000))
                break;
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine();
                seen += line;
                const auto m = listening.match(QString::fromUtf8(line));
                if (m.hasMatch())
                    port_ = m.captured(1).toInt();
            }
        }
        if (port_ == 0)
            startProblem_ = QString::fromUtf8(seen) + log();
    }
    ~LibraryServerProcess() { stop(); }

    int port() const { return port_; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }
    const QString &startProblem() const { return startProblem_; }

    // Ends the server as systemd would; true when it stopped by itself with exit code 0.
    bool stop() {
        if (process_.state() == QProcess::NotRunning)
            return stoppedCleanly_;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
            return stoppedCleanly_ = false;
        }
        return stoppedCleanly_ = process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString log() const {
        QFile file(logDir_.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir logDir_;
    QProcess process_;
    int port_ = 0;
    QString startProblem_;
    bool stoppedCleanly_ = false;
};

}  // namespace ru4::test
