#include "encryption/encryption_test_util.h"
#include "support/temp_folder.h"
#include "encryption/encryption_cipher.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace ru4::encryption {
namespace {

using test::entriesOf;
using test::TempFolder;

Result runFiles(const QString &source, const QString &target, const QByteArray &password, Direction direction,
                std::function<void(int)> progress = {}) {
    Request r;
    r.source = source;
    r.target = target;
    r.password = password;
    r.direction = direction;
    r.progress = std::move(progress);
    return run(r);
}

// Encrypts `text` (written to a file) and returns the encrypted bytes.
QByteArray encrypt(TempFolder &dir, const QByteArray &text, const QByteArray &password, Result *result = nullptr) {
    const QString source = dir.write("plain.txt", text);
    const Result r = runFiles(source, dir.file("secret.txt"), password, Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::Finished);
    if (result)
        *result = r;
    return dir.read("secret.txt");
}

QByteArray decrypt(TempFolder &dir, const QByteArray &secret, const QByteArray &password) {
    const QString source = dir.write("secret2.txt", secret);
    EXPECT_EQ(runFiles(source, dir.file("back.txt"), password, Direction::Decrypt).outcome, Outcome::Finished);
    return dir.read("back.txt");
}

bool hasBreakBytes(const QByteArray &bytes, qsizetype lines) {
    // The encrypted text has exactly one CR LF per line and no other 10, 13 or 26.
    return bytes.count('\n') != lines || bytes.count('\r') != lines || bytes.contains('\x1a');
}

// ---------------------------------------------------------------------------------------------

struct RoundTrip {
    const char *name;
    QByteArray text;  // ends with a line break
    QByteArray password;
    QByteArray back;  // what decrypting gives
};

TEST(CipherRoundTrip, RestoresTheTextWhenNoEncryptedByteIsABreak) {
    const QByteArray czech = "P\xf8\xed\x6c\x69\x9a \x9e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd k\xf9\xf2\r\n";  // cp1250
    const RoundTrip cases[] = {
        {"ascii", "The quick brown fox\r\njumps over\r\n\r\nthe lazy dog.\r\n", "KlicTajemstvi",
         "The quick brown fox\r\njumps over\r\n\r\nthe lazy dog.\r\n"},
        {"czech", czech + czech, "heslo", czech + czech},
        {"lf only", "one\ntwo\n\nthree\n", "abc", "one\r\ntwo\r\n\r\nthree\r\n"},
        {"one-byte password", "aaaa\r\nbbbb\r\n", "x", "aaaa\r\nbbbb\r\n"},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        Result r;
        const QByteArray secret = encrypt(dir, c.text, c.password, &r);
        ASSERT_FALSE(hasBreakBytes(secret, r.lines)) << "the case breaks the round trip's condition";
        EXPECT_NE(secret, c.back);
        EXPECT_EQ(decrypt(dir, secret, c.password), c.back);
    }
}

TEST(CipherRoundTrip, AnEncryptedLineBreakByteSplitsTheLineOnTheWayBack) {
    // 'a' (0x61) + 0xA9 = 0x10A: the encrypted byte is LF, which decrypting reads as a break.
    TempFolder dir;
    const QByteArray secret = encrypt(dir, "ab\r\n", "\xa9\x01");
    EXPECT_EQ(secret, QByteArray("\x0a\x63\r\n"));
    EXPECT_NE(decrypt(dir, secret, "\xa9\x01"), QByteArray("ab\r\n"));
}

TEST(CipherRoundTrip, ASourceWithoutAFinalBreakGainsCrLf) {
    TempFolder dir;
    Result r;
    const QByteArray secret = encrypt(dir, "abc\r\ndef", "pw", &r);
    EXPECT_EQ(r.lines, 2);
    EXPECT_TRUE(secret.endsWith("\r\n"));
    EXPECT_EQ(secret.size(), 10);
    EXPECT_EQ(decrypt(dir, secret, "pw"), QByteArray("abc\r\ndef\r\n"));
}

TEST(Cipher, LfOnlyBreaksCountTwoBytesEachSoTheCountRunsAheadOfTheSize) {
    TempFolder dir;
    Result r;
    const QByteArray secret = encrypt(dir, "a\nb\nc\n", "k", &r);
    EXPECT_EQ(r.size, 6);
    EXPECT_EQ(r.count, 9);
    EXPECT_EQ(r.percent, 100);
    EXPECT_EQ(secret.count("\r\n"), 3);
}

TEST(Cipher, ThePasswordPositionRunsOnAcrossLines) {
    // Three-byte password, two lines of two bytes: the second line uses bytes 3 and 1.
    TempFolder dir;
    const QByteArray secret = encrypt(dir, "\x10\x20\r\n\x30\x40\r\n", "\x01\x02\x03");
    EXPECT_EQ(secret, QByteArray("\x11\x22\r\n\x33\x41\r\n"));
    const QByteArray back = decrypt(dir, secret, "\x01\x02\x03");
    EXPECT_EQ(back, QByteArray("\x10\x20\r\n\x30\x40\r\n"));
}

TEST(Cipher, ArithmeticWrapsModulo256BothWays) {
    TempFolder dir;
    EXPECT_EQ(encrypt(dir, "\xff\xfe\n", "\x02\xff"), QByteArray("\x01\xfd\r\n"));
    EXPECT_EQ(decrypt(dir, "\x01\xfd\r\n", "\x02\xff"), QByteArray("\xff\xfe\r\n"));
}

TEST(Cipher, ReadingRulesMatchTheLineByLineModel) {
    struct Case {
        const char *name;
        QByteArray text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"only a break", "\n"},
        {"only a CR", "\r"},
        {"lone CR inside a line", "ab\rcd\r\nef\n"},
        {"CR CR LF", "ab\r\r\ncd"},
        {"CR at the end", "ab\ncd\r"},
        {"blank lines", "\n\r\n\n"},
        {"byte 26 ends the input", "ab\ncd\x1a" "ef\ngh\n"},
        {"byte 26 right after a break", "ab\n\x1a" "cd"},
        {"byte 26 first", "\x1a" "abc\n"},
        {"a line longer than the stretched key", QByteArray(10001, 'q') + "\r\n" + QByteArray(9, 'r')},
        {"breaks in every position of a word", "abcdefg\nabcdefgh\rabcdefghi\x1a"},
        {"every byte value", [] {
             QByteArray all;
             for (int i = 0; i < 256; ++i)
                 if (i != 26)
                     all += char(i);
             return all;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        EXPECT_EQ(encrypt(dir, c.text, "Heslo\xe8"), test::modelCipher(c.text, "Heslo\xe8", true));
        EXPECT_EQ(decrypt(dir, c.text, "Heslo\xe8"), test::modelCipher(c.text, "Heslo\xe8", false));
    }
}

TEST(Cipher, LargeFilesMatchTheModelAcrossReadPieces) {
    // Several pieces of the reader, with a CR LF split between two of them, a long line over a
    // piece boundary and a password whose length divides nothing.
    QRandomGenerator rng(16);
    QByteArray text;
    text.reserve(3 << 20);
    while (text.size() < (3 << 20)) {
        const int len = int(rng.bounded(200));
        for (int i = 0; i < len; ++i)
            text += char(32 + rng.bounded(224));
        text += rng.bounded(4) == 0 ? "\n" : "\r\n";
    }
    text[(1 << 20) - 1] = '\r';
    text[1 << 20] = '\n';
    text.replace('\x1a', 'z');
    const QByteArray password = "Jedenact_b";
    TempFolder dir;
    std::vector<int> seen;
    const QString source = dir.write("big.txt", text);
    const Result r = runFiles(source, dir.file("big.enc"), password, Direction::Encrypt,
                              [&seen](int p) { seen.push_back(p); });
    ASSERT_EQ(r.outcome, Outcome::Finished);
    EXPECT_EQ(dir.read("big.enc"), test::modelCipher(text, password, true));
    // The progress rises step by step to the end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), 50);
    EXPECT_EQ(seen.back(), r.percent);
    EXPECT_EQ(r.percent, progressPercent(r.count, r.size));
}

TEST(Cipher, AnEmptySourceWritesAnEmptyTarget) {
    TempFolder dir;
    dir.write("target.txt", "old contents");
    const QString source = dir.write("empty.txt", "");
    const Result r = runFiles(source, dir.file("target.txt"), "pw", Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::Finished);
    EXPECT_EQ(r.lines, 0);
    EXPECT_TRUE(QFileInfo::exists(dir.file("target.txt")));
    EXPECT_EQ(dir.read("target.txt"), QByteArray());
}

TEST(Cipher, ProgressIsTheCountOverTheSizeIn64BitsKeptAt100) {
    struct Case {
        std::int64_t count, size;
        int percent;
    };
    const Case cases[] = {
        {0, 0, 0},     {0, 10, 0},   {5, 10, 50},   {9, 10, 90},
        {12, 10, 100}, {3, 0, 100},  {std::int64_t(1) << 40, std::int64_t(1) << 41, 50},
        {(std::int64_t(1) << 36) - 1, std::int64_t(1) << 36, 99},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressPercent(c.count, c.size), c.percent) << c.count << " / " << c.size;
}

// ---------------------------------------------------------------------------------------------
// Refusals and failures leave the files as they were.

TEST(CipherRefuses, AnEmptyPasswordWithoutTouchingAnything) {
    TempFolder dir;
    const QString source = dir.write("a.txt", "text\r\n");
    EXPECT_EQ(runFiles(source, dir.file("b.txt"), "", Direction::Encrypt).outcome, Outcome::EmptyPassword);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"a.txt"}));
}

