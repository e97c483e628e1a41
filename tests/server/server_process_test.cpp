// The ru4-library program as its users run it: the command line, the log, several server
// processes sharing one library, and moving a library from SQLite to PostgreSQL.
#include "documents/compressed_document.h"
#include "server/http_connection.h"
#include "server/library_server_process.h"
#include "server/library_store.h"
#include "server/pg_cluster.h"
#include "support/temp_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace ru4;
using ru4::test::HttpConnection;
using ru4::test::LibraryServerProcess;
using ru4::test::runLibrary;

namespace {

// Every upload in this file writes these compressed bytes, and every download is compared with
// them, so a served work can be checked byte for byte.
const QByteArray kDocument = CompressStream("{\\rtf1\\ansi Robot\\par}");

// Field 0 is the reply's status word and field 1 is the first value after it. An index past the
// end yields an empty array, because QList::value returns a default there. For example,
// "nacteno;knihyxo;ABC" gives field 1 = "ABC".
QByteArray field(const QByteArray &reply, int n) {
    const QList<QByteArray> fields = reply.split(';');
    // "a;knihyxo;b" splits into a, knihyxo, b: field n is at 2n.
    return fields.value(2 * n);
}

// A writer, a style and a work uploaded into the server's upload folder and taken in.
QString addWork(HttpConnection &http, const QString &uploadDir, const QByteArray &name) {
    // On a fresh library these become writer 1 and style 1, which the work below names. On a
    // library that already has them, the service answers jmenoexistuje and ids 1 still hold.
    http.post("/knihyspisovatel2.php", "jmeno=Karel%20%C8apek");
    http.post("/knihystyl2.php", "jmeno=drama");
    // Field 1 of the reply is the new work's identifier, which also names the file that must
    // appear in the upload folder.
    const QByteArray reply = http.post("/knihy2.php", "jmeno=" + name + "&spisovatel=1&styl=1").body;
    const QString id = QString::fromLatin1(field(reply, 1));
    // The work's file is dropped into the upload folder as ID.ru4 instead of being sent over HTTP;
    // the server takes it in from there.
    QFile f(QDir(uploadDir).filePath(id + ".ru4"));
    f.open(QIODevice::WriteOnly);
    f.write(kDocument);
    f.close();
    // Polls the listing every 100 ms for up to 15 s until the identifier appears. cena is a price
    // ceiling, so 1000000 lists the work whatever its price. On timeout the id is still returned,
    // and the caller's later checks fail instead.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && !http.post("/knihy.php", "cena=1000000").body.contains(id.toLatin1()))
        QThread::msleep(100);
    return id;
}

// Returns the path of a settings file that sets settleSeconds, loginsPerMinute and
// registrationsPerHour to 0; the tests pass it with --config.
QString settleQuickly(const test::TempFolder &dir) {
    return dir.write("fast.ini", "[limits]\nsettleSeconds=0\nloginsPerMinute=0\nregistrationsPerHour=0\n");
}

}  // namespace

