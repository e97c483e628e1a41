// Writes the seed files of the fuzz corpora with the program's own writers, plus damaged
// copies. File names say what the replay test expects: "ok_" inputs must be read whole,
// "bad_" inputs must be refused; anything else only has to pass without a broken promise.
//   fuzz_seeds <corpus-folder>      (writes <corpus-folder>/archive and <corpus-folder>/rvf)

#include "fuzz_entries.h"

#include "documents/compressed_document.h"
#include "platform/rtf/rtf.h"
#include "platform/richview/rvf_format.h"
#include "archive/archive_names.h"
#include "archive/backup_file.h"
#include "archive/archive_test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {

// The folder put writes into; main points it at the archive corpus, then at the rvf corpus.
QString out;

// Any write failure ends the program with status 1, so a half-written corpus is never left without
// notice.
void put(const QString &name, const QByteArray &bytes) {
    QFile f(out + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    std::printf("%s: %lld bytes\n", qPrintable(name), static_cast<long long>(bytes.size()));
}

// Exits with status 1 if the volume cannot be opened.
QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(1);
    return f.readAll();
}

// Creates the parent folders first, since the source tree has a subfolder.
void makeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::exit(1);
}

// A bundle written by TBackupFile; its volumes joined as the archive fuzzer reads them.
QByteArray bundle(const QString &folder, const QStringList &specs, const std::function<void(ru4::TBackupFile &)> &setup) {
    // One compression thread throughout.
    ru4::TBackupFile b;
    b.setCompressionThreads(1);
    setup(b);
    const QString archive = folder + QStringLiteral("/out/bundle.qvz");
    QDir().mkpath(folder + QStringLiteral("/out"));
    // A failed backup ends the program and prints the component's error code.
    if (!b.BackupFiles(specs, archive)) {
        std::fprintf(stderr, "backup failed: %d\n", b.ErrorCode());
        std::exit(1);
    }
    QList<QByteArray> volumes;
    // Collects volumes 1, 2, … and stops at the first path that does not exist.
    for (int v = 1; QFile::exists(ru4::archive::volumePath(archive, v)); ++v)
        volumes.append(readAll(ru4::archive::volumePath(archive, v)));
    // Removed so that the next call cannot pick up a leftover later volume of this bundle.
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    return ru4::fuzz::joinVolumes(volumes);
}

// Least significant byte first: 0x1234 gives 0x34 then 0x12.
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    b[0] = char(v & 0xff);
    b[1] = char(v >> 8);
    return b;
}

// Builds an .rvf by hand: 8 magic bytes, version, a zero 16-bit field, the size, the zlib CRC-32
// of the RTF, the size again, then the RTF as it is. The header is 24 bytes.
QByteArray rvfStored(const QByteArray &rtf, quint16 version = ru4::rvf::kVersion) {
    using ru4::test::le32;
    // zlib's crc32 starts from 0 for a fresh checksum.
    const auto crc = std::int32_t(crc32(0, reinterpret_cast<const Bytef *>(rtf.constData()), uInt(rtf.size())));
    return QByteArray(ru4::rvf::kMagic, 8) + le16(version) + le16(0) + le32(std::int32_t(rtf.size())) +
           le32(crc) + le32(std::int32_t(rtf.size())) + rtf;
}

}  // namespace

