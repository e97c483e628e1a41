/*
 * Runs encryption::run end to end on real files in a fresh TempFolder. Each test builds a Request
 * through makeRequest or runFiles, which set the cheapest KeyCost, then checks the Outcome, the
 * bytes written and the folder's entries afterwards. The sealed format is checked for exact round
 * trips, its header layout, the size rule in hasSealedSize and the refusal of any changed byte.
 * The old format is checked against test::modelCipher and modelLegacyDecrypt, with legacyContent
 * and hasBreakBytes deciding which texts it must refuse. A failing run must leave an existing
 * target as it was and add no entry; cases needing the superuser drop out or skip.
 */
#include "encryption/encryption_test_util.h"
#include "platform/codepage/codepage.h"
#include "support/temp_folder.h"
#include "encryption/encryption_cipher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace ru4::encryption {
namespace {

using test::entriesOf;
using test::TempFolder;

// The password as the window would take it from a field that shows these Windows-1250 bytes.
std::shared_ptr<const Secret> ansiPassword(const QByteArray &bytes) { return passwordBytes(codepage::fromAnsi(bytes)); }

// Decrypting runs keep the default Format::Sealed, yet results in the old-format tests report
// Format::Legacy, so on decryption the format comes from the file and this field matters only for
// encrypting.
Request makeRequest(const QString &source, const QString &target, const QByteArray &password, Direction direction,
                    Format format = Format::Sealed) {
    Request r;
    r.source = source;
    r.target = target;
    // The password goes through the Windows-1250 decoding first, so a byte such as 0xE8 arrives as
    // the character it shows, not as a raw byte.
    r.password = ansiPassword(password);
    r.direction = direction;
    r.format = format;
    r.cost = KeyCost::cheapest();  // the file handling is what these tests look at
    return r;
}

// Progress is set after makeRequest, so a default, empty function leaves the request without a
// callback.
Result runFiles(const QString &source, const QString &target, const QByteArray &password, Direction direction,
                Format format = Format::Sealed, std::function<void(int)> progress = {}) {
    Request r = makeRequest(source, target, password, direction, format);
    r.progress = std::move(progress);
    return run(r);
}

// Encrypts `text` (written to a file) and returns the encrypted bytes.
QByteArray encrypt(TempFolder &dir, const QByteArray &text, const QByteArray &password, Format format,
                   Result *result = nullptr) {
    // The fixed names plain.txt and secret.txt are why tests that list the folder afterwards
    // expect these two entries.
    const QString source = dir.write("plain.txt", text);
    const Result r = runFiles(source, dir.file("secret.txt"), password, Direction::Encrypt, format);
    // EXPECT rather than ASSERT: the helper still returns whatever secret.txt holds, and the
    // calling test goes on to report its own mismatch.
    EXPECT_EQ(r.outcome, Outcome::Finished);
    if (result)
        *result = r;
    return dir.read("secret.txt");
}

// Writes the input under secret2.txt and decrypts it to back.txt, so it can follow encrypt in the
// same folder without overwriting secret.txt.
QByteArray decrypt(TempFolder &dir, const QByteArray &secret, const QByteArray &password, Result *result = nullptr) {
    const QString source = dir.write("secret2.txt", secret);
    const Result r = runFiles(source, dir.file("back.txt"), password, Direction::Decrypt);
    EXPECT_EQ(r.outcome, Outcome::Finished);
    if (result)
        *result = r;
    return dir.read("back.txt");
}

QByteArray legacyEncrypt(TempFolder &dir, const QByteArray &text, const QByteArray &password, Result *r = nullptr) {
    return encrypt(dir, text, password, Format::Legacy, r);
}

// Whether a sealed file of n bytes has the size the format gives it: the header, the bytes and
// 17 bytes per chunk of 64 KiB. A file of whole chunks may end with one more, empty final chunk
// (when it fills the writer's last block of reading).
bool hasSealedSize(qint64 size, qint64 n) {
    // Rounds up to whole chunks with at least one, so n = 0 still pays one chunk's overhead; for n
    // = kChunkSize + 1 the division gives 2 * kChunkSize / kChunkSize = 2 chunks.
    const qint64 chunks = std::max<qint64>(1, (n + kChunkSize - 1) / kChunkSize);
    const qint64 base = kHeaderSize + n + chunks * kChunkOverhead;
    // The larger size is allowed only for a positive whole number of chunks; for n = 0 the only
    // size accepted is kHeaderSize + kChunkOverhead.
    return size == base || (n > 0 && n % kChunkSize == 0 && size == base + kChunkOverhead);
}

// The seed makes the bytes repeatable: two calls with the same n and seed give the same data.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    // fillRange writes n / 4 words of 32 bits and the loop fills the 0 to 3 bytes left over one by
    // one; for n = 10 it fills 8 bytes as words, then indices 8 and 9.
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        bytes[i] = char(rng.bounded(256));
    return bytes;
}

// =============================================================================================
// The sealed format

