// Tab bundles: byte layout of what the writer produces, restoring under every policy,
// volumes, names, legacy chunks and hostile archives.

#include "archive/archive_names.h"
#include "archive/backup_file.h"
#include "archive/lzrw1kh.h"

#include "archive_test_util.h"
#include "platform/codepage/codepage.h"
#include "support/temp_folder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// Defaults to noon with whole, even seconds, which a DOS date stores without loss.
QDateTime at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

void setMTime(const QString &path, const QDateTime &when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// An absent or unreadable file reads as "<missing>", so one comparison checks both existence and
// content.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A component set up as the main window sets it, with errors collected instead of shown.
struct Fixture {
    // clMax matches the level 9 that referenceSegment uses, so written bytes can be compared with
    // reference ones. Errors are collected in a list so tests can assert exact codes and their
    // count.
    TBackupFile backup;
    QList<int> errors;
    Fixture() {
        backup.setCompressionLevel(TCompressionLevel::clMax);
        backup.OnError = [this](TBackupFile &, int code, const QString &) { errors.append(code); };
    }
};

}  // namespace

// ---- Layout ------------------------------------------------------------------------------

struct LayoutCase {
    const char *name;
    QByteArray data;
    // Expected number of blocks in the segment, and how many of them are stored raw with a
    // negative length.
    int blocks;
    int negativeBlocks;
};

TEST(BackupLayout, SingleFileArchivesAreByteExact) {
    // 16384 bytes fill exactly one block, and one more byte starts a second. Random data gives the
    // raw case. The 300 random bytes after a full random block still compress to under 16384, so
    // that block stays positive.
    const QList<LayoutCase> cases = {
        {"empty file", QByteArray(), 0, 0},
        {"one text block", textBytes(5000), 1, 0},
        {"exactly 16384 bytes", textBytes(16384), 1, 0},
        {"16385 bytes", textBytes(16385), 2, 0},
        {"incompressible block", randomBytes(16384, 7), 1, 1},
        {"short incompressible last block", randomBytes(16384 + 300, 8), 2, 1},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString file = tmp.write(QStringLiteral("Data.bin"), c.data);
        // 26 seconds is even, so the DOS date written holds the exact time used below.
        const QDateTime when = at(2021, 3, 14, 15, 9, 26);
        setMTime(file, when);
        Fixture fx;
        // Without the file-ID list, the archive holds the single file entry and nothing else.
        fx.backup.setSaveFileID(false);
        fx.backup.setBackupTitle(QStringLiteral("Záloha"));
        const QString archive = tmp.file(QStringLiteral("out.qvz"));
        ASSERT_TRUE(fx.backup.BackupFiles({file}, archive));

        const std::int32_t dos = (std::int32_t(2021 - 1980) * 512 + 3 * 32 + 14) << 16 |
                                 (15 * 2048 + 9 * 32 + 26 / 2);
        // The header comes first (title in the ANSI codepage, total size, file count 1), then the
        // name as UTF-8, the DOS date, the zlib segment and the zero end marker.
        const QByteArray expected = counted(codepage::toAnsi(QStringLiteral("Záloha"))) +
                                    le32(std::int32_t(c.data.size())) + le32(1) +
                                    counted(file.toUtf8()) + le32(dos) + referenceSegment(c.data, 9) +
                                    le32(0);
        const QByteArray actual = readAll(archive);
        // Comparing hex text prints a readable difference on failure.
        EXPECT_EQ(actual.toHex(), expected.toHex());

        const ParsedVolume v = parseVolume(actual);
        ASSERT_TRUE(v.ok);
        ASSERT_EQ(v.entries.size(), 1);
        EXPECT_EQ(v.entries[0].blocks.size(), c.blocks);
        int negative = 0;
        for (const ParsedBlock &b : v.entries[0].blocks)
            negative += b.length < 0;
        EXPECT_EQ(negative, c.negativeBlocks);
        EXPECT_EQ(inflateAll(v.entries[0]), c.data);
        EXPECT_EQ(fx.backup.FilesDone(), 1);
        EXPECT_EQ(fx.backup.ErrorCode(), 0);
        EXPECT_TRUE(fx.errors.isEmpty());
    }
}

TEST(BackupLayout, FileIdListIsTheFirstEntryAndNotCounted) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("a.txt"), "alpha");
    const QString b = tmp.write(QStringLiteral("B.txt"), textBytes(20000));
    setMTime(a, at(2019, 1, 2, 3, 4, 6));
    setMTime(b, at(2022, 12, 31, 23, 59, 58));
    Fixture fx;
    ASSERT_TRUE(fx.backup.BackupFiles({a, b}, tmp.file(QStringLiteral("x.qvz"))));
    // Each list line is the path, a tab, the DOS date in decimal, "=" and the size, ended by CRLF.
    const QByteArray list = a.toUtf8() + '\t' + QByteArray::number(archive::toDosDateTime(at(2019, 1, 2, 3, 4, 6))) +
                            "=5\r\n" + b.toUtf8() + '\t' +
                            QByteArray::number(archive::toDosDateTime(at(2022, 12, 31, 23, 59, 58))) +
                            "=20000\r\n";
    const ParsedVolume v = parseVolume(readAll(tmp.file(QStringLiteral("x.qvz"))));
    ASSERT_TRUE(v.ok);
    // The list comes first and is stored as a normal entry. fileCount counts only the two files,
    // while totalSize includes the list's bytes.
    ASSERT_EQ(v.entries.size(), 3);
    EXPECT_EQ(v.entries[0].name, "FILE:LIST");
    EXPECT_EQ(inflateAll(v.entries[0]), list);
    EXPECT_EQ(v.fileCount, 2);
    EXPECT_EQ(v.totalSize, 5 + 20000 + list.size());
    EXPECT_EQ(v.entries[1].name, a.toUtf8());  // letter case kept
    EXPECT_EQ(v.entries[2].name, b.toUtf8());
    EXPECT_EQ(fx.backup.FileCount(), 2);
    EXPECT_EQ(fx.backup.FilesDone(), 2);

    QStringList lines;
    // A non-empty title proves that ReadArchiveInfo overwrites it. No archive title was set, so it
    // comes back empty.
    QString title = QStringLiteral("stale");
    fx.backup.ReadArchiveInfo(tmp.file(QStringLiteral("x.qvz")), &lines, title);
    EXPECT_EQ(title, QString());
    EXPECT_EQ(fx.backup.FileCount(), 2);
    EXPECT_EQ(fx.backup.TotalSize(), v.totalSize);
    // The list is returned line by line without the CRLF endings.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], a + QStringLiteral("\t") + QString::number(archive::toDosDateTime(at(2019, 1, 2, 3, 4, 6))) +
                            QStringLiteral("=5"));
    EXPECT_TRUE(lines[1].startsWith(b + QLatin1Char('\t')));
}

