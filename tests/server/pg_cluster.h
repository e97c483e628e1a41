/*
 * Runs a private PostgreSQL server for one test. The constructor checks for the binaries, then
 * start() makes a random password, picks a port, runs initdb and pg_ctl, and creates the library
 * database. Every tool goes through run(), which passes the password in PGPASSWORD, switches to
 * the postgres account under root, and keeps the tool's output in problem_ on failure. running()
 * needs both the started server and the created database, and url() and createDatabase() rely on
 * that state.
 */
#pragma once
// A PostgreSQL cluster of the test's own: initdb into a temporary folder, started with pg_ctl on
// a free loopback port (scram-sha-256 with a random password), stopped and removed with the
// object. PostgreSQL refuses to run as root, so under root the cluster belongs to the
// "postgres" account. running() is false when the binaries are missing (problem() says so,
// and the caller skips); a cluster that fails to start is a failure with its log.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <pwd.h>
#include <unistd.h>

namespace ru4::test {

// Fixed location of the version 15 programs; a missing initdb here counts as PostgreSQL not
// installed.
inline constexpr char kPostgresBin[] = "/usr/lib/postgresql/15/bin";

class PostgresCluster {
public:
    PostgresCluster() {
        // Sets missing_ and starts nothing, so the caller can skip rather than fail.
        if (!QFileInfo(QStringLiteral("%1/initdb").arg(QLatin1String(kPostgresBin))).isExecutable()) {
            problem_ = QStringLiteral("PostgreSQL 15 is not installed (no %1/initdb): install the package postgresql")
                           .arg(QLatin1String(kPostgresBin));
            missing_ = true;
            return;
        }
        start();
    }
    ~PostgresCluster() {
        // Immediate mode ends the server without a clean shutdown, which is enough for a cluster
        // whose folder is removed with the object.
        if (running_)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                           QStringLiteral("-w"), QStringLiteral("stop")});
    }
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    bool running() const { return running_ && ready_; }
    bool missing() const { return missing_; }
    const QString &problem() const { return problem_; }
    int port() const { return port_; }
    const QString &password() const { return password_; }
    // Logs in as the library role created by initdb; the password holds only base-36 digits and
    // letters, so it needs no escaping in the URL.
    QString url(const QString &database = QStringLiteral("library")) const {
        return QStringLiteral("postgresql://library:%1@127.0.0.1:%2/%3").arg(password_).arg(port_).arg(database);
    }
    // Stops the cluster (closing every connection) and starts it again on the same port.
    bool restart() {
        // Fast mode disconnects clients and shuts down cleanly before starting again with the
        // options it was started with, port included.
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                                              QStringLiteral("-w"), QStringLiteral("restart")});
    }
    // Runs as the library role over TCP; the password reaches createdb through PGPASSWORD, set in
    // run().
    bool createDatabase(const QString &name) {
        return run(QStringLiteral("createdb"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(port_), QStringLiteral("-U"), QStringLiteral("library"), name});
    }

private:
    QString data() const { return dir_.path() + QStringLiteral("/data"); }

    bool run(const QString &tool, const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), password_);
        p.setProcessEnvironment(env);
        // Merging standard error into standard output lets one readAll() give the whole message
        // for problem_.
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QStringLiteral("%1/%2").arg(QLatin1String(kPostgresBin), tool);
        // Under root each tool runs as postgres, the account that owns the cluster's folder.
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        // Waits up to two minutes; a timeout, a crash and a nonzero exit all count as failure.
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            problem_ = QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(p.readAll()));
        return ok;
    }

    void start() {
        // A random 64-bit number written in base 36, at most 13 characters.
        password_ = QString::number(QRandomGenerator::system()->generate64(), 36);
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw) {
                problem_ = QStringLiteral("running as root and there is no \"postgres\" account to run PostgreSQL as");
                return;
            }
            // The folder must belong to postgres so that initdb, run as that account, can create
            // the data inside it.
            if (::chown(QFile::encodeName(dir_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                problem_ = QStringLiteral("the cluster's folder cannot be given to \"postgres\"");
                return;
            }
        }
        // initdb reads the superuser's password from this file through --pwfile.
        QFile pw(dir_.path() + QStringLiteral("/password"));
        pw.open(QIODevice::WriteOnly);
        pw.write(password_.toLatin1() + '\n');
        pw.close();
        if (::geteuid() == 0) {
            const passwd *account = ::getpwnam("postgres");
            // postgres must be able to read the password file, so it gets its ownership too.
            [[maybe_unused]] int rc = ::chown(QFile::encodeName(pw.fileName()).constData(), account->pw_uid, account->pw_gid);
        }
        // Listening on port 0 makes the system pick a free loopback port, which is then released
        // for the server to bind.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        // Creates the cluster with library as superuser, password login by scram-sha-256, UTF8 and
        // the C locale; --no-sync skips flushing its files to disk.
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("library"),
                                            QStringLiteral("--pwfile=") + pw.fileName(), QStringLiteral("-A"),
                                            QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                            QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return;
        // -k puts the Unix socket in the temporary folder; fsync, synchronous commit and full page
        // writes are off for speed, and 200 connections allow many parallel clients.
        const QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off -c max_connections=200")
                                    .arg(port_)
                                    .arg(dir_.path());
        // -w waits until the server accepts connections; on failure the server's own log is
        // appended to the pg_ctl output in problem_.
        if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-l"), dir_.path() + QStringLiteral("/log"),
                                            QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")})) {
            QFile log(dir_.path() + QStringLiteral("/log"));
            if (log.open(QIODevice::ReadOnly))
                problem_ += QString::fromLocal8Bit(log.readAll());
            return;
        }
        // Set before the database is created, so the destructor stops the server even when that
        // step fails.
        running_ = true;
        // ready_ is true only once the library database exists.
        ready_ = createDatabase(QStringLiteral("library"));
    }

    QTemporaryDir dir_;
    QString password_;
    QString problem_;
    int port_ = 0;
    bool running_ = false;
    bool ready_ = false;
    bool missing_ = false;
};

}  // namespace ru4::test

// Skips the test when PostgreSQL is not installed and fails it when the cluster does not start.
#define RU4_REQUIRE_POSTGRES(cluster)                                   \
    do {                                                                \
        if ((cluster).missing())                                        \
            GTEST_SKIP() << (cluster).problem().toStdString();          \
        ASSERT_TRUE((cluster).running()) << (cluster).problem().toStdString(); \
    } while (false)