TEST(SealedRoundTrip, GivesBackExactlyTheBytesForEveryKindOfInput) {
    // Eight bytes long; the breaks case below places its marks against this length.
    const QByteArray password = "tajne123";
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += char(i);
    // CR, LF, CR LF and 26 at every position of the password's cycle, with text around them.
    QByteArray breaks;
    // Each block puts `at` bytes of 'a' before the mark and password.size() - at bytes of 'b'
    // after it.
    for (int at = 0; at < password.size(); ++at)
        for (const QByteArray &mark : {QByteArray("\n"), QByteArray("\r"), QByteArray("\r\n"), QByteArray("\x1a")})
            breaks += QByteArray(at, 'a') + mark + QByteArray(password.size() - at, 'b');
    const QByteArray czech = "\xf8" "eka te\xe8" "e\r\n\xf8\xe1" "dek dva\nt\xf8" "et\xed";  // cp1250, no final break
    struct Case {
        const char *name;
        QByteArray text;
    };
    // The inputs run from empty through exact and one-past chunk boundaries to 20 MiB, so
    // hasSealedSize is checked on single-chunk and multi-chunk files.
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"one byte 26", "\x1a"},
        {"bytes 0 to 255", allBytes},
        {"bytes 255 to 0 twice", [&] {
             QByteArray r = allBytes;
             std::reverse(r.begin(), r.end());
             return r + r;
         }()},
        {"breaks at every password position", breaks},
        {"no final line break", "line one\r\nline two"},
        {"czech text", czech},
        {"one chunk exactly", QByteArray(kChunkSize, 'c')},
        {"one chunk and a byte", QByteArray(kChunkSize + 1, 'c')},
        {"1 MiB exactly", randomBytes(16 * kChunkSize, 7)},
        {"5 chunks and a half", randomBytes(5 * kChunkSize + kChunkSize / 2, 9)},
        {"20 MB random", randomBytes(20 << 20, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case keeps the fixed file names of encrypt and decrypt from meeting a
        // previous case's files.
        TempFolder dir;
        Result r;
        const QByteArray secret = encrypt(dir, c.text, password, Format::Sealed, &r);
        EXPECT_EQ(r.format, Format::Sealed);
        EXPECT_TRUE(secret.startsWith(QByteArray(kMagic, sizeof kMagic)));
        EXPECT_TRUE(hasSealedSize(secret.size(), c.text.size())) << secret.size();
        // Only texts of 16 bytes or more are searched for, as a shorter piece such as a single
        // byte could occur among the encrypted bytes by chance.
        if (c.text.size() >= 16) {
            EXPECT_FALSE(secret.contains(c.text.left(16))) << "the text shows through";
        }
        Result back;
        // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing both buffers, which
        // reach 20 MiB here.
        EXPECT_TRUE(decrypt(dir, secret, password, &back) == c.text);
        EXPECT_EQ(back.format, Format::Sealed);
        // Decryption must report the full 100 percent when it ends.
        EXPECT_EQ(back.percent, 100);
    }
}

TEST(SealedFormat, StoresTheModerateLimitsAndARandomSaltInItsHeader) {
    TempFolder dir;
    const QString source = dir.write("a.txt", "the same text\r\n");
    // The one-line source fits in a single chunk, which gives the size checked below.
    Request r = makeRequest(source, dir.file("one.sif"), "pw", Direction::Encrypt);
    // Moderate rather than cheapest cost, so the header carries those limits and key derivation
    // takes measurable time.
    r.cost = KeyCost::moderate();
    const Result first = run(r);
    ASSERT_EQ(first.outcome, Outcome::Finished);
    EXPECT_GT(first.keySeconds, 0.0);
    r.target = dir.file("two.sif");
    ASSERT_EQ(run(r).outcome, Outcome::Finished);
    const QByteArray one = dir.read("one.sif");
    const QByteArray two = dir.read("two.sif");
    // 15 is the length of "the same text\r\n": 13 characters and CR LF, in one chunk.
    ASSERT_EQ(one.size(), kHeaderSize + 15 + kChunkOverhead);
    EXPECT_EQ(one[8], char(1));  // version
    EXPECT_EQ(one[9], char(2));  // Argon2id
    // Reads eight bytes as a little-endian number: the loop starts at the highest byte, at + 7,
    // and shifts each lower one in, so bytes 01 00 00 00 00 00 00 00 give 1.
    auto le64 = [](const QByteArray &b, int at) {
        quint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | quint8(b[at + i]);
        return v;
    };
    // The operations limit sits in bytes 10 to 17 and the memory limit in bytes 18 to 25.
    EXPECT_EQ(le64(one, 10), KeyCost::moderate().operations);
    EXPECT_EQ(le64(one, 18), KeyCost::moderate().memory);
    // Both files used the same cost, so the first 26 bytes (magic, version, algorithm and both
    // limits) agree, while the 16-byte salt starting at 26 differs.
    EXPECT_EQ(one.left(26), two.left(26));
    EXPECT_NE(one.mid(26, 16), two.mid(26, 16)) << "the salt is the same";
    // The bytes after the salt differ too, so the same text and password never give the same
    // encrypted file twice in these runs.
    EXPECT_NE(one.mid(42), two.mid(42));
    // The file names the cost, so decrypting needs no more than the password.
    EXPECT_EQ(decrypt(dir, one, "pw"), QByteArray("the same text\r\n"));
}

TEST(SealedFormat, ThePasswordIsItsTextWhicheverWayACharacterWasTyped) {
    const QString composed = QStringLiteral("\u0159eka");      // ř as one character
    const QString decomposed = QStringLiteral("r\u030ceka");   // r and a combining caron
    // Both spellings give the same bytes, and those bytes are the UTF-8 of the composed form, so
    // the password is brought to composed characters before use.
    const auto a = passwordBytes(composed);
    const auto b = passwordBytes(decomposed);
    ASSERT_EQ(a->size(), b->size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(a->data()), qsizetype(a->size())),
              QByteArray(reinterpret_cast<const char *>(b->data()), qsizetype(b->size())));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(a->data()), qsizetype(a->size())),
              composed.toUtf8());
    // Characters outside Windows-1250 are part of the password, not turned into "?".
    EXPECT_NE(QByteArray(reinterpret_cast<const char *>(passwordBytes(QStringLiteral("\u4e00"))->data()), 3),
              QByteArray(reinterpret_cast<const char *>(passwordBytes(QStringLiteral("\u4e8c"))->data()), 3));
}