// --help must exit 0 and name every command and option. Each mistaken command line must exit 1
// with a message naming its mistake.
TEST(LibraryProgram, HelpAndMistakenCommandLines) {
    const test::ToolRun help = runLibrary({"--help"});
    EXPECT_EQ(help.code, 0);
    // Each fragment must appear verbatim; the streamed text names the one that is missing.
    for (const char *part : {"serve", "credit CODE +N|-N", "works price ID N", "works remove ID", "export FILE", "import FILE",
                             "--data DIR", "--listen ADDR:PORT", "--database URL"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(part))) << part;
    test::TempFolder dir;
    // The cases cover an unknown command, an unknown option, an option without its value, a
    // --listen without a port, a database URL of another scheme, a credit amount without a sign,
    // and a --config file that does not exist.
    const struct {
        QStringList args;
        const char *error;
    } cases[] = {
        {{"frobnicate", "--data", dir.path()}, "Unknown command"},
        {{"serve", "--bogus"}, "Unknown option"},
        {{"serve", "--data"}, "needs a value"},
        {{"serve", "--data", dir.path(), "--listen", "localhost"}, "not an address and port"},
        {{"works", "--data", dir.path(), "--database", "mysql://x/y"}, "postgresql://"},
        {{"credit", "ABC", "5", "--data", dir.path()}, "Usage"},
        {{"works", "--config", dir.file("none.ini")}, "does not exist"},
    };
    // Every case needs exit code 1 exactly, not just any non-zero code, plus its fragment in
    // stderr.
    for (const auto &c : cases) {
        const test::ToolRun run = runLibrary(c.args);
        EXPECT_EQ(run.code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << run.err.toStdString();
    }
}

// The command-line tools open the same data folder while the server runs, and the server's replies
// must reflect what they change.
TEST(LibraryProgram, CommandsManageCreditPricesAndWorksOfARunningLibrary) {
    test::TempFolder dir;
    // port() is 0 when the child process failed to start, and startProblem() then says why.
    LibraryServerProcess server(dir.file("data"), {"--config", settleQuickly(dir)});
    ASSERT_GT(server.port(), 0) << server.startProblem().toStdString();
    HttpConnection http(server.port());
    // Field 1 of the registration reply is the 16-character login code.
    const QString code = QString::fromLatin1(field(http.post("/knihyreg.php", "id=0").body, 1));
    ASSERT_EQ(code.size(), 16);
    const QStringList data{"--data", dir.file("data")};

    // credit prints the new balance: 0 + 25 prints 25.
    const test::ToolRun added = runLibrary(QStringList{"credit", code, "+25"} + data);
    EXPECT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out.trimmed(), "25");
    // 25 - 30 would go below zero, so the tool refuses and the balance stays 25, as the login
    // below shows.
    const test::ToolRun below = runLibrary(QStringList{"credit", code, "-30"} + data);
    EXPECT_EQ(below.code, 1);
    EXPECT_TRUE(below.err.contains("below 0")) << below.err.toStdString();
    EXPECT_EQ(runLibrary(QStringList{"credit", "NOPE", "+1"} + data).code, 1);
    EXPECT_EQ(http.post("/knihylogin.php", "jmeno=" + code.toLatin1()).body, "nacteno;knihyxo;25");

    // A work added this way starts at price 0 with state ready, as the works listing shows.
    const QString id = addWork(http, dir.file("data/upload"), "R.U.R.");
    const test::ToolRun list = runLibrary(QStringList{"works"} + data);
    EXPECT_EQ(list.code, 0);
    // One tab-separated line per work: id, price, state, name, writer, style.
    EXPECT_EQ(list.out.trimmed(), id + QStringLiteral("\t0\tready\tR.U.R.\tKarel Čapek\tdrama"));
    // With price 12 and ceiling 99 the work is listed, and its last field is the new price.
    EXPECT_EQ(runLibrary(QStringList{"works", "price", id, "12"} + data).code, 0);
    EXPECT_TRUE(http.post("/knihy.php", "cena=99").body.endsWith(";knihyxo;12"));
    // A negative price and an unknown id are both refused with exit 1.
    EXPECT_EQ(runLibrary(QStringList{"works", "price", id, "-1"} + data).code, 1);
    EXPECT_EQ(runLibrary(QStringList{"works", "price", "nothing", "1"} + data).code, 1);

    // The server charges the stored price, not the client's cena=0: 25 - 12 = 13.
    EXPECT_EQ(http.post("/knihyupdate.php", "id=" + id.toLatin1() + "&cena=0&jmeno=" + code.toLatin1()).body, "nacteno;knihyxo;13");
    // This works only because this connection's address has just paid for the work.
    const HttpConnection::Response work = http.get("/knihy/" + id.toLatin1() + ".ru4");
    EXPECT_EQ(work.status, 200);
    EXPECT_EQ(work.body, kDocument);

    // Removing a work drops it from the listing (count 0), turns its URL into a 404 and deletes
    // its file under data/works.
    EXPECT_EQ(runLibrary(QStringList{"works", "remove", id} + data).code, 0);
    EXPECT_EQ(http.post("/knihy.php", "cena=99").body, "nacteno;knihyxo;0");
    EXPECT_EQ(http.get("/knihy/" + id.toLatin1() + ".ru4").status, 404);
    EXPECT_FALSE(QFile::exists(dir.file("data/works/" + id + ".ru4")));

    // A request body far beyond any form ends its connection unanswered; the server goes on.
    {
        // 8 << 20 is 8 MiB of 'A'. Status 0 means no response was read. A separate connection
        // keeps http usable afterwards.
        HttpConnection flood(server.port());
        EXPECT_EQ(flood.post("/knihylogin.php", "jmeno=" + QByteArray(8 << 20, 'A')).status, 0);
    }
    // A balance still at 13 shows the server kept running with its state unchanged.
    EXPECT_EQ(http.post("/knihylogin.php", "jmeno=" + code.toLatin1()).body, "nacteno;knihyxo;13");

    // One line per request, without the login code; SIGTERM ends the server cleanly.
    EXPECT_EQ(http.get("/health").body, "ok\n");
    EXPECT_TRUE(server.stop());
    const QString log = server.log();
    // Each request line holds the client address, method, path, status and duration in
    // milliseconds.
    EXPECT_TRUE(log.contains(QRegularExpression("127\\.0\\.0\\.1 POST /knihylogin\\.php 200 [0-9.]+ ms"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("GET /knihy/" + id + "\\.ru4 404 ")));
    EXPECT_TRUE(log.contains("accepted as work " + id));
    // The login code went out in several request bodies, yet it must never reach the log.
    EXPECT_FALSE(log.contains(code)) << log.toStdString();
}

namespace {

// Two server processes on one library; 50 threads download one work at once, half through
// each server, for a user whose credit pays for 10.
void fiftyDownloadsThroughTwoServers(const QString &dataDir, const QStringList &extra, const QString &database,
                                     const QString &config) {
    // Both servers share one data folder and one settings file. extra carries --database for the
    // PostgreSQL run and is passed to the tools too, so they change the same store.
    LibraryServerProcess first(dataDir, extra + QStringList{"--config", config});
    ASSERT_GT(first.port(), 0) << first.startProblem().toStdString();
    LibraryServerProcess second(dataDir, extra + QStringList{"--config", config});
    ASSERT_GT(second.port(), 0) << second.startProblem().toStdString();
    HttpConnection http(first.port());
    const QString code = QString::fromLatin1(field(http.post("/knihyreg.php", "id=0").body, 1));
    const QString id = addWork(http, dataDir + "/upload", "Jedna");
    // Price 3 and credit 30 pay for exactly 30 / 3 = 10 downloads, so at most 10 of the 50
    // attempts may succeed.
    ASSERT_EQ(runLibrary(QStringList{"works", "price", id, "3"} + QStringList{"--data", dataDir} + extra).code, 0);
    ASSERT_EQ(runLibrary(QStringList{"credit", code, "+30"} + QStringList{"--data", dataDir} + extra).out.trimmed(), "30");

    // Every thread increments one of these, so they are atomic. other counts replies that are
    // neither success nor refusal, including an empty one from a dropped connection.
    std::atomic<int> paid{0}, refused{0}, other{0};
    // The threads spin on go so that all 50 requests leave close together and the two servers race
    // over the same credit.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const QByteArray body = "id=" + id.toLatin1() + "&cena=0&jmeno=" + code.toLatin1();
    for (int i = 0; i < 50; ++i) {
        // Odd i goes to first and even i to second, 25 each. The port is captured by value because
        // i keeps changing.
        threads.emplace_back([&, port = i % 2 ? first.port() : second.port()] {
            HttpConnection own(port);
            own.get("/health");  // connected before the start
            while (!go)
                std::this_thread::yield();
            // Every thread sends the same body. Its cena=0 plays no part, because the stored price
            // is charged.
            const QByteArray reply = own.post("/knihyupdate.php", body).body;
            (reply.startsWith("nacteno;") ? paid : reply.startsWith("nedostatecnykredit;") ? refused : other)++;
        });
    }
    go = true;
    for (std::thread &t : threads)
        t.join();
    // Exactly 10 successes and 40 refusals means no credit was spent twice across the two
    // processes.
    EXPECT_EQ(paid, 10);
    EXPECT_EQ(refused, 40);
    EXPECT_EQ(other, 0);
    // The store is opened directly, with an empty database string for SQLite and the cluster URL
    // for PostgreSQL. A count of 10 and credit 0 confirm it agrees with the replies.
    server::LibraryStore store(database, dataDir + "/library.sqlite");
    EXPECT_EQ(store.downloadCount(id), 10);
    EXPECT_EQ(store.credit(code), 0);
}

}  // namespace

TEST(LibraryProgram, FiftyConcurrentDownloadsThroughTwoServersRecordTenOnSqlite) {
    test::TempFolder dir;
    fiftyDownloadsThroughTwoServers(dir.file("data"), {}, QString(), settleQuickly(dir));
}

TEST(LibraryProgram, FiftyConcurrentDownloadsThroughTwoServersRecordTenOnPostgres) {
    test::PostgresCluster cluster;
    RU4_REQUIRE_POSTGRES(cluster);
    test::TempFolder dir;
    fiftyDownloadsThroughTwoServers(dir.file("data"), {"--database", cluster.url()}, cluster.url(), settleQuickly(dir));
}

// Builds a library on SQLite, exports it, imports it into PostgreSQL, and checks that a server on
// the new library answers as the old one did.
TEST(LibraryProgram, ALibraryMovesFromSqliteToPostgresWithExportAndImport) {
    test::PostgresCluster cluster;
    RU4_REQUIRE_POSTGRES(cluster);
    test::TempFolder dir;
    const QString config = settleQuickly(dir);
    QString code, id;
    QByteArray listing;
    {
        // The enclosing scope destroys this server before the export runs.
        LibraryServerProcess sqlite(dir.file("old"), {"--config", config});
        ASSERT_GT(sqlite.port(), 0) << sqlite.startProblem().toStdString();
        HttpConnection http(sqlite.port());
        code = QString::fromLatin1(field(http.post("/knihyreg.php", "id=0").body, 1));
        id = addWork(http, dir.file("old/upload"), "Babi%E8ka");
        ASSERT_EQ(runLibrary({"works", "price", id, "4", "--data", dir.file("old")}).code, 0);
        ASSERT_EQ(runLibrary({"credit", code, "+10", "--data", dir.file("old")}).code, 0);
        // This listing is kept so it can be compared byte for byte with the PostgreSQL server's.
        listing = http.post("/knihy.php", "cena=99").body;
    }
    const test::ToolRun exported = runLibrary({"export", dir.file("library.ru4lib"), "--data", dir.file("old")});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    // The export reports its counts of works, work files and login codes, one of each here.
    EXPECT_TRUE(exported.out.contains("1 works (1 files), 1 login codes")) << exported.out.toStdString();

    const QStringList postgres{"--data", dir.file("new"), "--database", cluster.url()};
    const test::ToolRun imported = runLibrary(QStringList{"import", dir.file("library.ru4lib")} + postgres);
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    // A second import into the now filled database is refused with "not empty", and its error must
    // not show the password taken from the URL.
    const test::ToolRun again = runLibrary(QStringList{"import", dir.file("library.ru4lib")} + postgres);
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("not empty")) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains(cluster.password()));

    // mid(2) drops "--data" and its folder, which the server process takes separately, and keeps
    // --database with its URL.
    LibraryServerProcess pg(dir.file("new"), QStringList{"--config", config} + postgres.mid(2));
    ASSERT_GT(pg.port(), 0) << pg.startProblem().toStdString();
    HttpConnection http(pg.port());
    EXPECT_EQ(http.post("/knihy.php", "cena=99").body, listing);
    // The credit of 10 survived the move; one download at the stored price 4 leaves 6.
    EXPECT_EQ(http.post("/knihylogin.php", "jmeno=" + code.toLatin1()).body, "nacteno;knihyxo;10");
    EXPECT_EQ(http.post("/knihyupdate.php", "id=" + id.toLatin1() + "&cena=4&jmeno=" + code.toLatin1()).body, "nacteno;knihyxo;6");
    const HttpConnection::Response work = http.get("/knihy/" + id.toLatin1() + ".ru4");
    EXPECT_EQ(work.status, 200);
    EXPECT_EQ(work.body, kDocument);
    EXPECT_TRUE(pg.stop());
    EXPECT_FALSE(pg.log().contains(cluster.password()));
    EXPECT_FALSE(pg.log().contains(code));
}