TEST(BackupLayout, DuplicatesAndTheArchiveItselfAreStoredOnce) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("d/a.txt"), "a");
    const QString b = tmp.write(QStringLiteral("d/b.txt"), "b");
    const QString archive = tmp.write(QStringLiteral("d/out.qvz"), "old archive");
    Fixture fx;
    fx.backup.setSaveFileID(false);
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("d/*")), a, tmp.file(QStringLiteral("d/*.txt"))}, archive));
    const ParsedVolume v = parseVolume(readAll(archive));
    ASSERT_TRUE(v.ok);
    QList<QByteArray> names;
    for (const ParsedEntry &e : v.entries)
        names.append(e.name);
    EXPECT_EQ(names, (QList<QByteArray>{a.toUtf8(), b.toUtf8()}));
    EXPECT_EQ(v.fileCount, 2);
}

TEST(BackupLayout, RecursiveMasksEnterMatchingFolders) {
    TempFolder tmp;
    tmp.write(QStringLiteral("r/a.txt"), "1");
    tmp.write(QStringLiteral("r/sub/b.txt"), "2");
    tmp.write(QStringLiteral("r/sub.txt/c.txt"), "3");
    tmp.write(QStringLiteral("r/sub.txt/d.dat"), "4");
    tmp.write(QStringLiteral("r/.hidden"), "5");
    const QString r = tmp.file(QStringLiteral("r"));
    struct Case {
        QString spec;
        QStringList expected;
    };
    // A trailing /s, in either case and with extra spaces, makes the mask recursive, but only into
    // folders whose own name matches it: *.txt enters sub.txt, not sub. Without /s, a folder named
    // directly yields nothing, and ? matches a single character.
    const QList<Case> cases = {
        {r + QStringLiteral("/*.* /s"),
         {r + "/.hidden", r + "/a.txt", r + "/sub/b.txt", r + "/sub.txt/c.txt", r + "/sub.txt/d.dat"}},
        {r + QStringLiteral("/*.txt /s"), {r + "/a.txt", r + "/sub.txt/c.txt"}},
        {r + QStringLiteral("/*.txt  /S "), {r + "/a.txt", r + "/sub.txt/c.txt"}},
        {r + QStringLiteral("/*.txt"), {r + "/a.txt"}},
        {r + QStringLiteral("/sub/b.txt"), {r + "/sub/b.txt"}},
        {r + QStringLiteral("/sub"), {}},
        {r + QStringLiteral("/?.txt"), {r + "/a.txt"}},
    };
    TBackupFile backup;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec.toStdString());
        EXPECT_EQ(backup.CollectFiles({c.spec}, tmp.file(QStringLiteral("x.qvz"))), c.expected);
    }
}

TEST(BackupLayout, VolumesStayBelowMaxSizeAndRestoreAcrossFiles) {
    TempFolder tmp;
    const QByteArray big = randomBytes(100000, 3);
    const QByteArray text = textBytes(60000);
    const QString f1 = tmp.write(QStringLiteral("src/big.bin"), big);
    const QString f2 = tmp.write(QStringLiteral("src/text.txt"), text);
    Fixture fx;
    // 16484 alone is refused (see MaxSizeTooSmallForABlockIsRefused), so this limit leaves 20000
    // bytes beyond it. That forces the 100000 random bytes and the text over several volumes.
    const int maxSize = 16484 + 20000;
    fx.backup.setMaxSize(maxSize);
    QList<int> disks;
    // Leaving go untouched accepts each prompt, and disks records the volume numbers asked for.
    fx.backup.OnNeedDisk = [&](TBackupFile &, quint16 disk, bool &) { disks.append(disk); };
    const QString archive = tmp.file(QStringLiteral("bundle.qvz"));
    ASSERT_TRUE(fx.backup.BackupFiles({f1, f2}, archive));
    ASSERT_GE(disks.size(), 3);
    // Volumes are requested in order, starting from 2.
    for (int i = 0; i < disks.size(); ++i)
        EXPECT_EQ(disks[i], i + 2);

    // There is one more volume than prompts, since the first volume needs none.
    for (int n = 1; n <= disks.size() + 1; ++n) {
        SCOPED_TRACE(n);
        const QString path = archive::volumePath(archive, n);
        EXPECT_EQ(QFileInfo(path).fileName(),
                  n == 1 ? QStringLiteral("bundle.qvz") : QStringLiteral("bundle.%1").arg(n, 3, 10, QLatin1Char('0')));
        const QByteArray bytes = readAll(path);
        // Every volume, the last included, stays within maxSize.
        EXPECT_LE(bytes.size(), maxSize);
        const ParsedVolume v = parseVolume(bytes, n == 1);
        EXPECT_TRUE(v.ok);
        if (n > 1) {
            // A continuation volume starts straight with a segment carrying the rest of the entry
            // that was cut at the end of the previous volume.
            EXPECT_TRUE(bytes.startsWith(QByteArray("EC2\0", 4)));
        }
        if (n <= disks.size()) {
            // Each volume but the last ends with a record naming the next volume in three digits,
            // in place of the end marker.
            EXPECT_EQ(v.nextDisk, "NEXT:DISK" + QByteArray::number(n + 1).rightJustified(3, '0'));
        } else {
            EXPECT_TRUE(v.endMarker);
        }
    }

    TBackupFile reader;
    QList<int> asked;
    reader.OnNeedDisk = [&](TBackupFile &, quint16 disk, bool &) { asked.append(disk); };
    ASSERT_TRUE(reader.RestoreFiles(archive, tmp.file(QStringLiteral("out"))));
    // Restoring asks for the same volumes in the same order.
    EXPECT_EQ(asked, disks);
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("out/big.bin"))), big);
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("out/text.txt"))), text);
    EXPECT_EQ(reader.FilesDone(), 2);
}