int main(int argc, char **argv) {
    // Set unconditionally, so seeds are written the same way with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exactly one argument, the corpus folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus-folder>\n");
        return 2;
    }
    using namespace ru4::test;

    // ---- Tab bundles ------------------------------------------------------------------------
    QTemporaryDir tmp;
    const QString src = tmp.path() + QStringLiteral("/src");
    makeFile(src + QStringLiteral("/letter.txt"), textBytes(3000));
    makeFile(src + QStringLiteral("/notes/plan.rtf"), "{\\rtf1\\ansi Pl\\'e1n}\r\n");
    makeFile(src + QStringLiteral("/P\u0159\u00edloha \u00e9\u00e9.txt"), "p\xF8\xEDloha\r\n");
    makeFile(src + QStringLiteral("/noise.bin"), randomBytes(20000, 7));
    makeFile(src + QStringLiteral("/big.bin"), randomBytes(40000, 11));
    makeFile(src + QStringLiteral("/empty.txt"), QByteArray());

    out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/archive");
    QDir().mkpath(out);
    const QByteArray text = bundle(tmp.path(), {src + QStringLiteral("/*.txt")}, [](ru4::TBackupFile &b) {
        b.setBackupTitle(QStringLiteral("Z\u00e1loha textu"));
    });
    put(QStringLiteral("ok_text.qvz"), text);
    put(QStringLiteral("ok_folders_max.qvz"),
        bundle(tmp.path(), {src + QStringLiteral("/*.rtf /s"), src + QStringLiteral("/letter.txt")},
               [](ru4::TBackupFile &b) {
                   b.setCompressionLevel(ru4::TCompressionLevel::clMax);
                   b.setSaveFileID(false);
               }));
    put(QStringLiteral("ok_stored_blocks.qvz"),
        bundle(tmp.path(), {src + QStringLiteral("/noise.bin")}, [](ru4::TBackupFile &b) {
            b.setCompressionLevel(ru4::TCompressionLevel::clNone);
        }));
    // Its first volume alone becomes the missing-volume seed below.
    const QByteArray volumes = bundle(tmp.path(), {src + QStringLiteral("/big.bin")}, [](ru4::TBackupFile &b) {
        b.setMaxSize(17000);
    });
    put(QStringLiteral("ok_volumes.qvz"), volumes);

    // A legacy bundle: one "ECS" segment of LZRW1-KH chunks, one stored chunk.
    const QByteArray legacyHeader = counted("Star\xe1 z\xe1loha") + le32(5000) + le32(2);
    const QByteArray legacy = legacyHeader + counted("C:\\DOKUMENTY\\DOPIS.TXT") + le32(0x2A214C00) +
                              ecsSegment(textBytes(4000)) + counted("C:\\DOKUMENTY\\DATA.BIN") +
                              le32(0x2A214C00) + ecsSegment(randomBytes(300, 3), true) + le32(0);
    put(QStringLiteral("ok_legacy_ecs.qvz"), legacy);

    // Damaged copies.
    put(QStringLiteral("bad_truncated.qvz"), text.left(text.size() * 2 / 3));
    // Every one of the 24 middle bytes changes, since XOR with a nonzero value never leaves a byte
    // as it was.
    QByteArray flipped = text;
    for (qsizetype i = flipped.size() / 2; i < flipped.size() / 2 + 24; ++i)
        flipped[i] = char(flipped[i] ^ 0x5a);
    put(QStringLiteral("bad_flipped.qvz"), flipped);
    put(QStringLiteral("bad_missing_volume.qvz"), ru4::fuzz::splitVolumes(volumes).first());
    // The explicit length of 6 is needed because of the zero bytes; the plain char pointer
    // constructor would stop at the first one.
    put(QStringLiteral("bad_header.qvz"), QByteArray("\x05\0\0\0ab", 6));
    // A legacy bundle missing its last 40 bytes.
    put(QStringLiteral("bad_legacy_truncated.qvz"), legacy.left(legacy.size() - 40));
    // The first volume's record sends the reader to volume 2, whose record names volume 1 again.
    put(QStringLiteral("bad_volume_back.qvz"),
        ru4::fuzz::joinVolumes({legacyHeader + counted("NEXT:DISK002"), counted("NEXT:DISK001") + le32(0)}));
    // The name tries to climb out of the restore folder; the seed has neither prefix and must only
    // pass runArchive's check that nothing was written outside.
    put(QStringLiteral("escape_name.qvz"), legacyHeader + counted("../../escape.txt") + le32(0x2A214C00) +
                                              ecsSegment("out") + le32(0));

    // ---- Compressed and rich view documents -----------------------------------------------
    out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/rvf");
    QDir().mkpath(out);
    // Bold text, a tab, a soft hyphen and a 2×2 table with two filled cells, so that the RTF
    // writer produces several kinds of groups.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("P\u0159\u00edli\u0161 "));
    cursor.insertText(QStringLiteral("\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148\n"), bold);
    cursor.insertText(QStringLiteral("\tTab\u00adulka:\n"));
    QTextTable *table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));
    const QByteArray rtf = ru4::rtf::save(&doc);

    const QByteArray ru4doc = ru4::CompressStream(rtf);
    put(QStringLiteral("ok_document.ru4"), ru4doc);
    // Marked ok_, so bytes after the compressed stream must not make the reader refuse the
    // document.
    put(QStringLiteral("ok_trailing_bytes.ru4"), ru4doc + "after the stream");
    put(QStringLiteral("bad_truncated.ru4"), ru4doc.left(ru4doc.size() / 2));
    // Plain RTF that was never compressed.
    put(QStringLiteral("bad_not_zlib.ru4"), rtf.left(200));

    const QByteArray rvfdoc = ru4::rvf::encode(rtf);
    put(QStringLiteral("ok_document.rvf"), rvfdoc);
    put(QStringLiteral("ok_stored.rvf"), rvfStored("{\\rtf1\\ansi plain}"));
    // Good .rvf with its last 7 bytes cut.
    put(QStringLiteral("bad_truncated.rvf"), rvfdoc.left(rvfdoc.size() - 7));
    QByteArray badCrc = rvfdoc;
    // In the layout rvfStored builds, byte 16 is the first byte of the checksum field; one bit is
    // flipped.
    badCrc[16] = char(badCrc[16] ^ 1);
    put(QStringLiteral("bad_checksum.rvf"), badCrc);
    put(QStringLiteral("bad_version.rvf"), rvfStored("{\\rtf1 x}", 2));
    // Header and checksum are right, but the content is not RTF.
    put(QStringLiteral("bad_not_rtf.rvf"), rvfStored("plain text"));
    // 20 bytes, fewer than the 24-byte header rvfStored builds.
    put(QStringLiteral("bad_header.rvf"), rvfdoc.left(20));
    return 0;
}