TEST(LibraryProgram, TheSettingsFileIsReadAndItsMistakesNamed) {
    test::TempFolder dir;
    const struct {
        QByteArray ini;
        const char *error;
    } mistakes[] = {
        {"[limits]\nuploadBytes=lots\n", "\"uploadBytes\" must be a whole number"},
        {"[limits]\nloginsPerMinute=-1\n", "\"loginsPerMinute\" must be a whole number of at least 0"},
        {"[server]\nlisten=somewhere\n", "not an address and port"},
        {"[server]\nproxies=10.0.0.1,balancer\n", "\"proxies\" holds \"balancer\""},
        {"[server]\ndatabase=postgresql://u@h/db?options=-csearch_path%3Devil\n", "\"options\" is not supported"},
    };
    for (const auto &m : mistakes) {
        // Each pass overwrites the same bad.ini.
        const QString ini = dir.write("bad.ini", m.ini);
        const test::ToolRun run = runLibrary({"works", "--data", dir.file("data"), "--config", ini});
        EXPECT_EQ(run.code, 1) << m.ini.constData();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(m.error))) << run.err.toStdString();
    }

    // A trusted proxy's X-Forwarded-For names the client; anyone else's is ignored. The update
    // check's files come from the folder the settings name.
    QDir().mkpath(dir.file("updates"));
    dir.write("updates/riraror.txt", "RU4 0.874");
    const QString ini = dir.write("good.ini", "[server]\nproxies=127.0.0.1\nupdates=" + dir.file("updates").toUtf8() +
                                                  "\n[limits]\nregistrationsPerHour=1\n");
    LibraryServerProcess server(dir.file("data"), {"--config", ini});
    ASSERT_GT(server.port(), 0) << server.startProblem().toStdString();
    HttpConnection http(server.port());
    http.extraHeaders = "X-Forwarded-For: 10.9.8.7, 192.0.2.44\r\n";
    EXPECT_EQ(http.post("/knihyreg.php", "id=0").status, 200);
    EXPECT_EQ(http.post("/knihyreg.php", "id=0").status, 429);  // the limit counts 192.0.2.44
    http.extraHeaders = "X-Forwarded-For: 192.0.2.45\r\n";
    // Another forwarded address has its own count, so its first registration succeeds.
    EXPECT_EQ(http.post("/knihyreg.php", "id=0").status, 200);
    // The update file is served on POST as well as GET.
    const HttpConnection::Response version = http.post("/programy/riraror.txt", {});
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body, "RU4 0.874");
    // An encoded ../ must not reach the settings file lying next to the updates folder.
    EXPECT_EQ(http.get("/programy/..%2Fgood.ini").status, 404);
    EXPECT_TRUE(server.stop());
    const QString log = server.log();
    // The log names the client taken from the header, not the proxy.
    EXPECT_TRUE(log.contains("192.0.2.44 POST /knihyreg.php 429")) << log.toStdString();
    EXPECT_TRUE(log.contains("192.0.2.45 POST /knihyreg.php 200"));
    EXPECT_TRUE(log.contains("192.0.2.45 POST /programy/riraror.txt 200"));
}

