// The network layer: form bodies, the online rule, signatures, and transfers against loopback
// servers (request bytes, error statuses, a server that stalls, bounded replies, FTP append).
#include "support/error_of.h"
#include "platform/codepage/codepage.h"
#include "platform/net/form_encoding.h"
#include "platform/net/online_watcher.h"
#include "platform/net/signed_download.h"
#include "platform/net/transfer.h"
#include "support/run_tool.h"
#include "support/signing_key.h"
#include "support/test_servers.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::errorOf;
using namespace ru4::net;
using ru4::test::FtpTestServer;
using ru4::test::HttpTestServer;
using ru4::test::SigningKey;
using ru4::test::TempFolder;

namespace {

// A click as the window system delivers it: press and release through the event filters.
void clickAsUser(QWidget &widget) {
    // The centre of the widget in its own coordinates; the same point is mapped to screen
    // coordinates for the global position.
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    // The press carries the left button as held, and the release carries no held buttons, because
    // after a release no button is down.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously through the application's notify path, so event filters
        // installed on the application or the widget see the click just as they would see real
        // input.
        QCoreApplication::sendEvent(&widget, &event);
    }
}

}  // namespace

// The cases pin the encoder's rules. An empty list gives an empty body, and a space becomes %20
// rather than '+'. '&', '=', '+' and '/' are escaped, while '-', '.', '_' and '~' pass through.
// 'Č' and 'ž' become their single Windows-1250 bytes %C8 and %9E, fields keep their given order,
// and an empty value still keeps its '='.
TEST(FormEncoding, ValuesArePercentEncodedWindows1250BytesInTheGivenOrder) {
    const struct {
        QList<FormField> fields;
        QByteArray body;
    } cases[] = {
        {{}, ""},
        {{{"id", "0"}}, "id=0"},
        {{{"jmeno", "a b&c=d+e/f"}}, "jmeno=a%20b%26c%3Dd%2Be%2Ff"},
        {{{"jmeno", QStringLiteral("Čapek ž")}, {"spisovatel", "7"}, {"styl", "-._~"}},
         "jmeno=%C8apek%20%9E&spisovatel=7&styl=-._~"},
        {{{"cena", ""}}, "cena="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formBody(c.fields), c.body) << c.body.constData();
}

// Going by the case comments, each InterfaceState lists whether the interface is up, whether it is
// running, whether it is loopback, and then its addresses. The last two cases show that one
// qualifying interface is enough, and that one routable address is enough next to a link-local
// one.
TEST(OnlineRule, ANonLoopbackInterfaceThatIsUpWithARoutableAddressCounts) {
    const QHostAddress lan("192.168.1.5"), loop("127.0.0.1"), local6("fe80::1"), v6("2001:db8::1");
    const struct {
        QList<InterfaceState> interfaces;
        bool online;
    } cases[] = {
        {{}, false},
        {{{true, true, true, {loop}}}, false},               // loopback only
        {{{true, true, false, {}}}, false},                 // up, no address
        {{{true, true, false, {local6}}}, false},           // only link-local
        {{{false, false, false, {lan}}}, false},            // down
        {{{true, false, false, {lan}}}, false},             // up, not running (no carrier)
        {{{true, true, false, {local6, lan}}}, true},
        {{{true, true, true, {loop}}, {true, true, false, {v6}}}, true},
    };
    // Counts the cases so that a failure names which entry of the table broke.
    int n = 0;
    for (const auto &c : cases)
        EXPECT_EQ(onlineByInterfaces(c.interfaces), c.online) << "case " << n++;
}

// The probe is replaced by a lambda that reads a local flag, so each checkNow sees exactly the
// state the test sets.
TEST(OnlineWatcher, RaisesChangedOnlyWhenTheStateFlips) {
    std::atomic<bool> state{false};
    setOnlineProbe([&] { return state.load(); });
    OnlineWatcher watcher(nullptr, 60000);
    // Before any check the watcher reports offline, which matches the probe's initial false, so
    // the first checkNow emits nothing.
    EXPECT_FALSE(watcher.isOnline());
    QList<bool> changes;
    QObject::connect(&watcher, &OnlineWatcher::changed, [&](bool online) { changes << online; });
    // The sequence is false, true, true, false. Only the two flips emit changed, and the repeated
    // true is silent, giving exactly {true, false}.
    watcher.checkNow();
    state = true;
    watcher.checkNow();
    watcher.checkNow();
    state = false;
    watcher.checkNow();
    EXPECT_EQ(changes, QList<bool>({true, false}));
    // Restores the default probe. The installed lambda captures the local `state` by reference, so
    // leaving it installed would let later checks read a dead variable.
    setOnlineProbe({});
}

// Every bad input is checked with EXPECT_FALSE, so verifySignature must return false rather than
// throw. That includes a shortened or empty signature and a shortened key.
TEST(Signatures, OnlyTheSignatureOfTheSameBytesByTheSameKeyHolds) {
    const SigningKey key, other;
    const QByteArray message = "installer bytes";
    const QByteArray signature = key.sign(message);
    EXPECT_TRUE(verifySignature(message, signature, key.publicKey));
    EXPECT_FALSE(verifySignature(message + "x", signature, key.publicKey));
    EXPECT_FALSE(verifySignature(message, signature, other.publicKey));
    EXPECT_FALSE(verifySignature(message, signature.left(63), key.publicKey));
    EXPECT_FALSE(verifySignature(message, QByteArray(), key.publicKey));
    EXPECT_FALSE(verifySignature(message, signature, key.publicKey.left(31)));
}

// readPublicKey recognises three encodings of the same key. Base64 is accepted with a trailing
// newline. Content too short for a key, and a missing file, both throw; errorOf gives "(no error)"
// only when nothing is thrown.
TEST(Signatures, PublicKeyFilesHoldRawBytesBase64OrHex) {
    TempFolder dir;
    const SigningKey key;
    EXPECT_EQ(readPublicKey(dir.write("raw.pub", key.publicKey)), key.publicKey);
    EXPECT_EQ(readPublicKey(dir.write("b64.pub", key.publicKey.toBase64() + "\n")), key.publicKey);
    EXPECT_EQ(readPublicKey(dir.write("hex.pub", key.publicKey.toHex())), key.publicKey);
    EXPECT_NE(errorOf([&] { readPublicKey(dir.write("short.pub", "abc")); }), "(no error)");
    EXPECT_NE(errorOf([&] { readPublicKey(dir.file("missing.pub")); }), "(no error)");
}

// RU4_SOURCE_DIR is a build-time definition pointing at the source tree, so this checks the key
// file that is actually shipped. It must decode to exactly kPublicKeyBytes.
TEST(ShippedKey, IsAValidPublicKey) {
    EXPECT_EQ(readPublicKey(QStringLiteral(RU4_SOURCE_DIR "/data/aktualizace.pub")).size(), kPublicKeyBytes);
}

// The header list is compared in full and in order, so any added, dropped or reordered header
// fails. Content-Length is 7, the byte length of "cena=99".
TEST(HttpTransfers, PostSendsTheHeadersAndBodyByteForByte) {
    HttpTestServer server;
    ASSERT_GT(server.port(), 0);
    server.reply("/knihy.php", "nacteno;knihyxo;0");
    Client client;
    EXPECT_EQ(client.post(server.url().resolved(QUrl("/knihy.php")), "cena=99"), "nacteno;knihyxo;0");
    EXPECT_EQ(client.post(server.url().resolved(QUrl("/knihy.php")), ""), "nacteno;knihyxo;0");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    const QString host = QStringLiteral("Host: 127.0.0.1:%1").arg(server.port());
    EXPECT_EQ(requests[0].requestLine, "POST /knihy.php HTTP/1.1");
    EXPECT_EQ(requests[0].headers,
              QStringList({host, "User-Agent: Mozilla/3.0 (compatible; Indy Library)", "Accept: text/html, */*",
                           "Content-Type: application/x-www-form-urlencoded", "Content-Length: 7"}));
    EXPECT_EQ(requests[0].body, "cena=99");
    // An empty form body still sends an explicit Content-Length of 0 and the form content type.
    EXPECT_EQ(requests[1].header("Content-Length"), "0");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].body, "");
}

