// The hand-off between copies: the message format, the running copy's queue, and real
// processes (a stale marker, many senders at once, a path in pieces).
#include "platform/instance/hand_over_protocol.h"
#include "platform/instance/hand_over_server.h"
#include "platform/instance/single_instance.h"
#include "process_util.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSet>
#include <QElapsedTimer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace ru4::instance;
using ru4::test::Child;
using ru4::test::TempFolder;

namespace {

// Builds a bare 8-byte header: the first 4 bytes of tag, then the length as a big-endian 32-bit
// number. So header("RU4H", 3) is "RU4H" followed by 00 00 00 03. tag must hold at least 4 bytes.
QByteArray header(const char *tag, quint32 length) {
    QByteArray h(tag, 4);
    h.resize(8);
    qToBigEndian<quint32>(length, h.data() + 4);
    return h;
}

// Spins the event loop until done() holds (or a generous limit passes, so a fault fails).
template <typename F>
bool spinUntil(F done, int limitMs = 20000) {
    QElapsedTimer t;
    t.start();
    // done() is checked before every slice of event processing, so a condition that already holds
    // returns true without running the loop. A result of false means the limit passed.
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A private runtime folder for one test: tests run in parallel.
struct RuntimeFolder {
    TempFolder dir;
    // The instance is built on this test's own folder, so the lock and socket files of parallel
    // tests never meet.
    SingleInstance instance{QStringLiteral("RU4"), dir.path()};
    QString path() const { return dir.path(); }
};

QString helperPath() { return QStringLiteral(INSTANCE_HELPER_PATH); }

}  // namespace

TEST(HandOverProtocol, ReadsMessagesByTheirShape) {
    using State = ParsedHandOver::State;
    const QString path = QStringLiteral("/tmp/Žluťoučký kůň.txt");
    const QByteArray good = encodeHandOver(path);
    struct Case {
        const char *name;
        QByteArray bytes;
        State state;
    };
    // A prefix of a valid message is Incomplete, since more bytes may follow. Each of these is
    // Malformed at once: a first byte or tag that no message begins with, a declared length over
    // kMaxPathBytes, extra bytes after a complete message, or a zero byte in the path. An empty
    // path is still a complete message.
    const Case cases[] = {
        {"whole message", good, State::Complete},
        {"empty path", encodeHandOver(QString()), State::Complete},
        {"nothing yet", QByteArray(), State::Incomplete},
        {"part of the tag", QByteArray("RU"), State::Incomplete},
        {"header only", good.left(8), State::Incomplete},
        {"part of the path", good.left(good.size() - 1), State::Incomplete},
        {"wrong tag", QByteArray("XU4H") + good.mid(4), State::Malformed},
        {"wrong first byte", QByteArray("G"), State::Malformed},
        {"length over the limit", header("RU4H", kMaxPathBytes + 1), State::Malformed},
        {"bytes after the message", good + "x", State::Malformed},
        {"zero byte in the path", header("RU4H", 3) + QByteArray("a\0b", 3), State::Malformed},
    };
    for (const Case &c : cases) {
        const ParsedHandOver parsed = parseHandOver(c.bytes);
        EXPECT_EQ(parsed.state, c.state) << c.name;
    }
    EXPECT_EQ(parseHandOver(good).path, path);
    // The path travels as the file system's bytes (UTF-8), not squeezed into an 8-bit code page.
    EXPECT_TRUE(good.mid(8) == QFile::encodeName(path));
}

TEST(HandOverServer, ServesInArrivalOrderOneAtATimeAndAnswersAfterTheHandler) {
    RuntimeFolder rt;
    ASSERT_TRUE(rt.instance.claim({}));
    QStringList served;
    // running and mostAtOnce catch a second handler call starting while one is still running.
    int running = 0, mostAtOnce = 0;
    QLocalSocket second, third, fourth;
    // The handler is built before the server exists, so it reaches pending() through this pointer,
    // which is set once the server is made.
    HandOverServer *serverPtr = nullptr;
    HandOverServer server([&](const QString &path) {
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        served << path;
        if (path == QLatin1String("/first")) {
            // While the first path is being handled (a long load), two more arrive: the fourth
            // copy's message before the third's. Neither may be served before this one ends,
            // and neither of their senders hears back yet.
            fourth.write(encodeHandOver(QStringLiteral("/fourth")));
            fourth.flush();
            // The test waits until the fourth message is queued before the third writes, which
            // fixes the arrival order it then checks.
            EXPECT_TRUE(spinUntil([&] { return serverPtr->pending() == 1; }));
            third.write(encodeHandOver(QStringLiteral("/third")));
            third.flush();
            EXPECT_TRUE(spinUntil([&] { return serverPtr->pending() == 2; }));
            // No answer byte has reached the queued senders while the first message is still being
            // handled.
            EXPECT_EQ(third.bytesAvailable(), 0);
            EXPECT_EQ(fourth.bytesAvailable(), 0);
        }
        --running;
    });
    serverPtr = &server;
    ASSERT_TRUE(server.listen(rt.instance.serverPath()));
    for (QLocalSocket *s : {&second, &third, &fourth}) {
        s->connectToServer(rt.instance.serverPath());
        ASSERT_TRUE(s->waitForConnected(5000));
    }
    second.write(encodeHandOver(QStringLiteral("/first")));
    second.flush();
    ASSERT_TRUE(spinUntil([&] { return served.size() == 3 && fourth.bytesAvailable() && third.bytesAvailable(); }));
    // Messages are served in arrival order, /fourth before /third, and never two at once.
    EXPECT_EQ(served, QStringList({"/first", "/fourth", "/third"}));
    EXPECT_EQ(mostAtOnce, 1);
    for (QLocalSocket *s : {&second, &third, &fourth}) {
        spinUntil([&] { return s->bytesAvailable() > 0; });
        // Each sender gets exactly one answer byte, kHandledByte.
        EXPECT_EQ(s->read(1), QByteArray(1, kHandledByte));
    }
    EXPECT_EQ(server.dropped(), 0);
}

TEST(HandOverServer, DropsMalformedAndStalledMessagesAndGoesOnServing) {
    RuntimeFolder rt;
    ASSERT_TRUE(rt.instance.claim({}));
    QStringList served;
    HandOverServer server([&](const QString &path) { served << path; });
    // A stall timeout of 300 ms keeps the wait for the unfinished messages below short.
    server.setStallTimeout(300);
    ASSERT_TRUE(server.listen(rt.instance.serverPath()));

    // Four shapes the parser refuses: not a hand-off at all, a length over the limit, a zero byte
    // in the path, and two messages in one write, where the second counts as bytes after the
    // first.
    const QList<QByteArray> bad = {
        QByteArray("GET / HTTP/1.0\r\n\r\n"),
        header("RU4H", kMaxPathBytes + 1),
        header("RU4H", 3) + QByteArray("a\0b", 3),
        encodeHandOver(QStringLiteral("/two")) + encodeHandOver(QStringLiteral("/messages")),
    };
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (const QByteArray &bytes : bad) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(rt.instance.serverPath());
        ASSERT_TRUE(s->waitForConnected(5000));
        s->write(bytes);
        s->flush();
        peers.push_back(std::move(s));
    }
    // A sender that never finishes its message, and one that hangs up half-way.
    QLocalSocket stalled, gone;
    stalled.connectToServer(rt.instance.serverPath());
    gone.connectToServer(rt.instance.serverPath());
    ASSERT_TRUE(stalled.waitForConnected(5000) && gone.waitForConnected(5000));
    // The header promises 10 path bytes. stalled sends none, while gone sends 3 and hangs up.
    stalled.write(header("RU4H", 10));
    stalled.flush();
    gone.write(header("RU4H", 10) + "abc");
    gone.flush();
    gone.disconnectFromServer();