TEST(BackupLayout, CancelledVolumePromptEndsWithoutEndMarkerOrError) {
    TempFolder tmp;
    const QString f = tmp.write(QStringLiteral("big.bin"), randomBytes(80000, 4));
    Fixture fx;
    fx.backup.setMaxSize(16484 + 20000);
    // Refusing the first prompt stops writing right after the volume change record. The call fails
    // without an error code, and no second volume is created.
    fx.backup.OnNeedDisk = [](TBackupFile &, quint16, bool &go) { go = false; };
    const QString archive = tmp.file(QStringLiteral("b.qvz"));
    EXPECT_FALSE(fx.backup.BackupFiles({f}, archive));
    EXPECT_EQ(fx.backup.ErrorCode(), 0);
    EXPECT_TRUE(fx.errors.isEmpty());
    const ParsedVolume v = parseVolume(readAll(archive));
    EXPECT_FALSE(v.endMarker);
    EXPECT_EQ(v.nextDisk, "NEXT:DISK002");
    EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("b.002"))));
}

TEST(BackupLayout, MaxSizeTooSmallForABlockIsRefused) {
    TempFolder tmp;
    const QString f = tmp.write(QStringLiteral("a.txt"), "abc");
    Fixture fx;
    // This size is too small for any block, so the write is refused with one errCannotWriteArchive
    // even for a three-byte file.
    fx.backup.setMaxSize(16484);
    EXPECT_FALSE(fx.backup.BackupFiles({f}, tmp.file(QStringLiteral("b.qvz"))));
    EXPECT_EQ(fx.errors, QList<int>{TBackupFile::errCannotWriteArchive});
}

TEST(BackupLayout, OutputDoesNotDependOnTheNumberOfThreads) {
    TempFolder tmp;
    QByteArray mixed;
    for (int i = 0; i < 20; ++i)
        mixed += i % 3 ? textBytes(10000 + i * 777) : randomBytes(9000 + i, quint32(i));
    const QString f = tmp.write(QStringLiteral("mixed.bin"), mixed);
    QByteArray outputs[2];
    for (int threads : {1, 2}) {
        Fixture fx;
        fx.backup.setCompressionThreads(threads);
        const QString archive = tmp.file(QStringLiteral("t%1.qvz").arg(threads));
        ASSERT_TRUE(fx.backup.BackupFiles({f}, archive));
        outputs[threads - 1] = readAll(archive);
    }
    // The file-ID list is a temporary file written during each run, so its
    // stored date follows the clock; everything else must match byte for byte.
    for (QByteArray &out : outputs) {
        // at + 9 is the byte after the nine-character name, where the entry's four-byte date
        // begins.
        const qsizetype at = out.indexOf("FILE:LIST");
        ASSERT_GE(at, 0);
        out.replace(at + 9, 4, QByteArray(4, '\0'));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    const ParsedVolume v = parseVolume(outputs[1]);
    ASSERT_TRUE(v.ok);
    // entries[0] is the file-ID list, so the data file is the second entry.
    EXPECT_EQ(inflateAll(v.entries[1]), mixed);
}

TEST(BackupLayout, SavedPercentFollowsTheData) {
    TempFolder tmp;
    const QString text = tmp.write(QStringLiteral("t.txt"), QByteArray(10000, 'x'));
    const QString noise = tmp.write(QStringLiteral("n.bin"), randomBytes(50000, 9));
    Fixture fx;
    fx.backup.setSaveFileID(false);
    ASSERT_TRUE(fx.backup.BackupFiles({text}, tmp.file(QStringLiteral("1.qvz"))));
    // 10000 equal bytes shrink to almost nothing, while random data grows, so its saved percentage
    // is zero or below.
    EXPECT_GE(fx.backup.SavedPercent(), 98);
    ASSERT_TRUE(fx.backup.BackupFiles({noise}, tmp.file(QStringLiteral("2.qvz"))));
    EXPECT_LE(fx.backup.SavedPercent(), 0);
    // SavedPercent is 100 minus bytes written times 100 over input bytes, with integer division.
    EXPECT_EQ(fx.backup.SavedPercent(), int(100 - fx.backup.BytesWritten() * 100 / 50000));
}

TEST(BackupLayout, ProgressRunsFromZeroToHundredAndCanCancel) {
    TempFolder tmp;
    const QString f = tmp.write(QStringLiteral("a.txt"), textBytes(100000));
    Fixture fx;
    QList<int> seen;
    int pumps = 0;
    fx.backup.ProcessMessages = [&] { ++pumps; };
    fx.backup.OnProgress = [&](TBackupFile &, const QString &, int p, bool &) { seen.append(p); };
    ASSERT_TRUE(fx.backup.BackupFiles({f}, tmp.file(QStringLiteral("a.qvz"))));
    ASSERT_GE(seen.size(), 9);
    // Reports start at 0, end at 100 and never go back.
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(pumps, 8);  // one per block: the list and seven blocks of the file

    // go stays true only for reports without a file name, so the first report about the file
    // cancels. Cancelling is not an error, and it leaves the archive without its end marker.
    fx.backup.OnProgress = [](TBackupFile &, const QString &name, int, bool &go) { go = name.isEmpty(); };
    EXPECT_FALSE(fx.backup.BackupFiles({f}, tmp.file(QStringLiteral("b.qvz"))));
    EXPECT_EQ(fx.backup.ErrorCode(), 0);
    EXPECT_FALSE(parseVolume(readAll(tmp.file(QStringLiteral("b.qvz")))).endMarker);
}

TEST(BackupLayout, TemporaryListFailureLeavesOnlyTheHeader) {
    TempFolder tmp;
    const QString f = tmp.write(QStringLiteral("a.txt"), "abc");
    // TMPDIR is set back before the checks, so later tests find their temporary folder again.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/proc");  // a folder where nobody can create files
    Fixture fx;
    const bool ok = fx.backup.BackupFiles({f}, tmp.file(QStringLiteral("a.qvz")));
    qputenv("TMPDIR", oldTmp);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fx.errors, QList<int>{TBackupFile::errTempFile});
    // Only the header is written: empty title, total size 3 (the file alone) and file count 1,
    // with no list entry or end marker after it.
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("a.qvz"))), counted("") + le32(3) + le32(1));
}