TEST(CipherRefuses, ATargetThatIsTheSourceUnderAnyName) {
    TempFolder dir;
    const QByteArray text = "keep me\r\n";
    const QString source = dir.write("a.txt", text);
    QDir(dir.path()).mkdir("sub");
    ASSERT_TRUE(QFile::link(source, dir.file("link.txt")));
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(dir.file("hard.txt")).constData()), 0);
    const QString names[] = {source, dir.path() + "/sub/../a.txt", dir.file("link.txt"), dir.file("hard.txt")};
    for (const QString &target : names) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(sameFile(source, target));
        EXPECT_EQ(runFiles(source, target, "pw", Direction::Encrypt).outcome, Outcome::SameFile);
        EXPECT_EQ(dir.read("a.txt"), text);
        EXPECT_TRUE(QFileInfo(dir.file("link.txt")).isSymLink());
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"a.txt", "hard.txt", "link.txt", "sub"}));
    EXPECT_FALSE(sameFile(source, dir.file("missing.txt")));
}

TEST(Cipher, AMissingSourceEndsTheRunBeforeTheTargetIsMade) {
    TempFolder dir;
    const Result r = runFiles(dir.file("missing.txt"), dir.file("b.txt"), "pw", Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::NoSource);
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

TEST(Cipher, AReadOnlySourceIsEnough) {
    TempFolder dir;
    test::openToOthers(dir.path());
    const QString source = dir.write("ro.txt", "abc\r\n");
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    test::Unprivileged nobody;
    ASSERT_TRUE(nobody.ok());
    QTemporaryDir out;  // a folder of the user the test runs as
    ASSERT_TRUE(out.isValid());
    const Result r = runFiles(source, out.filePath("out.txt"), "pw", Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::Finished);
    EXPECT_EQ(r.size, 5);
}

TEST(CipherFails, InAReadOnlyFolderWithNothingLeftBehind) {
    TempFolder dir;
    test::openToOthers(dir.path());
    const QString source = dir.write("a.txt", "text\r\n");
    QDir(dir.path()).mkdir("ro");
    const QString ro = dir.file("ro");
    dir.write("ro/old.txt", "old");
    test::makeReadOnly(ro);
    {
        test::Unprivileged nobody;
        ASSERT_TRUE(nobody.ok());
        for (const QString &target : {ro + "/new.txt", ro + "/old.txt"}) {
            const Result r = runFiles(source, target, "pw", Direction::Encrypt);
            EXPECT_EQ(r.outcome, Outcome::TargetUncreated) << target.toStdString();
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
    EXPECT_EQ(entriesOf(ro), QStringList({"old.txt"}));
    EXPECT_EQ(dir.read("ro/old.txt"), "old");
    test::openToOthers(ro);
}

TEST(CipherFails, AWriteFailurePartWayKeepsTheOldTarget) {
    TempFolder dir;
    const QString source = dir.write("big.txt", QByteArray(3 << 20, 'x') + "\r\n");
    dir.write("out.txt", "old");
    Result r;
    {
        test::FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.ok());
        r = runFiles(source, dir.file("out.txt"), "pw", Direction::Encrypt);
    }
    EXPECT_TRUE(r.outcome == Outcome::WriteFailed || r.outcome == Outcome::CloseFailed) << int(r.outcome);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(dir.read("out.txt"), "old");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"big.txt", "out.txt"}));
}