TEST(SealedFormat, AWrongPasswordWritesNothingAndKeepsTheOldTarget) {
    TempFolder dir;
    // The right password is "spravne"; the wrong ones below differ in one letter, in the case of
    // the last letter and by a trailing space, so none is trimmed or folded into a match.
    const QByteArray secret = encrypt(dir, "secret text\r\n", "spravne", Format::Sealed);
    const QString source = dir.write("secret.sif", secret);
    dir.write("out.txt", "old");
    for (const QByteArray &wrong : {QByteArray("spatne"), QByteArray("spravnE"), QByteArray("spravne ")}) {
        SCOPED_TRACE(wrong.constData());
        const Result r = runFiles(source, dir.file("out.txt"), wrong, Direction::Decrypt);
        EXPECT_EQ(r.outcome, Outcome::WrongPassword);
        EXPECT_EQ(dir.read("out.txt"), "old");
        // Checked before the second run, so a new.txt left by an earlier pass of the loop would
        // show.
        EXPECT_FALSE(QFileInfo::exists(dir.file("new.txt")));
        EXPECT_EQ(runFiles(source, dir.file("new.txt"), wrong, Direction::Decrypt).outcome, Outcome::WrongPassword);
        EXPECT_FALSE(QFileInfo::exists(dir.file("new.txt")));
    }
    // Only the files the test wrote remain, so a refused decryption leaves no temporary file
    // behind.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"out.txt", "plain.txt", "secret.sif", "secret.txt"}));
}

TEST(SealedFormat, AnyChangedByteIsFoundAndNothingIsWritten) {
    // Three full chunks and a short last one.
    TempFolder dir;
    // Three full chunks and a short fourth of 1000 bytes, so the offset of the last chunk is
    // known.
    const QByteArray text = randomBytes(3 * kChunkSize + 1000, 3);
    const QByteArray secret = encrypt(dir, text, "pw", Format::Sealed);
    ASSERT_TRUE(hasSealedSize(secret.size(), text.size()));
    // On disk each chunk takes its kChunkSize bytes of text plus kChunkOverhead.
    const qsizetype chunk = kChunkSize + kChunkOverhead;
    // The short last chunk starts after the header and three full chunks; cutting there drops
    // exactly that chunk.
    const qsizetype lastChunk = kHeaderSize + 3 * chunk;
    struct Case {
        const char *name;
        std::function<QByteArray(QByteArray)> change;
    };
    // XOR with the nonzero 0x5a changes the byte whatever its value, so each flip case differs
    // from the original.
    auto flip = [](qsizetype at) {
        return [at](QByteArray b) {
            b[at] = char(b[at] ^ 0x5a);
            return b;
        };
    };
    const Case cases[] = {
        {"magic, first byte", flip(0)},
        {"magic, sixth byte", flip(5)},
        {"version", flip(8)},
        {"algorithm", flip(9)},
        {"operations limit", flip(10)},
        {"memory limit, low byte", flip(19)},
        {"memory limit, high byte", flip(24)},
        {"salt", flip(30)},
        {"stream header", flip(50)},
        {"first chunk", flip(kHeaderSize + 5)},
        {"middle chunk", flip(kHeaderSize + chunk + chunk / 2)},
        {"middle chunk's tag", flip(kHeaderSize + chunk)},
        {"last chunk", flip(lastChunk + 500)},
        {"last chunk's MAC", flip(secret.size() - 1)},
        {"last chunk cut off", [&](QByteArray b) { return b.left(lastChunk); }},
        {"last byte cut off", [](QByteArray b) { return b.chopped(1); }},
        {"a byte added", [](QByteArray b) { return b + 'x'; }},
        {"a chunk taken out", [&](QByteArray b) { return b.remove(kHeaderSize + chunk, chunk); }},
        {"two chunks swapped", [&](QByteArray b) {
             const QByteArray one = b.mid(kHeaderSize, chunk);
             const QByteArray two = b.mid(kHeaderSize + chunk, chunk);
             return b.replace(kHeaderSize, chunk, two).replace(kHeaderSize + chunk, chunk, one);
         }},
        {"header only", [](QByteArray b) { return b.left(kHeaderSize); }},
        {"half a header", [](QByteArray b) { return b.left(30); }},
    };
    dir.write("out.bin", "old");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray changed = c.change(secret);
        // Makes sure each change really alters the file; otherwise a case would pass by decrypting
        // unchanged data.
        ASSERT_NE(changed, secret);
        const QString source = dir.write("changed.sif", changed);
        const Result r = runFiles(source, dir.file("out.bin"), "pw", Direction::Decrypt);
        // Tampering of every kind here, truncation, reordering or a bad header, gets the same
        // outcome as a wrong password.
        EXPECT_EQ(r.outcome, Outcome::WrongPassword);
        EXPECT_EQ(dir.read("out.bin"), "old");
        // After each case the folder holds only changed.sif, the old target and the two files
        // encrypt left, so nothing partial is kept.
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"changed.sif", "out.bin", "plain.txt", "secret.txt"}));
    }
    // The unchanged file still decrypts.
    EXPECT_TRUE(decrypt(dir, secret, "pw") == text);
}

TEST(SealedFormat, AHeaderAskingForAHugeKeyCostIsRefusedAtOnce) {
    TempFolder dir;
    QByteArray secret = encrypt(dir, "text", "pw", Format::Sealed);
    // Writes v little-endian over eight bytes, the reverse of le64 in the header test, into the
    // limit fields at offsets 10 and 18.
    auto put64 = [&secret](int at, quint64 v) {
        for (int i = 0; i < 8; ++i)
            secret[at + i] = char(v >> (8 * i));
    };
    struct Case {
        const char *name;
        quint64 operations, memory;
    };
    // The cases reuse one secret; each writes both limits, so no value carries over from the case
    // before.
    const Case cases[] = {
        {"a terabyte of memory", 1, quint64(1) << 40},
        {"billions of passes", 0xffffffffull, 8192},
        {"no passes", 0, 8192},
        {"no memory", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put64(10, c.operations);
        put64(18, c.memory);
        const QString source = dir.write("huge.sif", secret);
        // The five-second bound can hold only if the header's limits are refused before a key is
        // derived with them.
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runFiles(source, dir.file("out.txt"), "pw", Direction::Decrypt).outcome, Outcome::WrongPassword);
        EXPECT_LT(timer.elapsed(), 5000);
        // The refusal comes before the target is created.
        EXPECT_FALSE(QFileInfo::exists(dir.file("out.txt")));
    }
}