TEST(BackupLayout, IncrementalModeStoresOnlyChangedFiles) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("a.txt"), "one");
    const QString b = tmp.write(QStringLiteral("b.txt"), "two");
    // The probe skips the test on file systems that refuse user extended attributes.
    if (::setxattr(QFile::encodeName(a).constData(), "user.ru4.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    Fixture fx;
    fx.backup.setBackupMode(TBackupMode::bmIncremental);
    EXPECT_TRUE(fx.backup.SetArchiveFlag());
    // The first incremental run stores both files and clears their flag, so the second run finds
    // nothing to store. Rewriting b then marks it as changed again.
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("*.txt"))}, tmp.file(QStringLiteral("1.qvz"))));
    EXPECT_EQ(fx.backup.FileCount(), 2);
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("*.txt"))}, tmp.file(QStringLiteral("2.qvz"))));
    EXPECT_EQ(fx.backup.FileCount(), 0);
    tmp.write(QStringLiteral("b.txt"), "two, changed");
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("*.txt"))}, tmp.file(QStringLiteral("3.qvz"))));
    const ParsedVolume v = parseVolume(readAll(tmp.file(QStringLiteral("3.qvz"))));
    ASSERT_EQ(v.entries.size(), 2);
    // entries[0] is the list, so b is the only file stored the third time.
    EXPECT_EQ(v.entries[1].name, b.toUtf8());
}

// ---- Restoring -----------------------------------------------------------------------------

TEST(BackupRestore, EveryPolicyDecidesByExistenceAndDate) {
    // States of the target relative to the stored date; Absent means no target file exists.
    enum State { Absent, Older, Same, Newer };
    struct Case {
        TRestoreMode mode;
        State state;
        bool restored;
    };
    // rmAll always restores. rmNoOverwrite restores only when the target is absent, and rmNewer
    // when it is absent or older. rmExisting restores only when the target is present, and
    // rmExistingNewer only when it is present and older. An equal date never counts as older.
    const QList<Case> cases = {
        {TRestoreMode::rmAll, Absent, true},           {TRestoreMode::rmAll, Older, true},
        {TRestoreMode::rmAll, Same, true},             {TRestoreMode::rmAll, Newer, true},
        {TRestoreMode::rmNoOverwrite, Absent, true},   {TRestoreMode::rmNoOverwrite, Older, false},
        {TRestoreMode::rmNoOverwrite, Newer, false},   {TRestoreMode::rmNewer, Absent, true},
        {TRestoreMode::rmNewer, Older, true},          {TRestoreMode::rmNewer, Same, false},
        {TRestoreMode::rmNewer, Newer, false},         {TRestoreMode::rmExisting, Absent, false},
        {TRestoreMode::rmExisting, Older, true},       {TRestoreMode::rmExisting, Newer, true},
        {TRestoreMode::rmExistingNewer, Absent, false}, {TRestoreMode::rmExistingNewer, Older, true},
        {TRestoreMode::rmExistingNewer, Same, false},  {TRestoreMode::rmExistingNewer, Newer, false},
    };
    TempFolder tmp;
    const QByteArray content = textBytes(40000);
    const QString src = tmp.write(QStringLiteral("src/doc.txt"), content);
    const QDateTime stored = at(2020, 6, 15, 12, 0, 0);
    setMTime(src, stored);
    const QString archive = tmp.file(QStringLiteral("b.qvz"));
    {
        Fixture fx;
        ASSERT_TRUE(fx.backup.BackupFiles({src}, archive));
    }
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 state %2").arg(int(c.mode)).arg(int(c.state)).toStdString());
        // Each case gets its own folder, so targets from earlier cases cannot interfere.
        const QString folder = tmp.file(QStringLiteral("out%1").arg(n));
        const QString target = folder + QStringLiteral("/doc.txt");
        if (c.state != Absent) {
            tmp.write(QStringLiteral("out%1/doc.txt").arg(n), "old");
            setMTime(target, c.state == Older ? at(2019, 1, 1) : c.state == Same ? stored : at(2021, 1, 1));
        }
        Fixture fx;
        fx.backup.setRestoreMode(c.mode);
        EXPECT_TRUE(fx.backup.RestoreFiles(archive, folder));
        // A skipped target keeps its placeholder content, or stays missing when it never existed.
        const QByteArray expected = c.restored ? content : c.state == Absent ? QByteArray("<missing>") : QByteArray("old");
        EXPECT_EQ(readAll(target), expected);
        EXPECT_EQ(fx.backup.FilesDone(), c.restored ? 1 : 0);
        if (c.restored) {
            // A restored file also gets the stored modification time.
            EXPECT_EQ(QFileInfo(target).lastModified(), stored);
        }
        // The file-ID list entry is never written out as a file.
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/FILE:LIST")));
        ++n;
    }
}

