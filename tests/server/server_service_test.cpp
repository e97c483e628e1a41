// The library's web service in process (SQLite, a clock of the test's own): the exact replies
// the library window reads, and the rules the protocol leaves to the server.
#include "documents/compressed_document.h"
#include "server/library_service.h"
#include "server/library_store.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::server;

namespace {

// Runs LibraryService on an SQLite store in a temporary folder. The clock is read from nowMs, so
// moving that field moves the service's time.
struct ServiceFixture {
    test::TempFolder dir;
    ServerSettings settings;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<LibraryService> service;
    // Milliseconds. Tests advance this to pass rate-limit windows and the paid-download window.
    qint64 nowMs = 1'800'000'000'000;

    // adjust runs after the default folders are set and before the store and service are built, so
    // a test's limits take effect.
    explicit ServiceFixture(std::function<void(ServerSettings &)> adjust = {}) {
        settings.dataDir = dir.path();
        settings.uploadDir = dir.file("upload");
        settings.updatesDir = dir.file("programy");
        QDir(dir.path()).mkpath("works");
        QDir(dir.path()).mkpath("programy");
        if (adjust)
            adjust(settings);
        // An empty database string selects the SQLite file named by the settings.
        store = std::make_unique<LibraryStore>(QString(), settings.sqliteFile());
        // The lambda captures this, so the service reads nowMs live. It is valid because the
        // fixture owns the service.
        service = std::make_unique<LibraryService>(*store, settings, [this] { return nowMs; });
    }
    ServiceReply post(const char *path, const QByteArray &body, const char *address = "10.0.0.1") {
        return service->handle({"POST", QString::fromLatin1(path), body, QString::fromLatin1(address)});
    }
    ServiceReply get(const QString &path, const char *address = "10.0.0.1") {
        return service->handle({"GET", path, {}, QString::fromLatin1(address)});
    }
    // Němcová, román and Babička (price 50) in the store, its file in the works folder.
    QString seed(qint64 price = 50) {
        store->addWriter(QStringLiteral("Božena Němcová"));
        store->addStyle(QStringLiteral("román"));
        QString id;
        store->issueWork(QStringLiteral("Babička"), 1, 1, price, nowMs / 1000, id);
        store->acceptWork(id);
        dir.write("works/" + id + ".ru4", CompressStream("{\\rtf1 Babi\\'e8ka\\par}"));
        return id;
    }
};

}  // namespace

TEST(ServerForms, FieldsArePercentDecodedIntoTheirBytes) {
    // %XX escapes become raw bytes and '+' becomes a space. With a repeated name, value() gives
    // the first one. Broken escapes stay literal, and a name without '=' is still present.
    const auto f = parseForm("jmeno=Karel%20%C8apek&cena=50&x=a+b&empty=&jmeno=second&bad=%G1%4&noeq");
    EXPECT_EQ(f.value("jmeno"), "Karel \xc8" "apek");
    EXPECT_EQ(f.value("cena"), "50");
    EXPECT_EQ(f.value("x"), "a b");
    EXPECT_EQ(f.value("empty"), "");
    EXPECT_EQ(f.value("bad"), "%G1%4");
    EXPECT_TRUE(f.contains("noeq"));
    EXPECT_TRUE(parseForm("").isEmpty());
}