// =============================================================================================
// The old format

// Decrypts by the old rule as the current version reads it: only CR LF ends a line; every other
// byte is shifted back; every line is written with CR LF.
QByteArray modelLegacyDecrypt(const QByteArray &secret, const QByteArray &password) {
    // k is the password position and is never reset at a line break, so the password runs on from
    // one line into the next.
    QByteArray out;
    qsizetype k = 0;
    qsizetype at = 0;
    while (at < secret.size()) {
        // A piece with no CR LF after it runs to the end of the input and still gets CR LF
        // appended below; so "ab" decrypts to two shifted bytes plus CR LF, and empty input gives
        // empty output.
        qsizetype end = secret.indexOf("\r\n", at);
        const qsizetype next = end < 0 ? secret.size() : end + 2;
        if (end < 0)
            end = secret.size();
        for (qsizetype i = at; i < end; ++i) {
            // Unsigned subtraction masked to 8 bits wraps, so 0x01 minus 0x02 gives 0xFF.
            out += char((quint8(secret[i]) - quint8(password[k])) & 0xff);
            k = (k + 1) % password.size();
        }
        out += "\r\n";
        at = next;
    }
    return out;
}

// What the old format's reader of older versions would take for a break or the end.
bool hasBreakBytes(const QByteArray &lineContent) {
    return lineContent.contains('\n') || lineContent.contains('\r') || lineContent.contains('\x1a');
}

// The encrypted line content the old rule makes of text, without the breaks: the lines' bytes
// follow one another and the password runs on across them.
QByteArray legacyContent(QByteArray text, const QByteArray &password) {
    // Byte 26 ends the text here, so nothing after it is enciphered or checked.
    if (const qsizetype eof = text.indexOf('\x1a'); eof >= 0)
        text.truncate(eof);
    // Dropping every CR and LF joins the lines, just as the password position runs on across them.
    text.replace("\r", "").replace("\n", "");
    // chopped(2) removes the final two bytes, the line ending that the encrypted output ends with;
    // an empty text gives no content at all.
    return text.isEmpty() ? QByteArray() : test::modelCipher(text, password, true).chopped(2);
}

TEST(LegacyFormat, EncryptsAsOlderVersionsDidAndDecryptsBack) {
    const QByteArray czech = "P\xf8\xed\x6c\x69\x9a \x9e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd k\xf9\xf2\r\n";  // cp1250
    struct Case {
        const char *name;
        QByteArray text;  // ends with a line break
        QByteArray password;
        QByteArray back;  // what decrypting gives
    };
    // Each text ends with a line break, so encryption adds none; the "lf only" case shows LF-only
    // breaks coming back as CR LF.
    const Case cases[] = {
        {"ascii", "The quick brown fox\r\njumps over\r\n\r\nthe lazy dog.\r\n", "KlicTajemstvi",
         "The quick brown fox\r\njumps over\r\n\r\nthe lazy dog.\r\n"},
        {"czech", czech + czech, "heslo", czech + czech},
        {"lf only", "one\ntwo\n\nthree\n", "abc", "one\r\ntwo\r\n\r\nthree\r\n"},
        {"one-byte password", "aaaa\r\nbbbb\r\n", "x", "aaaa\r\nbbbb\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        Result r;
        const QByteArray secret = legacyEncrypt(dir, c.text, c.password, &r);
        EXPECT_EQ(r.format, Format::Legacy);
        // The encrypted bytes must equal the model's exactly, not merely decrypt back.
        EXPECT_EQ(secret, test::modelCipher(c.text, c.password, true));
        // Catches a run that writes the text unchanged.
        EXPECT_NE(secret, c.back);
        Result back;
        EXPECT_EQ(decrypt(dir, secret, c.password, &back), c.back);
        EXPECT_EQ(back.format, Format::Legacy);
    }
}

TEST(LegacyFormat, RefusesWhenAShiftedByteWouldReadAsABreakOrTheEnd) {
    // 'a' (0x61) + 0xA9 = 0x10A: LF. 'a' + 0xAC = CR. 'a' + 0xB9 = 26.
    struct Case {
        const char *name;
        QByteArray text, password;
    };
    const Case cases[] = {
        {"LF", "ab\r\n", "\xa9\x01"},
        {"CR", "xa\r\n", "\x01\xac"},
        {"26", "line\r\nab", "\x01\x01\x01\x01\xb9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString source = dir.write("plain.txt", c.text);
        dir.write("old.txt", "old");
        // Checks first that the model agrees the case is unsafe, so the refusal below is not
        // judged against a wrong example.
        ASSERT_TRUE(hasBreakBytes(legacyContent(c.text, c.password)));
        Result r = runFiles(source, dir.file("old.txt"), c.password, Direction::Encrypt, Format::Legacy);
        // Refused before the old target is touched, whether the target exists (old.txt) or not
        // (new.txt).
        EXPECT_EQ(r.outcome, Outcome::LegacyUnsafe);
        EXPECT_EQ(dir.read("old.txt"), "old");
        r = runFiles(source, dir.file("new.txt"), c.password, Direction::Encrypt, Format::Legacy);
        EXPECT_EQ(r.outcome, Outcome::LegacyUnsafe);
        // The listing is taken before the sealed round trip below, which adds its own files.
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"old.txt", "plain.txt"}));
        // The sealed format takes the same text and password.
        EXPECT_EQ(decrypt(dir, encrypt(dir, c.text, c.password, Format::Sealed), c.password), c.text);
    }
    // Far into a long file the refusal still leaves nothing.
    TempFolder dir;
    // 'q' is 0x71 and 0x71 + 0x21 = 0x92, no break byte, so only the last byte, 3 MiB in, calls
    // for the refusal.
    const QString source = dir.write("long.txt", QByteArray(3 << 20, 'q') + "\xf9");  // 0xF9 + 0x21 = 26
    EXPECT_EQ(runFiles(source, dir.file("out.txt"), "\x21", Direction::Encrypt, Format::Legacy).outcome,
              Outcome::LegacyUnsafe);
    // Nothing written for those 3 MiB remains.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"long.txt"}));
}