TEST(BackupRestore, FullPathKeepsFoldersBelowTheTarget) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("src/one/a.txt"), "A");
    const QString e = tmp.write(QStringLiteral("src/two/empty.txt"), "");
    setMTime(e, at(2001, 9, 9, 1, 46, 40));
    const QString archive = tmp.file(QStringLiteral("b.qvz"));
    Fixture fx;
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("src/*.* /s"))}, archive));
    // With full paths, the stored absolute path is recreated below the target, so each file lands
    // at out followed by its source path.
    fx.backup.setRestoreFullPath(true);
    const QString out = tmp.file(QStringLiteral("out"));
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, out));
    EXPECT_EQ(readAll(out + a), "A");
    EXPECT_EQ(readAll(out + e), "");
    // The empty file is still created, and it carries its stored date.
    EXPECT_EQ(QFileInfo(out + e).lastModified(), at(2001, 9, 9, 1, 46, 40));
}

TEST(BackupRestore, RestoreFileHandlerMayRedirectOrRefuse) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("a.txt"), "A");
    const QString b = tmp.write(QStringLiteral("b.txt"), "B");
    const QString archive = tmp.file(QStringLiteral("b.qvz"));
    Fixture fx;
    ASSERT_TRUE(fx.backup.BackupFiles({a, b}, archive));
    QStringList offered;
    // The handler sees the target path below out. Changing name redirects the write, and clearing
    // restore skips the entry.
    fx.backup.OnRestoreFile = [&](TBackupFile &, QString &name, std::int32_t, bool &restore) {
        offered.append(name);
        if (name.endsWith(QStringLiteral("a.txt")))
            name = tmp.file(QStringLiteral("elsewhere/renamed.txt"));
        else
            restore = false;
    };
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("out"))));
    EXPECT_EQ(offered, (QStringList{tmp.file(QStringLiteral("out/a.txt")), tmp.file(QStringLiteral("out/b.txt"))}));
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("elsewhere/renamed.txt"))), "A");
    EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("out/b.txt"))));
}

TEST(BackupRestore, NamesOutsideWindows1250AndBackslashesComeBackUnchanged) {
    TempFolder tmp;
    const QStringList names = {QStringLiteral("žluťoučký kůň.txt"), QStringLiteral("日本語.txt"),
                               QStringLiteral("back\\slash.txt"), QStringLiteral("Mixed Case.TXT")};
    QStringList paths;
    for (const QString &n : names)
        paths.append(tmp.write(QStringLiteral("src/") + n, n.toUtf8()));
    const QString archive = tmp.file(QStringLiteral("b.qvz"));
    Fixture fx;
    fx.backup.setSaveFileID(false);
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("src/*"))}, archive));
    const ParsedVolume v = parseVolume(readAll(archive));
    ASSERT_EQ(v.entries.size(), 4);
    QList<QByteArray> stored;
    for (const ParsedEntry &e : v.entries)
        stored.append(e.name);
    // A name the ANSI codepage can hold is stored in it. The Japanese name and the name with a
    // backslash go to UTF-8 behind the prefix, so restoring does not split the backslash into
    // folders.
    EXPECT_TRUE(stored.contains(codepage::toAnsi(paths[0])));
    EXPECT_TRUE(stored.contains("UTF-8:" + paths[1].toUtf8()));
    EXPECT_TRUE(stored.contains("UTF-8:" + paths[2].toUtf8()));
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("out"))));
    for (const QString &n : names)
        EXPECT_EQ(readAll(tmp.file(QStringLiteral("out/") + n)), n.toUtf8()) << n.toStdString();
}

// A bundle as the Windows program wrote it: drive letters, backslashes, no file-ID list.
TEST(BackupRestore, BundlesFromWindowsRestoreHere) {
    TempFolder tmp;
    const QByteArray a = textBytes(20000), b = "second";
    // Empty title, two files, drive-lettered names with backslashes, and no FILE:LIST entry.
    const QByteArray bytes = counted("") + le32(std::int32_t(a.size() + b.size())) + le32(2) +
                             counted("d:\\texty\\prace\\notes.txt") + le32(archive::toDosDateTime(at(2008, 5, 1))) +
                             referenceSegment(a, 9) + counted("e:\\b\\notes.txt") + le32(0x38a10000) +
                             referenceSegment(b, 9) + le32(0);
    const QString archive = tmp.write(QStringLiteral("prace.qvz"), bytes);
    Fixture fx;
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("Prace"))));
    // Without full paths both entries restore to the same name, so the later one wins and both
    // count as done.
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("Prace/notes.txt"))), b);  // the second replaces the first
    EXPECT_EQ(fx.backup.FilesDone(), 2);
    fx.backup.setRestoreFullPath(true);
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("full"))));
    // With full paths the drive letter is dropped and the backslashes become folders below the
    // target.
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("full/texty/prace/notes.txt"))), a);
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("full/b/notes.txt"))), b);
    EXPECT_EQ(QFileInfo(tmp.file(QStringLiteral("full/texty/prace/notes.txt"))).lastModified(), at(2008, 5, 1));
}