TEST(CipherFails, ACancelledRunKeepsTheOldTarget) {
    TempFolder dir;
    const QString source = dir.write("big.txt", QByteArray(3 << 20, 'x'));
    dir.write("out.txt", "old");
    std::atomic<bool> cancel{false};
    Request req;
    req.source = source;
    req.target = dir.file("out.txt");
    req.password = "pw";
    req.cancel = &cancel;
    req.progress = [&cancel](int) { cancel = true; };  // stop after the first piece
    EXPECT_EQ(run(req).outcome, Outcome::Cancelled);
    EXPECT_EQ(dir.read("out.txt"), "old");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"big.txt", "out.txt"}));
}

TEST(Cipher, ReplacingATargetKeepsItsPermissionsAndWritesThroughALink) {
    TempFolder dir;
    const QString source = dir.write("a.txt", "abc\r\n");
    const QString real = dir.write("real.txt", "old");
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(real, dir.file("link.txt")));
    ASSERT_EQ(runFiles(source, dir.file("link.txt"), "pw", Direction::Encrypt).outcome, Outcome::Finished);
    EXPECT_TRUE(QFileInfo(dir.file("link.txt")).isSymLink());
    EXPECT_EQ(dir.read("real.txt"), test::modelCipher("abc\r\n", "pw", true));
    EXPECT_EQ(QFile::permissions(real) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace
}  // namespace ru4::encryption