TEST(LibraryProgram, AServerOutlivesARestartOfItsPostgresDatabase) {
    test::PostgresCluster cluster;
    RU4_REQUIRE_POSTGRES(cluster);
    test::TempFolder dir;
    LibraryServerProcess server(dir.file("data"), {"--database", cluster.url()});
    ASSERT_GT(server.port(), 0) << server.startProblem().toStdString();
    HttpConnection http(server.port());
    const QByteArray code = field(http.post("/knihyreg.php", "id=0").body, 1);
    ASSERT_EQ(code.size(), 16);
    // restart() returns false on failure, and problem() then says why.
    ASSERT_TRUE(cluster.restart()) << cluster.problem().toStdString();
    // An upload arrives while the server's connection is gone: the look at it fails, is logged
    // and made again later.
    QFile upload(dir.file("data/upload/abcd1234.ru4"));
    // The upload is only expected to leave the folder within 10 s while the database is down.
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write(kDocument);
    upload.close();
    QDeadlineTimer gone(10000);
    while (upload.exists() && !gone.hasExpired())
        QThread::msleep(100);
    EXPECT_FALSE(upload.exists());
    EXPECT_TRUE(server.log().contains("uploads not looked at")) << server.log().toStdString();
    // The first request finds the connection gone and makes a new one; none brings the server down.
    int healthy = 0;
    // Stops at the first 200, so healthy ends at 1 if any of the three checks succeeds.
    for (int i = 0; i < 3 && healthy == 0; ++i)
        healthy = http.get("/health").status == 200;
    EXPECT_EQ(healthy, 1) << server.log().toStdString();
    // The code registered before the restart still logs in with credit 0.
    EXPECT_EQ(http.post("/knihylogin.php", "jmeno=" + code).body, "nacteno;knihyxo;0");
    EXPECT_TRUE(server.stop());
    EXPECT_FALSE(server.log().contains(cluster.password()));
}