    // 4 bad messages plus stalled and gone make 6 drops.
    ASSERT_TRUE(spinUntil([&] { return server.dropped() == int(bad.size()) + 2; }));
    for (auto &s : peers) {
        spinUntil([&] { return s->state() == QLocalSocket::UnconnectedState; });
        EXPECT_EQ(s->state(), QLocalSocket::UnconnectedState);
        EXPECT_EQ(s->bytesAvailable(), 0) << "a dropped sender hears no answer";
    }
    EXPECT_TRUE(served.isEmpty());

    // The server still serves a well-formed hand-off.
    QLocalSocket good;
    good.connectToServer(rt.instance.serverPath());
    ASSERT_TRUE(good.waitForConnected(5000));
    good.write(encodeHandOver(QStringLiteral("/after")));
    good.flush();
    ASSERT_TRUE(spinUntil([&] { return good.bytesAvailable() > 0; }));
    EXPECT_EQ(served, QStringList({"/after"}));
}

// The handler runs inside the server. It makes the sender write 32 << 20 = 33554432 more bytes and
// keeps the event loop running for 1.5 s, then notes how much the server holds unread. The bound,
// one header plus the longest path plus 1, shows the server stopped reading that connection once
// its message was complete.
TEST(HandOverServer, BytesSentAfterACompleteMessageAreNotReadWhileItIsHandled) {
    RuntimeFolder rt;
    ASSERT_TRUE(rt.instance.claim({}));
    QLocalSocket flood;
    qint64 bufferedWhileHandling = -1;
    HandOverServer *serverPtr = nullptr;
    HandOverServer server([&](const QString &) {
        // The sender goes on writing after its message; a long load runs the event loop.
        flood.write(QByteArray(32 << 20, 'x'));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        bufferedWhileHandling = serverPtr->bufferedBytes();
    });
    serverPtr = &server;
    ASSERT_TRUE(server.listen(rt.instance.serverPath()));
    flood.connectToServer(rt.instance.serverPath());
    ASSERT_TRUE(flood.waitForConnected(5000));
    flood.write(encodeHandOver(QStringLiteral("/doc.txt")));
    ASSERT_TRUE(spinUntil([&] { return bufferedWhileHandling >= 0; }));
    EXPECT_LE(bufferedWhileHandling, qint64(kHeaderBytes + kMaxPathBytes + 1));
}

