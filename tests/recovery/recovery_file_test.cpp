// The copy format, the durable write (also on a full disk), the writer thread and the session
// folders' ownership.
#include "documents/app_paths.h"
#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_store.h"
#include "recovery/recovery_writer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <sys/mount.h>

namespace ru4::recovery {
namespace {

using test::TempFolder;

// Fills in fixed caret, anchor, scroll, time and size values so the round trip can compare each of
// them. Only plain documents get an encoding name.
Header header(const QString &name, Kind kind, bool untitled = false) {
    Header h;
    h.name = name;
    h.kind = kind;
    h.untitled = untitled;
    h.encoding = kind == Kind::Plain ? QStringLiteral("UTF-8") : QString();
    h.caret = 7;
    h.anchor = 3;
    h.scrollX = 2;
    h.scrollY = 120;
    // Milliseconds are set so the round trip shows the written time keeps them.
    h.written = QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12, 345), Qt::UTC);
    h.size = 4;
    return h;
}

TEST(RecoveryFile, HeaderAndDocumentSurviveEncoding) {
    // The cases are a path with non-ASCII letters, an untitled document, and a plain text whose
    // name holds a newline and whose raw bytes are given with an explicit length of 7.
    const struct {
        Header h;
        QByteArray document;
    } cases[] = {
        {header(QStringLiteral("/home/ája/dopis.rtf"), Kind::Rich), "{\\rtf1 Ahoj}"},
        {header(QStringLiteral("Nový dokument"), Kind::Rich, true), "{\\rtf1 }"},
        {header(QStringLiteral("/tmp/a\nb.txt"), Kind::Plain), QByteArray("p\xc5\x99\xc3\xad\n\n", 7)},
    };
    for (const auto &c : cases) {
        // encode takes the compressed document, and documentBytes decompresses it from the decoded
        // copy. So equality checks both the header fields and the document body.
        const Copy back = decode(encode(c.h, CompressStream(c.document)));
        EXPECT_EQ(back.header.name, c.h.name);
        EXPECT_EQ(back.header.untitled, c.h.untitled);
        EXPECT_EQ(back.header.kind, c.h.kind);
        EXPECT_EQ(back.header.encoding, c.h.encoding);
        EXPECT_EQ(back.header.caret, 7);
        EXPECT_EQ(back.header.anchor, 3);
        EXPECT_EQ(back.header.scrollY, 120);
        EXPECT_EQ(back.header.written, c.h.written);
        EXPECT_EQ(documentBytes(back), c.document);
    }
}

TEST(RecoveryFile, ThingsThatAreNoCopyAreRefused) {
    const QByteArray good = encode(header(QStringLiteral("a.rtf"), Kind::Rich), CompressStream("{\\rtf1 x}"));
    const QByteArray cases[] = {
        QByteArray(),
        "RU4-RECOVERY 2\n{}\n",
        good.left(20),                                                         // header cut off
        "RU4-RECOVERY 1\n{\"name\":\"a\",\"kind\":\"rich\"}\n",                  // no document
        "RU4-RECOVERY 1\nnot json\nxx",
        "RU4-RECOVERY 1\n{\"name\":\"a\",\"kind\":\"movie\"}\nxx",
        "RU4-RECOVERY 1\n{\"name\":\"\",\"kind\":\"rich\"}\nxx",
        "RU4-RECOVERY 1\n" + QByteArray(70 * 1024, ' ') + "\nxx",               // endless header
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(decode(bytes), Error) << bytes.left(60).toStdString();
    // A header that is whole over a document that is not: listed, but never restored.
    const Copy broken = decode(good.left(good.size() - 4));
    EXPECT_THROW(documentBytes(broken), Error);
}

TEST(RecoveryFile, DurableWriteReplacesWholeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const QString path = dir.file("T1.ru4r");
    // After two writes to the same path, the folder must hold only that one file holding the
    // second content.
    writeDurably(path, "first");
    writeDurably(path, "second, longer");
    EXPECT_EQ(dir.read("T1.ru4r"), "second, longer");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"T1.ru4r"});
}