TEST(BackupRestore, LegacyChunksRestoreLikeTheirZlibCounterpart) {
    TempFolder tmp;
    QByteArray data = textBytes(70000);
    // A 5000-byte run exercises run items and the random bytes force raw chunks. The 79000 bytes
    // in all span three 32768-byte legacy chunks.
    data += QByteArray(5000, 'z') + randomBytes(3000, 5) + textBytes(1000);
    const QByteArray small = "tiny";
    const std::int32_t date = archive::toDosDateTime(at(2005, 7, 7, 7, 7, 8));
    const QByteArray header = counted("") + le32(std::int32_t(data.size() + small.size())) + le32(2);
    // Both archives share the header and the names; only the segment format differs. The tiny
    // file's legacy chunk is forced raw.
    const QByteArray legacy = header + counted("c:\\a\\data.bin") + le32(date) + ecsSegment(data) +
                              counted("c:\\a\\tiny.txt") + le32(date) + ecsSegment(small, true) + le32(0);
    const QByteArray modern = header + counted("c:\\a\\data.bin") + le32(date) + referenceSegment(data, 9) +
                              counted("c:\\a\\tiny.txt") + le32(date) + referenceSegment(small, 9) + le32(0);
    Fixture fx;
    ASSERT_TRUE(fx.backup.RestoreFiles(tmp.write(QStringLiteral("old.qvz"), legacy), tmp.file(QStringLiteral("old"))));
    ASSERT_TRUE(fx.backup.RestoreFiles(tmp.write(QStringLiteral("new.qvz"), modern), tmp.file(QStringLiteral("new"))));
    for (const QString &n : {QStringLiteral("data.bin"), QStringLiteral("tiny.txt")}) {
        EXPECT_EQ(readAll(tmp.file(QStringLiteral("old/") + n)), readAll(tmp.file(QStringLiteral("new/") + n)));
        EXPECT_EQ(QFileInfo(tmp.file(QStringLiteral("old/") + n)).lastModified(), at(2005, 7, 7, 7, 7, 8));
    }
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("old/data.bin"))), data);
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("old/tiny.txt"))), small);

    // Skipping a legacy entry lands on the next entry.
    fx.backup.setRestoreMode(TRestoreMode::rmNoOverwrite);
    // Removing tiny.txt leaves data.bin as the only existing target, so exactly one entry is
    // skipped and one is restored.
    QFile::remove(tmp.file(QStringLiteral("old/tiny.txt")));
    ASSERT_TRUE(fx.backup.RestoreFiles(tmp.file(QStringLiteral("old.qvz")), tmp.file(QStringLiteral("old"))));
    EXPECT_EQ(fx.backup.FilesDone(), 1);
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("old/tiny.txt"))), small);
}

// ---- Hostile and damaged archives ----------------------------------------------------------

TEST(BackupSafety, NamesThatLeaveTheTargetAreRefusedAndTheNextEntryRestored) {
    struct Case {
        QByteArray name;
        bool fullPath;
        QString lands;  // where the good entry after it must land ("" = the refused one lands nowhere)
    };
    // Each name either climbs out with .. or leaves no file name (a bare .. or a trailing
    // separator). The cases cover plain, Windows-style and UTF-8 names, in both full-path mode and
    // the mode that keeps only the last part.
    const QList<Case> cases = {
        {"../evil.txt", true, {}},
        {"/x/../../evil.txt", true, {}},
        {"d:\\..\\evil.txt", true, {}},
        {"x/..", false, {}},
        {"..", false, {}},
        {"c:\\dir\\", false, {}},
        {"UTF-8:/a/../../evil.txt", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TempFolder tmp;
        // The bad entry comes first, so the good entry after it shows that a refused name does not
        // stop the restore.
        const QByteArray bytes = counted("") + le32(10) + le32(2) + counted(c.name) + le32(0) +
                                 referenceSegment("evil", 9) + counted("/fine/good.txt") + le32(0) +
                                 referenceSegment("good", 9) + le32(0);
        const QString archive = tmp.write(QStringLiteral("h.qvz"), bytes);
        Fixture fx;
        fx.backup.setRestoreFullPath(c.fullPath);
        // One refused entry makes the whole restore report failure with a single
        // errCannotReadFile, yet the good entry still counts as done.
        EXPECT_FALSE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("a/b"))));
        EXPECT_EQ(fx.errors, QList<int>{TBackupFile::errCannotReadFile});
        EXPECT_EQ(fx.backup.FilesDone(), 1);
        EXPECT_EQ(readAll(tmp.file(c.fullPath ? QStringLiteral("a/b/fine/good.txt") : QStringLiteral("a/b/good.txt"))), "good");
        // Nothing may appear at any level that the .. parts could reach.
        EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("a/evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("a/b/evil.txt"))));
    }
}

TEST(BackupSafety, AbsoluteNamesStayBelowTheTarget) {
    TempFolder tmp;
    const QString outside = tmp.file(QStringLiteral("outside.txt"));
    // The stored name is this temp folder's own absolute path, which would overwrite outside.txt
    // if it were taken literally.
    const QByteArray bytes = counted("") + le32(4) + le32(1) + counted(outside.toUtf8()) + le32(0) +
                             referenceSegment("evil", 9) + le32(0);
    const QString archive = tmp.write(QStringLiteral("h.qvz"), bytes);
    Fixture fx;
    fx.backup.setRestoreFullPath(true);
    ASSERT_TRUE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("t"))));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Instead, the whole stored path is recreated below the target.
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("t")) + outside), "evil");

    // Without a target folder the stored path lands below the current folder.
    const QString cwd = QDir::currentPath();
    // An empty target means the current folder, so the test switches into a fresh one first.
    QDir().mkpath(tmp.file(QStringLiteral("cwd")));
    QDir::setCurrent(tmp.file(QStringLiteral("cwd")));
    const bool ok = fx.backup.RestoreFiles(archive, QString());
    QDir::setCurrent(cwd);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("cwd")) + outside), "evil");
}