// Each case sends one request and needs status 200 with exactly this body. Names come back as the
// stored bytes.
TEST(ServerReplies, EachEndpointAnswersInTheLayoutTheWindowReads) {
    ServiceFixture f;
    const QString id = f.seed();
    const QString code = f.store->registerUser(70, 0);
    const QByteArray idBytes = id.toLatin1();
    const struct {
        const char *path;
        QByteArray body;
        QByteArray reply;
    } cases[] = {
        {"/knihylogin.php", "jmeno=" + code.toLatin1(), "nacteno;knihyxo;70"},
        {"/knihylogin.php", "jmeno=" + code.toLower().toLatin1(), "nacteno;knihyxo;70"},
        {"/knihylogin.php", "jmeno=vzor", "neznamykod"},
        {"/knihy.php", "cena=99",
         "nacteno;knihyxo;1;knihyxo;" + idBytes + ";knihyxo;Babi\xe8ka;knihyxo;Bo\x9e" "ena N\xecmcov\xe1;knihyxo;rom\xe1n;knihyxo;50"},
        {"/knihy.php", "cena=50", "nacteno;knihyxo;1;knihyxo;" + idBytes + ";knihyxo;Babi\xe8ka;knihyxo;Bo\x9e" "ena N\xecmcov\xe1;knihyxo;rom\xe1n;knihyxo;50"},
        {"/knihy.php", "cena=49", "nacteno;knihyxo;0"},
        {"/knihy.php", "cena=abc", "chyba"},
        {"/knihy.php", "", "chyba"},
        {"/knihyspisovatel.php", "", "nacteno;knihyxo;1;knihyxo;1;knihyxo;Bo\x9e" "ena N\xecmcov\xe1"},
        {"/knihystyl.php", "", "nacteno;knihyxo;1;knihyxo;1;knihyxo;rom\xe1n"},
        {"/knihyspisovatel2.php", "jmeno=Karel%20%C8apek", "nacteno"},
        {"/knihyspisovatel2.php", "jmeno=Karel%20%C8apek", "jmenoexistuje"},
        {"/knihystyl2.php", "jmeno=drama", "nacteno"},
        {"/knihyspisovatel.php", "", "nacteno;knihyxo;2;knihyxo;1;knihyxo;2;knihyxo;Bo\x9e" "ena N\xecmcov\xe1;knihyxo;Karel \xc8" "apek"},
        {"/knihy2.php", "jmeno=R.U.R.&spisovatel=99&styl=1", "neznamyspisovatel"},
        {"/knihy2.php", "jmeno=R.U.R.&spisovatel=2&styl=x", "neznamystyl"},
    };
    for (const auto &c : cases) {
        const ServiceReply r = f.post(c.path, c.body);
        EXPECT_EQ(r.status, 200) << c.path;
        EXPECT_EQ(r.body, c.reply) << c.path << " " << c.body.constData();
    }
    // Registration and a new work answer with what the window keeps: a code, an identifier.
    const ServiceReply reg = f.post("/knihyreg.php", "id=0");
    ASSERT_TRUE(reg.body.startsWith("nacteno;knihyxo;"));
    // mid(16) skips the 16-byte "nacteno;knihyxo;" prefix, leaving the code.
    const QString newCode = QString::fromLatin1(reg.body.mid(16));
    EXPECT_EQ(newCode.size(), 16);
    EXPECT_EQ(f.store->credit(newCode), 0);
    const ServiceReply work = f.post("/knihy2.php", "jmeno=R.U.R.&spisovatel=2&styl=2");
    ASSERT_TRUE(work.body.startsWith("nacteno;knihyxo;"));
    const QString newId = QString::fromLatin1(work.body.mid(16));
    EXPECT_TRUE(LibraryStore::isWorkId(newId));
    // A new work is pending from the current time in seconds.
    EXPECT_TRUE(f.store->isPendingSince(newId, f.nowMs / 1000));
    EXPECT_EQ(f.post("/knihy.php", "cena=99").body.left(18), "nacteno;knihyxo;1;");  // not listed before its file
}