TEST(LegacyFormat, AFileWhoseEncryptedTextHoldsLoneBreakBytesDecryptsRight) {
    // Made by the old rule, which wrote whatever the shift gave: a lone 10, 13 or 26 inside a
    // line is text, only CR LF ends one.
    struct Case {
        const char *name;
        QByteArray text, password;
    };
    // For "13 ending the file", 'x' + 0x01 is 'y' and 'a' + 0xAC is CR, so the encrypted line y CR
    // holds a CR with no LF after it, which must decrypt as text.
    const Case cases[] = {
        {"a lone 10", "ab\r\ncd\r\n", "\xa9\x01"},
        {"a lone 13", "xa\r\n", "\x01\xac"},
        {"a 26", "line\r\nab\r\n", "\x01\x01\x01\x01\xb9"},
        {"10 then 13", "aa\r\n", "\xa9\xac"},  // the encrypted line is LF CR
        {"13 ending the file", "xa", "\x01\xac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // The secret comes from the model rather than from run, which would refuse these texts
        // because a line holds a lone break byte.
        const QByteArray secret = test::modelCipher(c.text, c.password, true);
        // Decryption ends every line, the last one included, with CR LF.
        QByteArray expected = c.text;
        if (!expected.endsWith("\r\n"))
            expected += "\r\n";
        EXPECT_EQ(decrypt(dir, secret, c.password), expected);
        // Also without the last line break.
        EXPECT_EQ(decrypt(dir, secret.chopped(2), c.password), expected);
    }
}

TEST(LegacyFormat, ReadingRulesMatchTheLineByLineModel) {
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
    // The last byte, 0xE8, lies outside ASCII, so the shift reaches the upper byte values.
    const QByteArray password = "Heslo\xe8";
    // Counts refusals; the final check needs at least one, so the refusal branch is surely
    // exercised.
    int refused = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // Encrypting: the model's result, or a refusal when that result has a byte that would
        // read as a break.
        const QByteArray model = test::modelCipher(c.text, password, true);
        const QString source = dir.write("plain.txt", c.text);
        const Result r = runFiles(source, dir.file("secret.txt"), password, Direction::Encrypt, Format::Legacy);
        // Refusal is expected exactly when the model's joined content holds a break byte;
        // otherwise the output must match the model byte for byte.
        if (hasBreakBytes(legacyContent(c.text, password))) {
            ++refused;
            EXPECT_EQ(r.outcome, Outcome::LegacyUnsafe);
            EXPECT_FALSE(QFileInfo::exists(dir.file("secret.txt")));
        } else {
            EXPECT_EQ(r.outcome, Outcome::Finished);
            EXPECT_EQ(dir.read("secret.txt"), model);
        }
        // Decrypting any headerless bytes: only CR LF ends a line.
        EXPECT_EQ(decrypt(dir, c.text, password), modelLegacyDecrypt(c.text, password));
    }
    EXPECT_GT(refused, 0);
}

TEST(LegacyFormat, ASourceWithoutAFinalBreakGainsCrLf) {
    TempFolder dir;
    Result r;
    // Two lines, the second without a break.
    const QByteArray secret = legacyEncrypt(dir, "abc\r\ndef", "pw", &r);
    EXPECT_EQ(r.lines, 2);
    EXPECT_TRUE(secret.endsWith("\r\n"));
    // 10 bytes: 3, CR LF, 3, and the CR LF the run adds.
    EXPECT_EQ(secret.size(), 10);
    EXPECT_EQ(decrypt(dir, secret, "pw"), QByteArray("abc\r\ndef\r\n"));
}

TEST(LegacyFormat, LfOnlyBreaksCountTwoBytesEachSoTheCountRunsAheadOfTheSize) {
    TempFolder dir;
    Result r;
    const QByteArray secret = legacyEncrypt(dir, "a\nb\nc\n", "k", &r);
    EXPECT_EQ(r.size, 6);
    // The count runs to 9 against a size of 6: three letters plus two for each of the three LF
    // breaks, each written as CR LF.
    EXPECT_EQ(r.count, 9);
    // 9 over 6 would be above 100 percent; the result is held at 100.
    EXPECT_EQ(r.percent, 100);
    EXPECT_EQ(secret.count("\r\n"), 3);
}

TEST(LegacyFormat, ThePasswordPositionRunsOnAcrossLines) {
    // Three-byte password, two lines of two bytes: the second line uses bytes 3 and 1.
    TempFolder dir;
    // 0x10 + 1 = 0x11 and 0x20 + 2 = 0x22, then 0x30 + 3 = 0x33 and 0x40 + 1 = 0x41.
    const QByteArray secret = legacyEncrypt(dir, "\x10\x20\r\n\x30\x40\r\n", "\x01\x02\x03");
    EXPECT_EQ(secret, QByteArray("\x11\x22\r\n\x33\x41\r\n"));
    const QByteArray back = decrypt(dir, secret, "\x01\x02\x03");
    EXPECT_EQ(back, QByteArray("\x10\x20\r\n\x30\x40\r\n"));
}

TEST(LegacyFormat, ArithmeticWrapsModulo256BothWays) {
    TempFolder dir;
    // 0xFF + 0x02 = 0x101, kept as 0x01; 0xFE + 0xFF = 0x1FD, kept as 0xFD; the LF break comes out
    // as CR LF.
    EXPECT_EQ(legacyEncrypt(dir, "\xff\xfe\n", "\x02\xff"), QByteArray("\x01\xfd\r\n"));
    // Subtracting back: 0x01 - 0x02 wraps to 0xFF and 0xFD - 0xFF to 0xFE.
    EXPECT_EQ(decrypt(dir, "\x01\xfd\r\n", "\x02\xff"), QByteArray("\xff\xfe\r\n"));
}