TEST(BackupSafety, LinksBelowTheTargetAreNotFollowed) {
    TempFolder tmp;
    QDir().mkpath(tmp.file(QStringLiteral("t")));
    QDir().mkpath(tmp.file(QStringLiteral("victim")));
    // t/dir points at the victim folder and t/file.txt at the victim file, covering both a linked
    // folder on the way and a linked file at the end.
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.file(QStringLiteral("victim"))).constData(),
                        QFile::encodeName(tmp.file(QStringLiteral("t/dir"))).constData()), 0);
    const QString victimFile = tmp.write(QStringLiteral("victim/file.txt"), "precious");
    ASSERT_EQ(::symlink(QFile::encodeName(victimFile).constData(),
                        QFile::encodeName(tmp.file(QStringLiteral("t/file.txt"))).constData()), 0);
    for (bool fullPath : {true, false}) {
        SCOPED_TRACE(fullPath);
        // With full paths the name reaches the victim through t/dir. Without them it becomes
        // t/file.txt, itself a link, so both modes meet a link.
        const QByteArray bytes = counted("") + le32(4) + le32(2) + counted("/dir/file.txt") + le32(0) +
                                 referenceSegment("evil", 9) + counted("/ok.txt") + le32(0) +
                                 referenceSegment("fine", 9) + le32(0);
        const QString archive = tmp.write(QStringLiteral("h.qvz"), bytes);
        Fixture fx;
        fx.backup.setRestoreFullPath(fullPath);
        // The link is refused rather than written through and reported as errCannotReadFile, while
        // the next entry is still restored.
        EXPECT_FALSE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("t"))));
        EXPECT_EQ(fx.errors, QList<int>{TBackupFile::errCannotReadFile});
        EXPECT_EQ(readAll(victimFile), "precious");
        EXPECT_EQ(readAll(tmp.file(QStringLiteral("t/ok.txt"))), "fine");
    }
}

TEST(BackupSafety, DamagedArchivesEndWithAnErrorNeverACrash) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("src/a.txt"), textBytes(30000));
    const QString b = tmp.write(QStringLiteral("src/b.bin"), randomBytes(2000, 2));
    Fixture writer;
    const QString good = tmp.file(QStringLiteral("good.qvz"));
    ASSERT_TRUE(writer.backup.BackupFiles({a, b}, good));
    const QByteArray bytes = readAll(good);

    QList<QByteArray> damaged;
    // The damaged copies are every prefix up to 200 bytes, then every 97th prefix, plus 300 copies
    // with three bytes changed each. The generator is seeded, so every run tests the same copies.
    for (qsizetype cut = 0; cut < bytes.size(); cut += (cut < 200 ? 1 : 97))
        damaged.append(bytes.left(cut));
    QRandomGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
        QByteArray d = bytes;
        for (int k = 0; k < 3; ++k)
            d[rng.bounded(int(d.size()))] = char(rng.bounded(256));
        damaged.append(d);
    }
    int failures = 0;
    for (const QByteArray &d : damaged) {
        const QString path = tmp.write(QStringLiteral("bad.qvz"), d);
        Fixture fx;
        bool ok = false;
        // A restore either returns false or throws TBackupException with this message. Either way,
        // ReadArchiveInfo must also cope with the same file.
        try {
            ok = fx.backup.RestoreFiles(path, tmp.file(QStringLiteral("out")));
        } catch (const TBackupException &e) {
            EXPECT_STREQ(e.what(), "Cannot read archive");
        }
        QStringList list;
        QString title;
        fx.backup.ReadArchiveInfo(path, &list, title);
        failures += !ok;
        if (!ok) {
            // A failed restore must leave the component no longer busy.
            EXPECT_FALSE(fx.backup.Busy());
        }
    }
    // At least half the damaged copies must fail; the rest may still restore.
    EXPECT_GE(failures, damaged.size() / 2);
}