// A tmpfs of a few pages mounted in a temporary folder: the full disk of a test.
struct SmallDisk {
    TempFolder dir;
    bool mounted = false;
    SmallDisk() {
        // Mounting needs privileges. When it fails, mounted stays false and the test using the
        // disk skips.
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    // Fills the disk to the last byte.
    void fill() const {
        QFile filler(dir.file(".filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        // Writes 4 KiB blocks until a write or flush falls short, then one byte more to take any
        // small space left.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.write(block.left(1));
        filler.flush();
    }
};

TEST(RecoveryFile, CopyWrittenOnAFullDiskKeepsTheOlderCopy) {
    SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (this test needs root)";
    const QString path = disk.dir.file("T1.ru4r");
    const QByteArray older = encode(header(QStringLiteral("a.txt"), Kind::Plain), CompressStream("older text"));
    writeDurably(path, older);
    disk.fill();

    // Straight, and through the writer thread as the program writes.
    QByteArray random(48 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + (i >> 3) * 31) & 0xff);
    // The direct write throws rather than leaving the target half-replaced.
    EXPECT_THROW(writeDurably(path, random), Error);
    Writer writer;
    Snapshot s;
    s.header = header(QStringLiteral("a.txt"), Kind::Plain);
    // The same bytes as Base64 text are a third larger again, giving the writer thread more to
    // write than the full disk can hold.
    s.plain = QString::fromLatin1(random.toBase64());
    writer.write(path, s);
    // Once flushed, the result reports the one failed write together with an error message.
    writer.flush();
    EXPECT_EQ(writer.result().failed, 1);
    EXPECT_FALSE(writer.result().lastError.isEmpty());

    // The target keeps the older bytes exactly, and they still decode to the older text.
    EXPECT_EQ(disk.dir.read("T1.ru4r"), older);
    EXPECT_EQ(documentBytes(readCopy(path)), "older text");
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(disk.dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".filler", "T1.ru4r"}));
}

TEST(RecoveryWriter, WritesRichAndPlainSnapshotsAndRemovesInOrder) {
    TempFolder dir;
    Writer writer;
    Snapshot plain;
    plain.header = header(QStringLiteral("/x/a.txt"), Kind::Plain);
    // The paragraph separator comes back as a line feed, as the expected "one\ndvě" shows.
    plain.plain = QStringLiteral("one") + QChar(QChar::ParagraphSeparator) + QStringLiteral("dvě");
    Snapshot rich;
    rich.header = header(QStringLiteral("/x/b.rtf"), Kind::Rich);
    auto *doc = new QTextDocument;
    doc->setPlainText(QStringLiteral("rich text"));
    // Writer is a thread, and the document is moved to it before the snapshot takes ownership, so
    // the writer works on a document that lives in its own thread.
    doc->moveToThread(&writer);
    rich.rich.reset(doc);
    writer.write(dir.file("a.ru4r"), plain);
    writer.write(dir.file("b.ru4r"), rich);
    writer.write(dir.file("c.ru4r"), plain);
    writer.remove(dir.file("c.ru4r"));  // replaces the write still waiting
    writer.flush();
    // The third write may already have run before the remove arrived, so the count allows for it.
    // The file must be gone in either case.
    EXPECT_EQ(writer.result().written, 2 + (QFileInfo::exists(dir.file("c.ru4r")) ? 1 : 0));
    EXPECT_FALSE(QFileInfo::exists(dir.file("c.ru4r")));
    const Copy a = readCopy(dir.file("a.ru4r"));
    EXPECT_EQ(plainText(a), QStringLiteral("one\ndvě"));
    // size is the UTF-8 length: 8 bytes, because "ě" takes two.
    EXPECT_EQ(a.header.size, QByteArray("one\ndvě").size());
    const QByteArray b = documentBytes(readCopy(dir.file("b.ru4r")));
    EXPECT_TRUE(b.startsWith("{\\rtf")) << b.left(20).toStdString();
    EXPECT_TRUE(b.contains("rich text"));
}