TEST(LegacyFormat, ThePasswordIsTheWindows1250FormOfItsText) {
    TempFolder dir;
    const QString source = dir.write("plain.txt", "abc\r\n");
    // The empty password given to makeRequest is replaced below by one built from text, without
    // the Windows-1250 decoding that ansiPassword applies.
    Request r = makeRequest(source, dir.file("out.txt"), {}, Direction::Encrypt, Format::Legacy);
    r.password = passwordBytes(QStringLiteral("čaj €"));
    ASSERT_EQ(run(r).outcome, Outcome::Finished);
    // In Windows-1250 č is 0xE8 and € is 0x80, the bytes the expected password holds.
    EXPECT_EQ(dir.read("out.txt"), test::modelCipher("abc\r\n", "\xe8" "aj \x80", true));
}

TEST(LegacyFormat, LargeFilesMatchTheModelAcrossReadPieces) {
    // Several pieces of the reader, with a CR LF split between two of them, a long line over a
    // piece boundary and a password whose length divides nothing. Printable text and a password
    // of letters never shift into a break byte.
    QRandomGenerator rng(16);
    // Lines of 0 to 199 printable bytes from 32 to 127; about one in four ends with LF alone, the
    // rest with CR LF.
    QByteArray text;
    text.reserve(3 << 20);
    while (text.size() < (3 << 20)) {
        const int len = int(rng.bounded(200));
        for (int i = 0; i < len; ++i)
            text += char(32 + rng.bounded(96));
        text += rng.bounded(4) == 0 ? "\n" : "\r\n";
    }
    // Overwrites the bytes at offsets 1 MiB - 1 and 1 MiB with CR and LF, so a CR LF pair
    // straddles that offset whatever was generated there.
    text[(1 << 20) - 1] = '\r';
    text[1 << 20] = '\n';
    const QByteArray password = "Jedenact_b";
    TempFolder dir;
    std::vector<int> seen;
    const QString source = dir.write("big.txt", text);
    const Result r = runFiles(source, dir.file("big.enc"), password, Direction::Encrypt, Format::Legacy,
                              [&seen](int p) { seen.push_back(p); });
    ASSERT_EQ(r.outcome, Outcome::Finished);
    const QByteArray secret = dir.read("big.enc");
    EXPECT_EQ(secret, test::modelCipher(text, password, true));
    // The progress rises step by step to the end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The first report must come before half the file is done, so progress is reported along the
    // way and not only at the end.
    EXPECT_LT(seen.front(), 50);
    EXPECT_EQ(seen.back(), r.percent);
    // The final percent comes from count and size, where count includes the LF-only breaks widened
    // to CR LF.
    EXPECT_EQ(r.percent, progressPercent(r.count, r.size));
    // Back again, with CR LF pairs over the boundaries of the decrypting reader's pieces too.
    EXPECT_EQ(decrypt(dir, secret, password), QByteArray(text).replace("\r\n", "\n").replace("\n", "\r\n"));
}

TEST(LegacyFormat, ACrAtTheEndOfAReadPieceIsTextUnlessAnLfFollows) {
    // Encrypted text (made by the old rule) whose byte at the end of one of the decrypting
    // reader's pieces is a CR, once followed by LF (a break) and once by another byte (text).
    const QByteArray password = "\x01";
    for (const char after : {'\n', 'x'}) {
        SCOPED_TRACE(after == '\n' ? "LF" : "x");
        // (1 << 20) - 1 bytes of 'b' put the CR at index (1 << 20) - 1, the last byte of the first
        // MiB.
        QByteArray secret((1 << 20) - 1, 'b');
        secret += '\r';
        secret += after;
        secret += "cd\r\n";
        TempFolder dir;
        // With LF after it the CR ends the line; with 'x' after it the CR stays text and is
        // shifted back like any other byte.
        EXPECT_EQ(decrypt(dir, secret, password), modelLegacyDecrypt(secret, password));
    }
}

// =============================================================================================
// Both formats

TEST(Cipher, AnEmptySourceWritesAnEmptyFile) {
    for (const Format format : {Format::Sealed, Format::Legacy}) {
        TempFolder dir;
        // An existing target with content must be replaced, neither kept nor appended to.
        dir.write("target.txt", "old contents");
        const QString source = dir.write("empty.txt", "");
        const Result r = runFiles(source, dir.file("target.txt"), "pw", Direction::Encrypt, format);
        EXPECT_EQ(r.outcome, Outcome::Finished);
        EXPECT_EQ(r.lines, 0);
        const QByteArray secret = dir.read("target.txt");
        // Sealed output is the header plus one empty chunk; the old format writes nothing when
        // there are no lines.
        EXPECT_EQ(secret.size(), format == Format::Sealed ? kHeaderSize + kChunkOverhead : 0);
        EXPECT_EQ(decrypt(dir, secret, "pw"), QByteArray());
    }
}

TEST(Cipher, ProgressRisesToTheEndOfASealedRun) {
    TempFolder dir;
    const QString source = dir.write("big.bin", randomBytes(5 << 20, 5));
    std::vector<int> seen;
    const Result r = runFiles(source, dir.file("big.sif"), "pw", Direction::Encrypt, Format::Sealed,
                              [&seen](int p) { seen.push_back(p); });
    ASSERT_EQ(r.outcome, Outcome::Finished);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The last report of a sealed run is exactly 100.
    EXPECT_EQ(seen.back(), 100);
}

TEST(Cipher, ProgressIsTheCountOverTheSizeIn64BitsKeptAt100) {
    struct Case {
        std::int64_t count, size;
        int percent;
    };
    // Worked values: 5 of 10 is 50; 12 of 10 is held at 100; a nonzero count over size 0 is 100,
    // while 0 over 0 is 0; 2^40 over 2^41 is 50 with both values beyond 32 bits; (2^36 - 1) over
    // 2^36 is 99.99..., rounded down to 99.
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
    for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
        // An empty password is refused in both directions before any file is made.
        EXPECT_EQ(runFiles(source, dir.file("b.txt"), "", direction).outcome, Outcome::EmptyPassword);
        Request none = makeRequest(source, dir.file("b.txt"), "", direction);
        // reset() leaves the request with no password object at all, a case apart from an empty
        // one.
        none.password.reset();
        EXPECT_EQ(run(none).outcome, Outcome::EmptyPassword);
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"a.txt"}));
}