// A 300000-byte file exercises the progress callbacks: begin receives the total size, work
// receives non-decreasing running counts ending at the total, and end fires exactly once.
TEST(HttpTransfers, GetReportsProgressAndWritesTheFile) {
    HttpTestServer server;
    TempFolder dir;
    const QByteArray content(300000, 'w');
    server.replyFile("/knihy/7.ru4", dir.write("source", content));
    Client client;
    // `last` starts at -1, so the first work report, even a report of 0, passes the non-decreasing
    // check.
    qint64 total = -1, last = -1;
    int ends = 0;
    client.events.begin = [&](qint64 t) { total = t; };
    client.events.work = [&](qint64 d) {
        EXPECT_GE(d, last);
        last = d;
    };
    client.events.end = [&] { ++ends; };
    client.getToFile(server.url().resolved(QUrl("/knihy/7.ru4")), dir.file("out.ru4"));
    EXPECT_EQ(dir.read("out.ru4"), content);
    EXPECT_EQ(total, content.size());
    EXPECT_EQ(last, content.size());
    EXPECT_EQ(ends, 1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].requestLine, "GET /knihy/7.ru4 HTTP/1.1");
    EXPECT_EQ(requests[0].header("Accept"), "text/html, */*");
    EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST(HttpTransfers, FailuresGiveAClearErrorAndLeaveNoFile) {
    HttpTestServer server;
    TempFolder dir;
    server.reply("/error.php", "<html>broken</html>", 500);
    server.stall("/stall.php");
    server.reply("/big", QByteArray(5000, 'x'));
    Client client;
    // A one-second stall limit makes the stalling path fail quickly instead of holding the test
    // for the default time.
    client.timeouts.stallSeconds = 1;
    const QUrl base = server.url();
    EXPECT_TRUE(errorOf([&] { client.post(base.resolved(QUrl("/error.php")), ""); }).contains("500"));
    EXPECT_TRUE(errorOf([&] { client.getToFile(base.resolved(QUrl("/error.php")), dir.file("a")); }).contains("500"));
    // A failed getToFile must not leave even a partial output file.
    EXPECT_FALSE(QFileInfo::exists(dir.file("a")));
    EXPECT_TRUE(errorOf([&] { client.post(base.resolved(QUrl("/stall.php")), ""); }).contains("stopped answering"));
    // The size limit is inclusive: a 5000-byte reply is refused under a limit of 4000 and accepted
    // under a limit of exactly 5000.
    EXPECT_TRUE(errorOf([&] { client.get(base.resolved(QUrl("/big")), 4000); }).contains("larger than 4000"));
    EXPECT_EQ(client.get(base.resolved(QUrl("/big")), 5000).size(), 5000);
    // A path the server was never told to answer surfaces as the NotFound exception type, not as a
    // generic error.
    EXPECT_THROW(client.get(base.resolved(QUrl("/missing"))), NotFound);
    // Nobody listens on the port any more.
    const QUrl closed(QStringLiteral("http://127.0.0.1:1/x"));
    // Connection failures are prefixed with the requested URL followed by ": ".
    EXPECT_TRUE(errorOf([&] { client.post(closed, ""); }).startsWith("http://127.0.0.1:1/x: "));
    EXPECT_TRUE(errorOf([&] { client.post(QUrl("file:///etc/passwd"), ""); }).contains("not an HTTP"));
}

