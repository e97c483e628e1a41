// The compressed document format: zlib level 9 around the RTF text, read until the stream ends.

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "python_zlib.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace ru4;
using ru4::test::TempFolder;

namespace {
// The repeated paragraphs with bold toggles and cp1250 escapes give a long, highly repetitive
// document. For 2000 paragraphs that repetition is what lets the packed size fall below a quarter
// of the text.
QByteArray sampleRtf(int paragraphs) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250 ";
    for (int i = 0; i < paragraphs; ++i)
        rtf += "Odstavec \\b " + QByteArray::number(i) + "\\b0  \\'e8\\'9a\\par\n";
    return rtf + "}";
}
}  // namespace

TEST(CompressStream, WritesOneLevelNineStreamThatPythonInflates) {
    TempFolder tmp;
    const QByteArray rtf = sampleRtf(2000);
    // 0x78 0xDA is the zlib header for deflate with a 32K window and the maximum-compression level
    // flag, which is what level 9 writes.
    const QByteArray packed = CompressStream(rtf);
    ASSERT_GE(packed.size(), 6);
    EXPECT_EQ(quint8(packed[0]), 0x78);
    EXPECT_EQ(quint8(packed[1]), 0xDA);
    EXPECT_LT(packed.size(), rtf.size() / 4);
    // A second, independent inflater must read the file; a nullopt means python3 failed, not that
    // the bytes differ.
    const auto inflated = test::pythonInflate(tmp.write("x.ru4", packed));
    ASSERT_TRUE(inflated.has_value()) << "python3 could not inflate the stream";
    EXPECT_EQ(*inflated, rtf);
    // zlib's own uncompress agrees, and the stream ends exactly at the end of the file.
    QByteArray out(rtf.size(), '\0');
    uLongf outLen = static_cast<uLongf>(out.size());
    // uncompress2 overwrites inLen with the number of input bytes it used; equal to the packed
    // size means no bytes follow the end of the stream.
    uLong inLen = static_cast<uLong>(packed.size());
    ASSERT_EQ(uncompress2(reinterpret_cast<Bytef *>(out.data()), &outLen,
                          reinterpret_cast<const Bytef *>(packed.constData()), &inLen),
              Z_OK);
    EXPECT_EQ(inLen, static_cast<uLong>(packed.size()));
    EXPECT_EQ(out, rtf);
}

TEST(CompressStream, RoundTripsEmptyAndIncompressibleData) {
    // 300000 bytes from a generator seeded with 7 are the same on every run and do not compress.
    QByteArray noise(300000, '\0');
    QRandomGenerator gen(7);
    for (char &c : noise)
        c = static_cast<char>(gen.bounded(256));
    // Even empty input yields a full stream with a header, so packed[0] exists in each case.
    for (const QByteArray &data : {QByteArray(), QByteArray("a"), noise}) {
        const QByteArray packed = CompressStream(data);
        EXPECT_EQ(quint8(packed[0]), 0x78);
        EXPECT_EQ(DecompressStream(packed), data) << data.size();
    }
}

TEST(DecompressStream, HighlyCompressibleDataGrowsTheBufferAsNeeded) {
    // 20 MiB of one byte packs at close to deflate's best ratio, so the output buffer must keep
    // growing far past any small multiple of the input size.
    const QByteArray big(20 * 1024 * 1024, 'x');  // about 1000 : 1
    EXPECT_EQ(DecompressStream(CompressStream(big)), big);
}

TEST(DecompressStream, HandlesTheEdgesOfTheStream) {
    const QByteArray rtf = sampleRtf(50);
    const QByteArray packed = CompressStream(rtf);
    QByteArray badChecksum = packed;
    // The last four bytes of a zlib stream are its Adler-32 check, so flipping the final byte
    // breaks only the checksum.
    badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.back() ^ 0x55);
    QByteArray badHeader = packed;
    // The two header bytes read as one big-endian number must divide by 31; 0x7800 is 30720, which
    // leaves 30, so the header is invalid.
    badHeader[1] = 0x00;
    struct Case {
        const char *name;
        QByteArray input;
        std::optional<QByteArray> expected;  // nullopt: throws "Error"
    };
    // Empty input gives empty output, not an error, and bytes after the end of the stream are
    // ignored; every other damaged case throws an Error whose message is just "Error".
    const Case cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"trailing bytes ignored", packed + "TRAILING GARBAGE\x00\x01", rtf},
        {"truncated", packed.left(packed.size() / 2), std::nullopt},
        {"last byte missing", packed.chopped(1), std::nullopt},
        {"checksum mismatch", badChecksum, std::nullopt},
        {"bad header", badHeader, std::nullopt},
        {"not zlib", QByteArray("{\\rtf1 plain rtf}"), std::nullopt},
        {"one byte", QByteArray("\x78", 1), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            EXPECT_EQ(DecompressStream(c.input), *c.expected);
        } else {
            try {
                DecompressStream(c.input);
                ADD_FAILURE() << "no error";
            } catch (const Error &e) {
                EXPECT_EQ(e.message(), "Error");
            }
        }
    }
}

// A .ru4 name in any case is kept as it stands; .qv2 in any case is replaced by lower-case .ru4,
// and inner dots stay; any other extension yields an empty caption.
TEST(CompressedDocumentCaption, KeepsRu4AndTurnsQv2IntoRu4) {
    EXPECT_EQ(compressedDocumentCaption("/d/a.RU4"), "/d/a.RU4");
    EXPECT_EQ(compressedDocumentCaption("/d/a.b.qv2"), "/d/a.b.ru4");
    EXPECT_EQ(compressedDocumentCaption("/d/a.QV2"), "/d/a.ru4");
    EXPECT_EQ(compressedDocumentCaption("/d/a.txt"), "");
}

// The listing includes hidden files, so a temporary file left behind by either failed write would
// show up beside a.txt.
TEST(WriteFileSafely, ReplacesTheFileOrLeavesItAsItWas) {
    TempFolder tmp;
    const QString path = tmp.write("a.txt", "old");
    writeFileSafely(path, "new");
    EXPECT_EQ(tmp.read(path), "new");
    EXPECT_THROW(writeFileSafely(tmp.path(), "x"), Error);                       // a folder
    EXPECT_THROW(writeFileSafely(tmp.file("no/such/folder.txt"), "x"), Error);  // missing folder
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.txt"}));
}

TEST(ReadWholeFile, RefusesMissingFilesAndFolders) {
    TempFolder tmp;
    EXPECT_THROW(readWholeFile(tmp.file("missing.ru4")), Error);
    EXPECT_THROW(readWholeFile(tmp.path()), Error);
    // An existing empty file is read as an empty array, not refused.
    EXPECT_EQ(readWholeFile(tmp.write("z", QByteArray())), QByteArray());
}