TEST(CipherRefuses, ATargetThatIsTheSourceUnderAnyName) {
    TempFolder dir;
    const QByteArray text = "keep me\r\n";
    const QString source = dir.write("a.txt", text);
    // The sub folder lets a path reach a.txt through "sub/..", a different string for the same
    // file.
    QDir(dir.path()).mkdir("sub");
    ASSERT_TRUE(QFile::link(source, dir.file("link.txt")));
    // A hard link gives a.txt a second name with no link to follow, so sameFile must compare the
    // files themselves, not their paths.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(dir.file("hard.txt")).constData()), 0);
    const QString names[] = {source, dir.path() + "/sub/../a.txt", dir.file("link.txt"), dir.file("hard.txt")};
    for (const QString &target : names) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_TRUE(sameFile(source, target));
        // Refused as SameFile, so the source keeps its text and the symbolic link is not replaced
        // by a file.
        EXPECT_EQ(runFiles(source, target, "pw", Direction::Encrypt).outcome, Outcome::SameFile);
        EXPECT_EQ(dir.read("a.txt"), text);
        EXPECT_TRUE(QFileInfo(dir.file("link.txt")).isSymLink());
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"a.txt", "hard.txt", "link.txt", "sub"}));
    // A path to no file is not the same file as the source.
    EXPECT_FALSE(sameFile(source, dir.file("missing.txt")));
}

// Makes a character device like /dev/full (1, 7) inside the test's folder; only the superuser
// may, so the caller skips the case otherwise.
bool makeDevice(const QString &path) {
    // A refused mknod returns false, which the callers take as the reason to leave the device case
    // out.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;
}

TEST(CipherRefuses, ASourceThatIsNotARegularFileWithoutWaitingOnIt) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder");
    QStringList sources = {dir.file("pipe"), dir.file("folder")};
    // The device joins the sources only when makeDevice succeeds.
    if (makeDevice(dir.file("device")))
        sources << dir.file("device");
    // A symbolic link to the pipe must be judged by what it points to, not as a link.
    ASSERT_TRUE(QFile::link(dir.file("pipe"), dir.file("link-to-pipe")));
    sources << dir.file("link-to-pipe");
    const QStringList before = entriesOf(dir.path());
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        for (const Direction direction : {Direction::Encrypt, Direction::Decrypt}) {
            // A pipe that nobody writes to would block a reader that waited on it.
            const Result r = runFiles(source, dir.file("out.txt"), "pw", direction);
            EXPECT_EQ(r.outcome, Outcome::SourceUnopened);
            // A refused source also carries an error message.
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
    // No out.txt or other file was created by any of the runs.
    EXPECT_EQ(entriesOf(dir.path()), before);
}

TEST(CipherRefuses, ATargetThatExistsAndIsNotARegularFile) {
    TempFolder dir;
    const QString source = dir.write("a.txt", "text\r\n");
    // encrypt leaves plain.txt and secret.txt, removed next so the folder holds only the files
    // this test names.
    const QString sealed = dir.write("a.sif", encrypt(dir, "text\r\n", "pw", Format::Sealed));
    QFile::remove(dir.file("plain.txt"));
    QFile::remove(dir.file("secret.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder");
    QStringList targets = {dir.file("pipe"), dir.file("folder")};
    if (makeDevice(dir.file("device"))) {
        targets << dir.file("device");
        ASSERT_TRUE(QFile::link(dir.file("device"), dir.file("link-to-device")));
        targets << dir.file("link-to-device");
    }
    ASSERT_TRUE(QFile::link(dir.file("pipe"), dir.file("link-to-pipe")));
    targets << dir.file("link-to-pipe");
    const QStringList before = entriesOf(dir.path());
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Each target is tried with sealed and old-format encryption of a.txt and with decryption
        // of the sealed a.sif.
        for (const auto &[from, direction, format] :
             {std::tuple{source, Direction::Encrypt, Format::Sealed},
              std::tuple{source, Direction::Encrypt, Format::Legacy}, std::tuple{sealed, Direction::Decrypt, Format::Sealed}}) {
            const Result r = runFiles(from, target, "pw", direction, format);
            EXPECT_EQ(r.outcome, Outcome::TargetNotAFile);
            EXPECT_FALSE(r.error.isEmpty());
        }
        // A symbolic link target stays a link and any other target stays what it was.
        EXPECT_EQ(QFileInfo(target).isSymLink(), target.contains("link"));
    }
    EXPECT_EQ(entriesOf(dir.path()), before);
    EXPECT_TRUE(QFileInfo(dir.file("pipe")).exists());
    // The pipe still exists and was not replaced by a regular file.
    EXPECT_FALSE(QFileInfo(dir.file("pipe")).isFile());
}