// A broken archive must fail its import without leaving works rows or files behind. The whole
// archive then imports both works.
TEST(LibraryProgram, AnArchiveThatIsNotWholeLeavesTheNewLibraryEmpty) {
    test::TempFolder dir;
    {
        LibraryServerProcess server(dir.file("old"), {"--config", settleQuickly(dir)});
        ASSERT_GT(server.port(), 0) << server.startProblem().toStdString();
        HttpConnection http(server.port());
        addWork(http, dir.file("old/upload"), "Jedna");
        addWork(http, dir.file("old/upload"), "Dva");
    }
    ASSERT_EQ(runLibrary({"export", dir.file("whole.ru4lib"), "--data", dir.file("old")}).code, 0);
    // The whole archive's bytes are the source for the cut copies below.
    const QByteArray whole = dir.read("whole.ru4lib");
    const struct {
        const char *what;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"cut in the last work", whole.left(whole.size() - 10), "not whole"},
        {"cut in the rows", whole.left(60), "not whole"},
        {"another file", "PK\x03\x04 something else", "not a library archive"},
    };
    for (const auto &c : cases) {
        const QString path = dir.write("broken.ru4lib", c.bytes);
        const test::ToolRun run = runLibrary({"import", path, "--data", dir.file("new")});
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << c.what << ": " << run.err.toStdString();
        // After each failure the new library's listing and works folder must both be empty, so the
        // next case also starts from nothing.
        EXPECT_TRUE(runLibrary({"works", "--data", dir.file("new")}).out.isEmpty()) << c.what;
        EXPECT_TRUE(QDir(dir.file("new/works")).entryList(QDir::Files).isEmpty()) << c.what;
    }
    const test::ToolRun good = runLibrary({"import", dir.file("whole.ru4lib"), "--data", dir.file("new")});
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    // Two works give two listing lines and two files.
    EXPECT_EQ(runLibrary({"works", "--data", dir.file("new")}).out.count('\n'), 2);
    EXPECT_EQ(QDir(dir.file("new/works")).entryList(QDir::Files).size(), 2);
}