TEST(BackupSafety, StructuralDamageGivesTheDocumentedCodes) {
    // Header for an archive of one file with total size 4; each case damages what follows it.
    const QByteArray head = counted("") + le32(4) + le32(1);
    struct Case {
        const char *name;
        QByteArray bytes;
        TRestoreMode mode;
        int code;
    };
    // An unknown segment magic is an unreadable file while restoring. When the entry would be
    // skipped (rmExisting with no target), it makes the archive invalid, since an unknown segment
    // cannot be stepped over. Length -16385 asks for a raw block over 16384, and NEXT:DISK001 from
    // the first volume points back. The legacy cases give an area past the end of the file and a
    // chunk that copies from before its start.
    const QList<Case> cases = {
        {"unknown magic, restoring", head + counted("/x.txt") + le32(0) + QByteArray("ZZZ\0", 4) + le32(0) + le32(0),
         TRestoreMode::rmAll, TBackupFile::errCannotReadFile},
        {"unknown magic, skipping", head + counted("/x.txt") + le32(0) + QByteArray("ZZZ\0", 4) + le32(0) + le32(0),
         TRestoreMode::rmExisting, TBackupFile::errInvalidArchive},
        {"broken zlib block", head + counted("/x.txt") + le32(0) + QByteArray("EC2\0", 4) + le32(4) + "abcd" + le32(0) + le32(0),
         TRestoreMode::rmAll, TBackupFile::errCompression},
        {"block longer than 16384", head + counted("/x.txt") + le32(0) + QByteArray("EC2\0", 4) + le32(-16385),
         TRestoreMode::rmAll, TBackupFile::errCannotReadFile},
        {"huge name count", head + le32(0x7fffffff) + "abc", TRestoreMode::rmAll, TBackupFile::errInvalidArchive},
        {"negative name count", head + le32(-5), TRestoreMode::rmAll, TBackupFile::errInvalidArchive},
        {"no end marker", head + counted("/x.txt") + le32(0) + referenceSegment("data", 9), TRestoreMode::rmAll,
         TBackupFile::errInvalidArchive},
        {"volume pointing back", head + counted("/x.txt") + le32(0) + referenceSegment("data", 9) + counted("NEXT:DISK001"),
         TRestoreMode::rmAll, TBackupFile::errInvalidArchive},
        {"legacy area past the end", head + counted("/x.txt") + le32(0) + QByteArray("ECS\0", 4) + le32(1 << 30),
         TRestoreMode::rmAll, TBackupFile::errCannotReadFile},
        {"legacy chunk with a copy before the start",
         head + counted("/x.txt") + le32(0) + QByteArray("ECS\0", 4) + le32(9) + le32(5) + QByteArray("\x40\x80\x00\x10\x00", 5) + le32(0),
         TRestoreMode::rmAll, TBackupFile::errCannotReadFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString archive = tmp.write(QStringLiteral("d.qvz"), c.bytes);
        Fixture fx;
        fx.backup.setRestoreMode(c.mode);
        EXPECT_FALSE(fx.backup.RestoreFiles(archive, tmp.file(QStringLiteral("out"))));
        // Each kind of damage yields exactly one error, the same code ErrorCode reports
        // afterwards.
        EXPECT_EQ(fx.errors, QList<int>{c.code});
        EXPECT_EQ(fx.backup.ErrorCode(), c.code);
    }
}

TEST(BackupSafety, MissingOrUnreadableArchives) {
    TempFolder tmp;
    Fixture fx;
    // A missing archive fails quietly: no error is reported, and ReadArchiveInfo empties the
    // title.
    EXPECT_FALSE(fx.backup.RestoreFiles(tmp.file(QStringLiteral("none.qvz")), tmp.path()));
    QStringList list{QStringLiteral("x")};
    QString title = QStringLiteral("x");
    fx.backup.ReadArchiveInfo(tmp.file(QStringLiteral("none.qvz")), &list, title);
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(fx.errors.isEmpty());

    const QString shortFile = tmp.write(QStringLiteral("short.qvz"), "\x01");
    // A one-byte archive makes RestoreFiles throw rather than report an error, still leaving Busy
    // false. ReadArchiveInfo on the same file then reports errInvalidArchive, the only error
    // collected.
    EXPECT_THROW(fx.backup.RestoreFiles(shortFile, tmp.path()), TBackupException);
    EXPECT_FALSE(fx.backup.Busy());
    fx.backup.ReadArchiveInfo(shortFile, &list, title);
    EXPECT_EQ(fx.errors, QList<int>{TBackupFile::errInvalidArchive});
}

TEST(BackupRestore, BundleOfMissingFilesHoldsAnEmptyListAndCreatesNoFolder) {
    TempFolder tmp;
    const QString archive = tmp.file(QStringLiteral("empty.qvz"));
    Fixture fx;
    // A missing file and a name that is not a path both leave nothing to store, and writing still
    // succeeds.
    ASSERT_TRUE(fx.backup.BackupFiles({tmp.file(QStringLiteral("gone.txt")), QStringLiteral("Nový dokument")}, archive));
    EXPECT_EQ(fx.backup.TotalSize(), 0);
    // With no input bytes, SavedPercent is 0.
    EXPECT_EQ(fx.backup.SavedPercent(), 0);
    const ParsedVolume v = parseVolume(readAll(archive));
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(v.entries.size(), 1);
    // The archive is the header with zero size and count, the list entry with an empty segment
    // (magic and zero), and the end marker.
    EXPECT_EQ(readAll(archive), counted("") + le32(0) + le32(0) + counted("FILE:LIST") + le32(v.entries[0].date) +
                                    QByteArray("EC2\0", 4) + le32(0) + le32(0));

    const QString folder = tmp.file(QStringLiteral("empty"));
    EXPECT_TRUE(fx.backup.RestoreFiles(archive, folder));
    // Restoring a bundle that holds no files does not create the target folder.
    EXPECT_FALSE(QFileInfo::exists(folder));
    QStringList list{QStringLiteral("stale")};
    QString title;
    fx.backup.ReadArchiveInfo(archive, &list, title);
    // ReadArchiveInfo replaces the stale line with the empty list.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(fx.backup.ErrorCode(), 0);
}

TEST(BackupRestore, OwnerStreamsReplaceTheArchiveFile) {
    TempFolder tmp;
    const QString a = tmp.write(QStringLiteral("a.txt"), textBytes(30000));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fixture fx;
    fx.backup.setStream(&buffer);
    // ":STREAM" makes the writer use the stream given with setStream in place of a file.
    ASSERT_TRUE(fx.backup.BackupFiles({a}, QStringLiteral(":STREAM")));
    buffer.close();
    const ParsedVolume v = parseVolume(buffer.data());
    ASSERT_TRUE(v.ok);
    // The list takes the first entry, so the file's data is in the second.
    EXPECT_EQ(inflateAll(v.entries[1]), textBytes(30000));

    // The same buffer, reopened for reading, serves as the archive when restoring.
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(fx.backup.RestoreFiles(QStringLiteral(":STREAM"), tmp.file(QStringLiteral("out"))));
    EXPECT_EQ(readAll(tmp.file(QStringLiteral("out/a.txt"))), textBytes(30000));
}
