// Stored names, DOS dates and volume names.

#include "archive/archive_names.h"

#include <gtest/gtest.h>

using namespace ru4::archive;

// Each path must survive encodeName then decodeName unchanged. A path whose characters fit the
// single-byte codepage is stored one byte per character. A character outside it, or a backslash,
// which decoding would turn into a separator (see the last check), makes the whole path stored as
// UTF-8 behind a "UTF-8:" prefix.
TEST(ArchiveNames, EncodingKeepsEveryName) {
    struct Case {
        QString path;
        QByteArray stored;
    };
    const QList<Case> cases = {
        {QStringLiteral("/home/Eva/Dopis.txt"), "/home/Eva/Dopis.txt"},
        {QStringLiteral("/home/eva/čeština.txt"), "/home/eva/\xe8" "e\x9atina.txt"},
        {QStringLiteral("/home/eva/€.txt"), "/home/eva/\x80.txt"},
        {QStringLiteral("/home/eva/日本.txt"), "UTF-8:/home/eva/\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {QStringLiteral("/home/eva/a\\b.txt"), "UTF-8:/home/eva/a\\b.txt"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encodeName(c.path), c.stored) << c.path.toStdString();
        EXPECT_EQ(decodeName(c.stored), c.path) << c.path.toStdString();
    }
    // Names stored by Windows keep their drive letter, with backslashes read as slashes.
    EXPECT_EQ(decodeName("d:\\Texty\\dopis.txt"), QStringLiteral("d:/Texty/dopis.txt"));
}

TEST(ArchiveNames, DosDateTimes) {
    const QDateTime t(QDate(2021, 3, 14), QTime(15, 9, 27));
    const std::int32_t dos = toDosDateTime(t);
    // Years since 1980 go from bit 9, the month from bit 5, then the day; the time holds the hour
    // from bit 11, the minute from bit 5 and the seconds halved. So 27 seconds becomes 13 and
    // reads back as 26.
    EXPECT_EQ(std::uint32_t(dos), (std::uint32_t(41 * 512 + 3 * 32 + 14) << 16) | (15 * 2048 + 9 * 32 + 13));
    EXPECT_EQ(fromDosDateTime(dos), QDateTime(QDate(2021, 3, 14), QTime(15, 9, 26)));
    // A time before 1980 cannot be packed and comes back as 1980-01-01 00:00.
    EXPECT_EQ(fromDosDateTime(toDosDateTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0)))),
              QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(fromDosDateTime(0).isValid());  // month 0
}

TEST(ArchiveNames, VolumePaths) {
    // The first volume keeps the archive name. Volume n from 2 up replaces the extension with n in
    // three digits, and a name without an extension gets one appended even when its folder holds a
    // dot.
    EXPECT_EQ(volumePath(QStringLiteral("/a/bundle.qvz"), 1), QStringLiteral("/a/bundle.qvz"));
    EXPECT_EQ(volumePath(QStringLiteral("/a/bundle.qvz"), 2), QStringLiteral("/a/bundle.002"));
    EXPECT_EQ(volumePath(QStringLiteral("/a.b/bundle"), 12), QStringLiteral("/a.b/bundle.012"));
}

TEST(ArchiveNames, TargetComponents) {
    // A drive letter, "." and empty parts are dropped. A "..", a trailing slash or a NUL makes the
    // result empty. safeFileName keeps only the last part, under the same refusals.
    EXPECT_EQ(relativeComponents(QStringLiteral("d:/a/./b//c.txt")), QStringList({"a", "b", "c.txt"}));
    EXPECT_EQ(relativeComponents(QStringLiteral("/home/x.txt")), QStringList({"home", "x.txt"}));
    EXPECT_FALSE(relativeComponents(QStringLiteral("/a/../b")));
    EXPECT_FALSE(relativeComponents(QStringLiteral("/a/b/")));
    EXPECT_FALSE(relativeComponents(QString(QStringLiteral("/a/b")) + QChar(0)));
    EXPECT_EQ(safeFileName(QStringLiteral("d:/a/b.txt")), QStringLiteral("b.txt"));
    EXPECT_FALSE(safeFileName(QStringLiteral("/a/..")));
    EXPECT_FALSE(safeFileName(QStringLiteral("/a/")));
}