// Names are capped at 100 bytes for writers and styles and 200 for works; one byte more gives
// dlouhejmeno. Empty names, names of only spaces and names with control characters are refused, as
// is any name holding ";knihyxo" or "knihyxo;", which would break the reply layout.
TEST(ServerReplies, NamesTheColumnsOrTheReplyCannotHoldAreRefused) {
    ServiceFixture f;
    f.seed();
    const QByteArray a100(100, 'a'), a200(200, 'w');
    const struct {
        const char *path;
        QByteArray name;
        QByteArray reply;
    } cases[] = {
        {"/knihyspisovatel2.php", a100, "nacteno"},
        {"/knihyspisovatel2.php", a100 + "b", "dlouhejmeno"},
        {"/knihystyl2.php", a100, "nacteno"},
        {"/knihystyl2.php", a100 + "b", "dlouhejmeno"},
        {"/knihyspisovatel2.php", "", "neplatnejmeno"},
        {"/knihyspisovatel2.php", "+++", "neplatnejmeno"},
        {"/knihyspisovatel2.php", "a%01b", "neplatnejmeno"},
        {"/knihyspisovatel2.php", "a%0D%0Ab", "neplatnejmeno"},
        {"/knihystyl2.php", "x%3Bknihyxo%3By", "neplatnejmeno"},
        {"/knihystyl2.php", "x%3Bknihyxo", "neplatnejmeno"},
        {"/knihystyl2.php", "knihyxo%3By", "neplatnejmeno"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.post(c.path, "jmeno=" + c.name).body, c.reply) << c.path << " " << c.name.constData();
    EXPECT_TRUE(f.post("/knihy2.php", "jmeno=" + a200 + "&spisovatel=1&styl=1").body.startsWith("nacteno;knihyxo;"));
    EXPECT_EQ(f.post("/knihy2.php", "jmeno=" + a200 + "x&spisovatel=1&styl=1").body, "dlouhejmeno");
    EXPECT_EQ(f.post("/knihy2.php", "jmeno=&spisovatel=1&styl=1").body, "neplatnejmeno");
    // Refused names add nothing: the seeded writer plus the 100-byte one make 2.
    EXPECT_EQ(f.store->writers(100).size(), 2);
}

TEST(ServerRules, TheDownloadTakesTheStoredPriceNeverTheClientsOwn) {
    ServiceFixture f;
    const QString id = f.seed(50);
    const QString code = f.store->registerUser(70, 0);
    // The body offers cena=0, but the stored price 50 is charged: 70 - 50 = 20.
    const QByteArray body = "id=" + id.toLatin1() + "&cena=0&jmeno=" + code.toLatin1();
    EXPECT_EQ(f.post("/knihyupdate.php", body).body, "nacteno;knihyxo;20");
    // The second attempt is refused, and the reply still reports the balance of 20.
    EXPECT_EQ(f.post("/knihyupdate.php", body).body, "nedostatecnykredit;knihyxo;20");
    EXPECT_EQ(f.post("/knihyupdate.php", "id=" + id.toLatin1() + "&cena=50&jmeno=vzor").body, "neznamykod");
    // An id that decodes to a path is an unknown work, not a file lookup.
    EXPECT_EQ(f.post("/knihyupdate.php", "id=..%2Fx&cena=0&jmeno=" + code.toLatin1()).body, "neznamedilo");
    EXPECT_EQ(f.store->credit(code), 20);
    EXPECT_EQ(f.store->downloadCount(id), 1);
}

// A priced file is refused with 403 until some address pays. Only that address is then served, and
// 61 minutes later it is refused again. Free works are served to anyone.
TEST(ServerRules, APricedWorkIsServedOnlyToTheAddressThatPaidForItLately) {
    ServiceFixture f;
    const QString priced = f.seed(50);
    QString free;
    f.store->issueWork(QStringLiteral("Zdarma"), 1, 1, 0, f.nowMs / 1000, free);
    f.store->acceptWork(free);
    f.dir.write("works/" + free + ".ru4", CompressStream("{\\rtf1 free\\par}"));
    const QString code = f.store->registerUser(100, 0);
    const QString path = "/knihy/" + priced + ".ru4";

    EXPECT_EQ(f.get(path).status, 403);
    f.post("/knihyupdate.php", "id=" + priced.toLatin1() + "&cena=50&jmeno=" + code.toLatin1(), "10.0.0.1");
    const ServiceReply paid = f.get(path, "10.0.0.1");
    EXPECT_EQ(paid.status, 200);
    // The reply names the file to send instead of carrying its bytes.
    EXPECT_EQ(paid.file, QDir(f.dir.path()).filePath("works/" + priced + ".ru4"));
    EXPECT_EQ(f.get(path, "10.0.0.2").status, 403);
    f.nowMs += 61 * 60 * 1000;
    EXPECT_EQ(f.get(path, "10.0.0.1").status, 403);
    EXPECT_EQ(f.get("/knihy/" + free + ".ru4", "10.9.9.9").status, 200);

    // Traversal, an upper-case id, an unknown id, an empty name and nested paths all give 404.
    const char *missing[] = {"/knihy/../library.sqlite", "/knihy/ABC.ru4", "/knihy/nothing.ru4", "/knihy/", "/knihy/x/../y.ru4"};
    for (const char *p : missing)
        EXPECT_EQ(f.get(QString::fromLatin1(p)).status, 404) << p;
}

// Registrations are allowed 3 per hour per address, and code checks 4 per minute.
TEST(ServerRules, RegistrationAndLogInAreLimitedPerAddress) {
    ServiceFixture f([](ServerSettings &s) {
        s.registrationsPerHour = 3;
        s.loginsPerMinute = 4;
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.post("/knihyreg.php", "id=0").status, 200);
    EXPECT_EQ(f.post("/knihyreg.php", "id=0").status, 429);
    EXPECT_EQ(f.post("/knihyreg.php", "id=0", "10.0.0.2").status, 200);  // another address
    f.nowMs += 3600 * 1000;
    EXPECT_EQ(f.post("/knihyreg.php", "id=0").status, 200);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.post("/knihylogin.php", "jmeno=vzor").status, 200);
    // A download also checks a code, so three logins plus this make the four allowed, and both
    // kinds are refused next.
    EXPECT_EQ(f.post("/knihyupdate.php", "id=a&cena=1&jmeno=vzor").status, 200);  // checks a code too
    EXPECT_EQ(f.post("/knihylogin.php", "jmeno=vzor").status, 429);
    EXPECT_EQ(f.post("/knihyupdate.php", "id=a&cena=1&jmeno=vzor").status, 429);
    f.nowMs += 60 * 1000;
    EXPECT_EQ(f.post("/knihylogin.php", "jmeno=vzor").status, 200);
    // Lists are not limited.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(f.post("/knihy.php", "cena=1").status, 200);
}

TEST(ServerRules, AdditionsOfWritersStylesAndWorksAreLimitedPerAddress) {
    // The three additions per hour are shared by writers, styles and works. seed() goes to the
    // store directly and costs nothing.
    ServiceFixture f([](ServerSettings &s) { s.additionsPerHour = 3; });
    f.seed();
    EXPECT_EQ(f.post("/knihyspisovatel2.php", "jmeno=A").body, "nacteno");
    EXPECT_EQ(f.post("/knihystyl2.php", "jmeno=B").body, "nacteno");
    EXPECT_TRUE(f.post("/knihy2.php", "jmeno=C&spisovatel=1&styl=1").body.startsWith("nacteno;knihyxo;"));
    EXPECT_EQ(f.post("/knihyspisovatel2.php", "jmeno=D").status, 429);
    EXPECT_EQ(f.post("/knihy2.php", "jmeno=E&spisovatel=1&styl=1").status, 429);
    EXPECT_EQ(f.post("/knihystyl2.php", "jmeno=F", "10.0.0.2").body, "nacteno");
    EXPECT_EQ(f.post("/knihyspisovatel2.php", "jmeno=", "10.0.0.3").body, "neplatnejmeno");  // refused names cost nothing
    f.nowMs += 3600 * 1000;
    EXPECT_EQ(f.post("/knihyspisovatel2.php", "jmeno=D").body, "nacteno");
    // Němcová, A and D make 3.
    EXPECT_EQ(f.store->writers(100).size(), 3);
}

TEST(ServerRules, UpdateFilesHealthAndUnknownPaths) {
    ServiceFixture f;
    f.dir.write("programy/riraror.txt", "RU4 0.874");
    f.dir.write("secret.txt", "not for the web");
    for (const char *method : {"GET", "POST"}) {
        // Update files are served by GET and POST alike, as a path in file.
        const ServiceReply r = f.service->handle({method, QStringLiteral("/programy/riraror.txt"), {}, QStringLiteral("1.2.3.4")});
        EXPECT_EQ(r.status, 200) << method;
        EXPECT_EQ(r.file, f.dir.file("programy/riraror.txt"));
    }
    const struct {
        const char *method, *path;
        int status;
    } cases[] = {
        {"GET", "/programy/../secret.txt", 404}, {"GET", "/programy/.hidden", 404}, {"GET", "/programy/none.exe", 404},
        {"GET", "/health", 200},                {"POST", "/health", 405},          {"GET", "/knihy.php", 405},
        {"PUT", "/knihy/x.ru4", 405},           {"GET", "/nothing", 404},          {"POST", "/nothing.php", 404},
        {"POST", "/a/knihy.php", 404},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.service->handle({c.method, QString::fromLatin1(c.path), {}, QStringLiteral("1.2.3.4")}).status, c.status)
            << c.method << " " << c.path;
    EXPECT_EQ(f.get(QStringLiteral("/health")).body, "ok\n");
}

// The service keeps list replies but must notice changes made through another store on the same
// SQLite file.
TEST(ServerReplies, ListRepliesFollowChangesMadeByOtherProcesses) {
    ServiceFixture f;
    const QString id = f.seed(50);
    const QByteArray listed = f.post("/knihy.php", "cena=99").body;
    EXPECT_TRUE(listed.startsWith("nacteno;knihyxo;1;"));
    EXPECT_EQ(f.post("/knihy.php", "cena=99").body, listed);  // kept
    LibraryStore other(QString(), f.settings.sqliteFile());  // as the command line or a second server
    const struct {
        std::function<void()> change;
        const char *path, *body;
        QByteArray reply;
    } steps[] = {
        {[&] { other.setPrice(id, 100); }, "/knihy.php", "cena=99", "nacteno;knihyxo;0"},
        {[&] { other.setPrice(id, 7); }, "/knihy.php", "cena=99", listed.left(listed.lastIndexOf(';') + 1) + "7"},
        {[&] { other.addWriter(QStringLiteral("Karel Čapek")); }, "/knihyspisovatel.php", "",
         "nacteno;knihyxo;2;knihyxo;1;knihyxo;2;knihyxo;Bo\x9e" "ena N\xecmcov\xe1;knihyxo;Karel \xc8" "apek"},
        {[&] { other.addStyle(QStringLiteral("drama")); }, "/knihystyl.php", "",
         "nacteno;knihyxo;2;knihyxo;1;knihyxo;2;knihyxo;rom\xe1n;knihyxo;drama"},
        {[&] { other.removeWork(id); }, "/knihy.php", "cena=99", "nacteno;knihyxo;0"},
    };
    for (const auto &s : steps) {
        f.post(s.path, s.body);  // the reply before the change is kept
        s.change();
        EXPECT_EQ(f.post(s.path, s.body).body, s.reply) << s.path;
    }
}