// Each redirect status must fail getToFile with an error naming the status and the phrase "instead
// of the file", and it must leave no output file.
TEST(HttpTransfers, OnlyA2xxReplyIsAFileAndARedirectSavesNothing) {
    HttpTestServer server;
    TempFolder dir;
    const struct {
        int status;
        QByteArray body;
        const char *error;
    } cases[] = {
        {302, "moved", "302"},
        {301, "", "301"},
        {303, "<html>see other</html>", "303"},
        {307, "x", "307"},
    };
    Client client;
    for (const auto &c : cases) {
        // The path is registered again on every pass with the next status, and the same client is
        // reused across all of them.
        server.replyWithHeaders("/knihy/7.ru4", c.body, c.status, {{"Location", "/elsewhere.ru4"}});
        server.reply("/elsewhere.ru4", "the other file");
        const QString error = errorOf([&] { client.getToFile(server.url().resolved(QUrl("/knihy/7.ru4")), dir.file("a")); });
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        EXPECT_TRUE(error.contains("instead of the file")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.file("a"))) << c.status;
    }
    // A redirect is not followed.
    EXPECT_FALSE(server.paths().contains("GET /elsewhere.ru4"));
}

// The server sends one byte every 50 ms, so it is never silent for 5 s and the stall limit cannot
// fire. The 1 s overall reply deadline is what ends post and get.
TEST(HttpTransfers, EveryRequestEndsAtItsDeadlineAndDownloadsGetTimeByTheirSize) {
    HttpTestServer server;
    TempFolder dir;
    // 40 bytes, one every 50 ms: about 2 s, never silent long enough to stall.
    const QByteArray body(40, 'b');
    server.trickle("/slow", body, 0.05);
    const QUrl slow = server.url().resolved(QUrl("/slow"));
    Client client;
    client.timeouts.stallSeconds = 5;
    client.timeouts.replySeconds = 1;
    EXPECT_TRUE(errorOf([&] { client.post(slow, ""); }).contains("did not finish within 1 s"));
    EXPECT_TRUE(errorOf([&] { client.get(slow); }).contains("did not finish within 1 s"));
    // A download may take as long as its size at the slowest rate allowed, at least the deadline.
    const struct {
        qint64 bytesPerSecond;
        bool completes;
    } cases[] = {{1000, false}, {10, true}};  // 40 bytes: 1 s (the deadline) or 4 s
    // A download's deadline is the larger of replySeconds and size divided by the rate. At 1000
    // B/s this is max(1, 0.04), so 1 s, and the roughly 2 s trickle fails. At 10 B/s it is max(1,
    // 4), so 4 s, and the trickle completes.
    for (const auto &c : cases) {
        client.timeouts.downloadBytesPerSecond = c.bytesPerSecond;
        const QString error = errorOf([&] { client.getToFile(slow, dir.file("d")); });
        if (c.completes) {
            EXPECT_EQ(error, "(no error)");
            EXPECT_EQ(dir.read("d"), body);
        } else {
            EXPECT_TRUE(error.contains("did not finish within 1 s")) << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.file("d")));
        }
    }
}