TEST(RecoverySession, OwnedFoldersAreNotClaimedAndEmptyOrphansAreRemoved) {
    TempFolder dir;
    // This process's own session folder, which then receives one copy.
    auto own = Session::create(dir.path());
    writeDurably(own->copyPath(QStringLiteral("T1")), encode(header(QStringLiteral("a.rtf"), Kind::Rich), CompressStream("{\\rtf1 a}")));
    // A folder that nobody holds and that holds nothing: cleaned away.
    QDir(dir.path()).mkdir(QStringLiteral("123-dead"));
    // The only other folder is empty and unheld, so it is deleted rather than returned, and the
    // owned folder is skipped.
    EXPECT_TRUE(claimOrphans(dir.path()).empty());
    EXPECT_FALSE(QFileInfo::exists(dir.file("123-dead")));
    EXPECT_TRUE(QFileInfo::exists(own->folder()));
    const auto listed = listAll(dir.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].owned);

    // A program that ended without closing its session leaves it for the next one.
    const QString folder = own->folder();
    // closeIfEmpty keeps the folder because it holds a copy. Dropping the session then lets it go
    // with the folder still on disk.
    own->closeIfEmpty();
    own.reset();
    auto orphans = claimOrphans(dir.path());
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0]->folder(), folder);
    // The claimed session finds the one copy written at the start.
    EXPECT_EQ(copiesOf(orphans).size(), 1u);
    // While it is held, nobody else takes it.
    EXPECT_TRUE(claimOrphans(dir.path()).empty());
    // The folder is listed as owned again, now by the session that claimed it.
    EXPECT_TRUE(listAll(dir.path()).at(0).owned);
}

TEST(RecoverySession, LockOfAProgramThatDiedIsTaken) {
    TempFolder dir;
    const QString folder = dir.file("999-killed");
    QDir().mkpath(folder);
    writeDurably(folder + QStringLiteral("/T3.ru4r"), encode(header(QStringLiteral("a.rtf"), Kind::Rich), CompressStream("{\\rtf1 a}")));
    // The lock file of a process that is gone: a short-lived child's number.
    QProcess child;
    child.start(QStringLiteral("true"), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    const qint64 pid = child.processId();
    ASSERT_TRUE(child.waitForFinished(10000));
    QFile lock(folder + QStringLiteral("/owner.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names a process that has already finished, so the folder counts as abandoned and is
    // claimed.
    lock.write(QByteArray::number(pid) + "\nru4\n\n");
    lock.close();
    EXPECT_EQ(claimOrphans(dir.path()).size(), 1u);
}


TEST(RecoverySession, FolderFollowsTheProgramsMode) {
    TempFolder dir;
    // HOME and XDG_STATE_HOME are saved so they can be restored after the cases.
    const QByteArray home = qgetenv("HOME"), state = qgetenv("XDG_STATE_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    const struct {
        const char *stateHome;
        QString expected;
    } cases[] = {
        {"/somewhere/state", QStringLiteral("/somewhere/state/ru4/recovery")},
        {"relative/state", dir.path() + QStringLiteral("/.local/state/ru4/recovery")},  // not absolute: ignored
        {"", dir.path() + QStringLiteral("/.local/state/ru4/recovery")},
    };
    for (const auto &c : cases) {
        qputenv("XDG_STATE_HOME", c.stateHome);
        // An installed layout follows XDG_STATE_HOME when it is an absolute path, and otherwise
        // HOME/.local/state. A portable layout always uses the recovery folder under its own root,
        // whatever the environment holds.
        EXPECT_EQ(recoveryFolder(AppPaths::installed(QStringLiteral("/usr/lib/ru4"), dir.file("c"), dir.file("d"))), c.expected)
            << c.stateHome;
        EXPECT_EQ(recoveryFolder(AppPaths(QStringLiteral("/opt/portable"))), QStringLiteral("/opt/portable/recovery"));
    }
    qputenv("HOME", home);
    qputenv("XDG_STATE_HOME", state);
    // An unset variable reads back as empty. Putting that empty value back would leave it set, so
    // it is removed instead.
    if (state.isEmpty())
        qunsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace ru4::recovery