// While the first copy holds the marker and listens, group and others may neither read nor write
// the socket nor write the marker. Leaving the scope must remove both RU4.lock and RU4.socket.
TEST(SingleInstance, MarkerAndSocketHaveUserOnlyRightsAndAreReleasedAtTheEnd) {
    TempFolder dir;
    {
        SingleInstance first(QStringLiteral("RU4"), dir.path());
        ASSERT_TRUE(first.claim({}));
        EXPECT_TRUE(first.holdsMarker());
        HandOverServer server({});
        ASSERT_TRUE(server.listen(first.serverPath()));
        const QFileInfo socket(first.serverPath());
        ASSERT_TRUE(socket.exists());
        EXPECT_FALSE(socket.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
        EXPECT_FALSE(QFileInfo(first.lockPath()).permissions() & (QFile::WriteOther | QFile::WriteGroup));
    }
    EXPECT_FALSE(QFile::exists(dir.file("RU4.lock")));
    EXPECT_FALSE(QFile::exists(dir.file("RU4.socket")));
}

TEST(SingleInstance, RuntimeFolderFollowsTheSession) {
    TempFolder dir;
    // The folder is made owner-only first. The variable is put back after the check, which EXPECT
    // lets run even when the check fails.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(runtimeFolder(), dir.path());
    qputenv("XDG_RUNTIME_DIR", saved);
}

// --- real processes -------------------------------------------------------------------------

TEST(SingleInstanceProcesses, SecondCopyJoinsItsPiecesHandsOverAndEndsWithZero) {
    TempFolder rt, work;
    work.write("my long name.txt", "x");
    Child first(helperPath(), {rt.path()});
    ASSERT_EQ(first.waitForLine("first"), "first");

    // The second copy runs in work, where the file exists, and passes the name in three pieces. It
    // joins them with spaces, and the first copy prints the joined name as it arrived.
    Child second(helperPath(), {rt.path(), "my", "long", "name.txt"}, work.path());
    // finish() must succeed before the exit code and the output are read.
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.waitForLine("handed"), "handed");
    EXPECT_EQ(first.waitForLine("received"), "received my long name.txt");
}

TEST(SingleInstanceProcesses, StaleMarkerOfAKilledCopyDoesNotLockTheProgramOut) {
    TempFolder rt;
    {
        Child crashed(helperPath(), {rt.path()});
        ASSERT_EQ(crashed.waitForLine("first"), "first");
        // A hard kill gives the copy no chance to remove its files, which the two asserts below
        // rely on.
        crashed.killHard();
    }
    ASSERT_TRUE(QFile::exists(rt.file("RU4.lock"))) << "a killed copy leaves its marker behind";
    ASSERT_TRUE(QFile::exists(rt.file("RU4.socket")));

    // Despite the leftover marker and socket, the next copy must become the first.
    Child next(helperPath(), {rt.path()});
    ASSERT_EQ(next.waitForLine("first"), "first") << next.lines().join('\n').toStdString();

    Child sender(helperPath(), {rt.path(), "/after/the/crash"});
    ASSERT_TRUE(sender.finish());
    EXPECT_EQ(sender.waitForLine("handed"), "handed");
    EXPECT_EQ(next.waitForLine("received"), "received /after/the/crash");
}

TEST(SingleInstanceProcesses, TenCopiesStartedAtOnceAllArrive) {
    TempFolder rt;
    Child first(helperPath(), {rt.path()});
    ASSERT_EQ(first.waitForLine("first"), "first");

    std::vector<std::unique_ptr<Child>> senders;
    QSet<QString> expected;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/doc%1.txt").arg(i);
        expected << QStringLiteral("received ") + path;
        // All ten senders start before any is waited on, so their hand-offs compete for the server
        // at once.
        senders.push_back(std::make_unique<Child>(helperPath(), QStringList{rt.path(), path}));
    }
    for (auto &s : senders) {
        ASSERT_TRUE(s->finish());
        EXPECT_EQ(s->exitCode(), 0);
        EXPECT_EQ(s->waitForLine("handed"), "handed");
    }
    QSet<QString> received;
    // Arrival order among the senders is not fixed, so the received lines are compared as a set.
    for (int i = 0; i < 10; ++i)
        received << first.waitForLine("received");
    EXPECT_EQ(received, expected);
}

TEST(SingleInstanceProcesses, CopiesStartedTogetherElectOneFirst) {
    TempFolder rt;
    std::vector<std::unique_ptr<Child>> copies;
    for (int i = 0; i < 4; ++i)
        copies.push_back(std::make_unique<Child>(helperPath(), QStringList{rt.path(), QString::number(i)}));
    int firsts = 0, handed = 0;
    for (auto &c : copies) {
        // An empty prefix takes the copy's first line, whatever it says.
        const QString line = c->waitForLine("");
        firsts += line == QLatin1String("first");
        if (line == QLatin1String("handed")) {
            ++handed;
            EXPECT_TRUE(c->finish());
            EXPECT_EQ(c->exitCode(), 0);
        }
    }
    // Exactly one copy claims the instance, and the other three hand over and end with 0.
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(handed, 3);
}
