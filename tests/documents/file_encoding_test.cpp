// Byte-order marks and re-encoding files in place.

#include "documents/file_encoding.h"
#include "platform/error/error.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::TempFolder;

namespace {
// The text uses Czech letters and a CRLF, so each conversion must carry both multi-byte characters
// and the line break intact.
const QString kText = QStringLiteral("Příliš žluťoučký kůň\r\núpěl ďábelské ódy");
QByteArray utf8(const QString &s) { return s.toUtf8(); }
// The QString's UTF-16 units are copied in memory order, which matches the FF FE little-endian
// mark only on a little-endian machine.
QByteArray utf16(const QString &s) {
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);  // little-endian machine
}
// The argument is ignored; the returned bytes are fixed and stand only for kText.
QByteArray ansi(const QString &s) {
    // Windows-1250 of kText, spelled out so that the test does not lean on the code under test.
    Q_UNUSED(s);
    return QByteArray("P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2\r\n\xfap\xecl \xef\xe1\x62\x65lsk\xe9 \xf3\x64y");
}
// Hidden files are listed too, so any temporary file a conversion leaves behind would appear.
QStringList filesIn(const TempFolder &tmp) { return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden); }
}  // namespace

// detectEncoding recognises only EF BB BF (a 3-byte mark) and FF FE (a 2-byte mark). The
// big-endian FE FF, a cut-short UTF-8 mark, empty input and plain bytes all come back as Ansi, and
// bom is reset to 0.
TEST(FileEncoding, DetectsTheTwoMarksAndTakesEverythingElseAsAnsi) {
    int bom = -1;
    EXPECT_EQ(detectEncoding("\xEF\xBB\xBFx", &bom), TextEncoding::Utf8);
    EXPECT_EQ(bom, 3);
    EXPECT_EQ(detectEncoding("\xFF\xFEx", &bom), TextEncoding::Utf16);
    EXPECT_EQ(bom, 2);
    for (const QByteArray &head : {QByteArray("\xFE\xFFx"), QByteArray("\xEF\xBB"), QByteArray(), QByteArray("abc")}) {
        EXPECT_EQ(detectEncoding(head, &bom), TextEncoding::Ansi);
        EXPECT_EQ(bom, 0);
    }
}

// The decoder also accepts the big-endian FE FF mark that detectEncoding treats as Ansi, and it
// returns nullopt when there is no mark, including for empty input.
TEST(FileEncoding, DecodesPlainTextByItsMark) {
    EXPECT_EQ(decodeByByteOrderMark("\xEF\xBB\xBF" + utf8(kText)), kText);
    EXPECT_EQ(decodeByByteOrderMark("\xFF\xFE" + utf16(kText)), kText);
    // Each UTF-16 unit is written high byte first to build the big-endian form.
    QByteArray be = "\xFE\xFF";
    for (QChar ch : kText)
        be += char(ch.unicode() >> 8), be += char(ch.unicode() & 0xFF);
    EXPECT_EQ(decodeByByteOrderMark(be), kText);
    // A second mark is text.
    EXPECT_EQ(decodeByByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFx"), QStringLiteral("\uFEFFx"));
    EXPECT_FALSE(decodeByByteOrderMark(ansi(kText)).has_value());
    EXPECT_FALSE(decodeByByteOrderMark(QByteArray()).has_value());
}

// All nine pairs run, same-to-same included; the result always carries the target's mark (none for
// Ansi), and the folder still holds only t.txt.
TEST(ConvertFileEncoding, ReencodesBetweenEveryPairWithTheTargetsMark) {
    const struct {
        TextEncoding encoding;
        QByteArray bytes;
    } forms[] = {{TextEncoding::Ansi, ansi(kText)},
                 {TextEncoding::Utf8, "\xEF\xBB\xBF" + utf8(kText)},
                 {TextEncoding::Utf16, "\xFF\xFE" + utf16(kText)}};
    for (const auto &from : forms) {
        for (const auto &to : forms) {
            TempFolder tmp;
            const QString path = tmp.write("t.txt", from.bytes);
            ConvertFileEncoding(path, to.encoding);
            EXPECT_EQ(tmp.read(path), to.bytes) << int(from.encoding) << " -> " << int(to.encoding);
            EXPECT_EQ(filesIn(tmp), QStringList({"t.txt"}));
        }
    }
}

TEST(ConvertFileEncoding, LongFilesCrossBlockBoundariesIntact) {
    TempFolder tmp;
    // Multi-byte characters and surrogate pairs at every offset of the blocks.
    QString text;
    // Each cycle of ž, the emoji and a takes 2 + 4 + 1 = 7 UTF-8 bytes and four UTF-16 units, one
    // pair of them surrogates. Character edges therefore shift through the file: 20000 cycles make
    // 140000 bytes after the mark.
    for (int i = 0; i < 60000; ++i)
        text += (i % 3 == 0) ? QStringLiteral("ž") : (i % 3 == 1) ? QStringLiteral("\U0001F600") : QStringLiteral("a");
    const QString path = tmp.write("big.txt", "\xEF\xBB\xBF" + utf8(text));
    ConvertFileEncoding(path, TextEncoding::Utf16);
    EXPECT_EQ(tmp.read(path), "\xFF\xFE" + utf16(text));
    ConvertFileEncoding(path, TextEncoding::Utf8);
    EXPECT_EQ(tmp.read(path), "\xEF\xBB\xBF" + utf8(text));
}

// Neither a missing path nor a folder may leave a new file, a temporary file or a change to other
// files behind.
TEST(ConvertFileEncoding, FailuresLeaveEverythingUnchanged) {
    TempFolder tmp;
    const QString kept = tmp.write("kept.txt", "abc");
    EXPECT_THROW(ConvertFileEncoding(tmp.file("missing.txt"), TextEncoding::Utf8), Error);
    EXPECT_THROW(ConvertFileEncoding(tmp.path(), TextEncoding::Utf8), Error);
    EXPECT_EQ(tmp.read(kept), "abc");
    EXPECT_EQ(filesIn(tmp), QStringList({"kept.txt"}));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("missing.txt")));
}

TEST(ConvertFileEncoding, KeepsThePermissionsOfTheFile) {
    TempFolder tmp;
    const QString path = tmp.write("p.txt", "abc");
    // These flags equal mode 0644. The mask keeps only the read and write bits of owner, group and
    // others, because Qt also reports user flags that depend on who runs the test.
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(path, perms);
    ConvertFileEncoding(path, TextEncoding::Utf16);
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                          QFile::ReadOther | QFile::WriteOther),
              perms);
}

TEST(FileEncoding, NamesOfTheEncodings) {
    // Names match in any case, with or without a hyphen; an unknown name gives nullopt, and Ansi
    // has an empty mark.
    EXPECT_EQ(encodingByName("ANSI"), TextEncoding::Ansi);
    EXPECT_EQ(encodingByName("utf8"), TextEncoding::Utf8);
    EXPECT_EQ(encodingByName("UTF-16"), TextEncoding::Utf16);
    EXPECT_FALSE(encodingByName("latin1").has_value());
    EXPECT_EQ(byteOrderMark(TextEncoding::Ansi), QByteArray());
}