TEST(Cipher, AMissingSourceEndsTheRunBeforeTheTargetIsMade) {
    TempFolder dir;
    const Result r = runFiles(dir.file("missing.txt"), dir.file("b.txt"), "pw", Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::NoSource);
    // Not even a temporary file is left: the folder stays empty.
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

TEST(Cipher, AReadOnlySourceIsEnough) {
    TempFolder dir;
    // Opens the folder so the other user can reach the source through it.
    test::openToOthers(dir.path());
    const QString source = dir.write("ro.txt", "abc\r\n");
    // Read permission only, for owner, group and others.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    test::Unprivileged nobody;
    // If the switch of user fails, the test stops here instead of running with the original
    // rights.
    ASSERT_TRUE(nobody.ok());
    QTemporaryDir out;  // a folder of the user the test runs as
    ASSERT_TRUE(out.isValid());
    const Result r = runFiles(source, out.filePath("out.txt"), "pw", Direction::Encrypt);
    EXPECT_EQ(r.outcome, Outcome::Finished);
    // size is the source's 5 bytes, "abc\r\n".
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
        // Both a new name and an existing file in the read-only folder fail as TargetUncreated.
        for (const QString &target : {ro + "/new.txt", ro + "/old.txt"}) {
            const Result r = runFiles(source, target, "pw", Direction::Encrypt);
            EXPECT_EQ(r.outcome, Outcome::TargetUncreated) << target.toStdString();
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
    // The failed runs added nothing to ro and left old.txt's content.
    EXPECT_EQ(entriesOf(ro), QStringList({"old.txt"}));
    EXPECT_EQ(dir.read("ro/old.txt"), "old");
    test::openToOthers(ro);
}

TEST(CipherFails, AWriteFailurePartWayKeepsTheOldTarget) {
    TempFolder dir;
    const QString source = dir.write("big.txt", QByteArray(3 << 20, 'x') + "\r\n");
    dir.write("out.txt", "old");
    for (const Format format : {Format::Sealed, Format::Legacy}) {
        Result r;
        {
            // The limit holds only inside this block, so the reads and the listing below run
            // without it.
            test::FileSizeLimit limit(1 << 20);
            ASSERT_TRUE(limit.ok());
            r = runFiles(source, dir.file("out.txt"), "pw", Direction::Encrypt, format);
        }
        // Either outcome is accepted, as the size error may surface on a write or only when the
        // file is closed.
        EXPECT_TRUE(r.outcome == Outcome::WriteFailed || r.outcome == Outcome::CloseFailed) << int(r.outcome);
        // The error text is the system's own for EFBIG, the error a write past the file size limit
        // gets.
        EXPECT_EQ(r.error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(dir.read("out.txt"), "old");
        // No partial or temporary file is left beside the target.
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"big.txt", "out.txt"}));
    }
}

// A small file system of its own (tmpfs) mounted on a folder of the test, so that a write can
// fill it; only the superuser may mount one.
class SmallDisk {
public:
    // The options give the file system its size and a 0700 root; MS_NOSUID and MS_NODEV keep
    // set-user-ID bits and device files on it without effect.
    explicit SmallDisk(const QString &folder, const char *size) : path_(QFile::encodeName(folder)) {
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        // mounted_ records success, so the destructor unmounts only what this object mounted.
        mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH detaches the mount even while a file on it is still open.
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};

TEST(CipherFails, AFullDiskReportsTheSystemsReasonAndKeepsTheOldTarget) {
    TempFolder dir;
    QDir(dir.path()).mkdir("small");
    // 256 KiB against inputs of 2 MiB, so every case fills the disk.
    SmallDisk disk(dir.file("small"), "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    const QString source = dir.write("big.bin", randomBytes(2 << 20, 2));
    // The same seed gives the same 2 MiB as big.bin; its encrypted form is written outside the
    // small disk.
    const QString sealed = dir.write("big.sif", encrypt(dir, randomBytes(2 << 20, 2), "pw", Format::Sealed));
    // The old target lies on the small disk, so each run's output must go there too.
    dir.write("small/out.bin", "old");
    const QByteArray text = QByteArray(2 << 20, 'x') + "\r\n";
    const QString plainText = dir.write("text.txt", text);
    struct Case {
        const char *name;
        QString source;
        Direction direction;
        Format format;
    };
    const Case cases[] = {
        {"sealed encrypt", source, Direction::Encrypt, Format::Sealed},
        {"sealed decrypt", sealed, Direction::Decrypt, Format::Sealed},
        {"old format encrypt", plainText, Direction::Encrypt, Format::Legacy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runFiles(c.source, dir.file("small/out.bin"), "pw", c.direction, c.format);
        EXPECT_TRUE(r.outcome == Outcome::WriteFailed || r.outcome == Outcome::CloseFailed) << int(r.outcome);
        // The error is the system's text for ENOSPC.
        EXPECT_EQ(r.error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(dir.read("small/out.bin"), "old");
        // After each failed run only the old out.bin remains on the small disk, so no partial file
        // holds its space.
        EXPECT_EQ(entriesOf(dir.file("small")), QStringList({"out.bin"}));
    }
}

TEST(CipherFails, ACancelledRunKeepsTheOldTarget) {
    for (const Format format : {Format::Sealed, Format::Legacy}) {
        TempFolder dir;
        const QString source = dir.write("big.txt", QByteArray(3 << 20, 'x'));
        dir.write("out.txt", "old");
        // The flag the run reads through req.cancel.
        std::atomic<bool> cancel{false};
        Request req = makeRequest(source, dir.file("out.txt"), "pw", Direction::Encrypt, format);
        req.cancel = &cancel;
        req.progress = [&cancel](int) { cancel = true; };  // stop after the first piece
        EXPECT_EQ(run(req).outcome, Outcome::Cancelled);
        EXPECT_EQ(dir.read("out.txt"), "old");
        // Nothing but the source and the old target remains.
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"big.txt", "out.txt"}));
    }
}

TEST(Cipher, ReplacingATargetKeepsItsPermissionsAndWritesThroughALink) {
    TempFolder dir;
    const QString source = dir.write("a.txt", "abc\r\n");
    const QString real = dir.write("real.txt", "old");
    // Owner read and write only, so the check below can tell whether the replaced file kept this
    // mode.
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(real, dir.file("link.txt")));
    // The target named is the link, not the file behind it.
    ASSERT_EQ(runFiles(source, dir.file("link.txt"), "pw", Direction::Encrypt).outcome, Outcome::Finished);
    // The link stays a link after the run.
    EXPECT_TRUE(QFileInfo(dir.file("link.txt")).isSymLink());
    // The encrypted bytes reached real.txt through the link.
    EXPECT_EQ(decrypt(dir, dir.read("real.txt"), "pw"), QByteArray("abc\r\n"));
    EXPECT_EQ(QFile::permissions(real) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace
}  // namespace ru4::encryption