// The timer can only fire while getToFile is still running, so the transfer must process events
// while it waits. During that time only the cancel control may receive input.
TEST(HttpTransfers, TheCancelControlEndsATransferWhileOtherInputWaits) {
    HttpTestServer server;
    TempFolder dir;
    server.trickle("/slow", QByteArray(200, 'b'), 0.05);  // 10 s unless cancelled
    QWidget window;
    auto *cancel = new QPushButton("Storno", &window);
    auto *other = new QPushButton("Other", &window);
    // Moves the second button below the first so the two buttons do not share the same area.
    other->move(0, 40);
    window.show();
    Client client;
    // Marks this button as the one widget whose input gets through while a transfer is running.
    client.cancelControl = cancel;
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { client.cancel(); });
    bool busyMeanwhile = false;
    // Half a second in, the transfer is still running (it needs about 10 s). The timer clicks the
    // other button, which must be swallowed, and then Storno, whose clicked slot cancels the
    // client.
    QTimer::singleShot(500, [&] {
        busyMeanwhile = client.busy();
        clickAsUser(*other);
        clickAsUser(*cancel);
    });
    bool cancelled = false;
    try {
        client.getToFile(server.url().resolved(QUrl("/slow")), dir.file("d"));
    } catch (const Cancelled &e) {
        // Cancellation is reported as the Cancelled exception, and its message must mention
        // "cancelled".
        cancelled = e.message().contains("cancelled");
    }
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(client.busy());
    EXPECT_EQ(otherClicks, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("d")));
    // Outside a transfer input goes everywhere again.
    clickAsUser(*other);
    EXPECT_EQ(otherClicks, 1);
}

// downloadSigned fetches the signature from the file's URL with ".sig" appended. The target
// already holds old content, so the test can see whether a refused download touched it.
TEST(SignedDownload, TheFileTakesItsNameOnlyWithAValidSignature) {
    HttpTestServer server;
    TempFolder dir;
    const SigningKey key, other;
    const QByteArray program = "#!/bin/sh\necho new\n";
    server.reply("/p/setup", program);
    const QString target = dir.write("setup", "old build");
    Client client;
    const QUrl url = server.url().resolved(QUrl("/p/setup"));

    // No signature, a signature by another key, a signature of other bytes: all refused.
    const QString missing = errorOf([&] { downloadSigned(client, url, target, key.publicKey); });
    EXPECT_TRUE(missing.contains("no signature")) << missing.toStdString();
    server.reply("/p/setup.sig", other.sign(program));
    EXPECT_TRUE(errorOf([&] { downloadSigned(client, url, target, key.publicKey); }).contains("does not match"));
    server.reply("/p/setup.sig", key.sign(program + "tampered"));
    EXPECT_TRUE(errorOf([&] { downloadSigned(client, url, target, key.publicKey); }).contains("does not match"));
    EXPECT_EQ(dir.read("setup"), "old build");
    // Listing hidden files too shows that a refused download leaves no temporary or partial file
    // beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"setup"}));

    server.reply("/p/setup.sig", key.sign(program));
    downloadSigned(client, url, target, key.publicKey);
    EXPECT_EQ(dir.read("setup"), program);
    // A successful download replaces the target's contents under the same name and again leaves no
    // extra file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"setup"}));
}

// ftpAppend takes the server URL with the user name and password, then the remote folder, the
// remote file name and the local file. The folder is created in the server's home first so the
// change of directory can succeed.
TEST(FtpTransfers, AppendLandsInTheFolderInPassiveMode) {
    FtpTestServer server(QStringLiteral("knihovna"), QStringLiteral("tajne heslo"));
    ASSERT_GT(server.port(), 0);
    QDir(server.home()).mkpath(QStringLiteral("knihy.example/web/knihy"));
    TempFolder dir;
    const QString local = dir.write("work.ru4", "compressed work");
    Client client;
    qint64 total = -1;
    client.events.begin = [&](qint64 t) { total = t; };
    client.ftpAppend({server.url(), "knihovna", "tajne heslo"}, "knihy.example/web/knihy", "42.ru4", local);
    QFile landed(server.home() + "/knihy.example/web/knihy/42.ru4");
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), "compressed work");
    // begin reports the local file's size: "compressed work" is 15 bytes.
    EXPECT_EQ(total, 15);
    const QStringList commands = server.commands();
    EXPECT_TRUE(commands.contains("USER knihovna"));
    EXPECT_TRUE(commands.contains("CWD knihy.example/web/knihy"));
    EXPECT_TRUE(commands.contains("PASV"));
    EXPECT_TRUE(commands.contains("APPE 42.ru4"));
    // The server's recorded command log must contain no part of the password anywhere.
    EXPECT_FALSE(commands.join('\n').contains("tajne"));
}

// With the wrong password the error says the log-in was refused and does not echo the password,
// and the append is never attempted.
TEST(FtpTransfers, ARefusedLogInIsAnErrorThatNeverNamesThePassword) {
    FtpTestServer server(QStringLiteral("knihovna"), QStringLiteral("right"));
    TempFolder dir;
    const QString local = dir.write("work.ru4", "x");
    Client client;
    const QString error =
        errorOf([&] { client.ftpAppend({server.url(), "knihovna", "wrong-secret"}, "d/web/knihy", "1.ru4", local); });
    EXPECT_TRUE(error.contains("refused the log-in")) << error.toStdString();
    EXPECT_FALSE(error.contains("wrong-secret"));
    EXPECT_FALSE(server.commands().contains("APPE 1.ru4"));
}

// RU4TOOL_PATH is a build-time definition naming the command-line tool. runTool returns its exit
// code, standard output and standard error.
TEST(VerifyTool, ChecksAFileAgainstItsSignatureWithTheGivenKey) {
    TempFolder dir;
    const SigningKey key, other;
    const QByteArray content = "setup program";
    const QString file = dir.write("setup", content);
    dir.write("setup.sig", key.sign(content));
    const QString keyFile = dir.write("k.pub", key.publicKey.toBase64());
    const QString otherKey = dir.write("o.pub", other.publicKey.toBase64());
    const QString tool = QStringLiteral(RU4TOOL_PATH);
    const auto good = test::runTool(tool, {"verify", file, "-k", keyFile}, dir.path());
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_TRUE(good.out.contains("signature valid"));
    const auto wrongKey = test::runTool(tool, {"verify", file, "-k", otherKey}, dir.path());
    // A signature made by a different key makes the tool exit with 1 and report the mismatch on
    // standard error.
    EXPECT_EQ(wrongKey.code, 1);
    EXPECT_TRUE(wrongKey.err.contains("does not match"));
    // The key file has no ".sig" file beside it, so verifying it as a file must fail with exit
    // code 1.
    const auto noSignature = test::runTool(tool, {"verify", keyFile, "-k", keyFile}, dir.path());
    EXPECT_EQ(noSignature.code, 1);
}
