// The legacy chunk decoder against hand-written chunks and the test encoder.

#include "archive/lzrw1kh.h"

#include "archive_test_util.h"

#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}
}  // namespace

TEST(LZRW1KH, HandWrittenChunksDecode) {
    struct Case {
        const char *name;
        QByteArray chunk;
        QByteArray expected;
    };
    const QList<Case> cases = {
        {"stored", QByteArray(1, char(0x80)) + "as it is\x40", "as it is\x40"},
        {"literals", bytes({0x40, 0x00, 0x00, 'a', 'b', 'c'}), "abc"},
        // "ab", then a copy of 7 bytes from 2 back (overlapping): ababababa
        {"overlapping copy", bytes({0x40, 0x20, 0x00, 'a', 'b', 0x00, 0x24}), "ababababa"},
        // a run of 2*256 + 3 + 16 = 531 bytes of 'q'
        {"run", bytes({0x40, 0x80, 0x00, 0x00, 0x02, 0x03, 'q'}), QByteArray(531, 'q')},
        // a second control word after sixteen literals
        {"second control word",
         bytes({0x40, 0x00, 0x00}) + "0123456789abcdef" + bytes({0x80, 0x00, 0x00, 0x30}), "0123456789abcdefdef"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(LZRW1KH::Decompress(c.chunk, &ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

TEST(LZRW1KH, DamagedChunksAreRefused) {
    const QList<QByteArray> cases = {
        bytes({0x40, 0x80, 0x00, 0x00, 0x10}),            // copy from before the start
        bytes({0x40, 0x00}),                              // half a control word
        bytes({0x40, 0x80, 0x00, 0x00}),                  // a copy item cut short
        bytes({0x40, 0xff, 0x80}) + bytes({0, 0x0f, 0xff, 'x'}).repeated(9),  // runs beyond 32768 bytes
        QByteArray(1, char(0x80)) + QByteArray(32769, 'x'),
    };
    for (const QByteArray &c : cases) {
        bool ok = true;
        EXPECT_TRUE(LZRW1KH::Decompress(c, &ok).isEmpty());
        EXPECT_FALSE(ok) << c.toHex().left(40).toStdString();
    }
}

TEST(LZRW1KH, EncoderChunksRoundTrip) {
    const QList<QByteArray> inputs = {
        textBytes(32768), QByteArray(32768, '\0'), randomBytes(32768, 1), textBytes(100),
        QByteArray(20, 'a') + randomBytes(1000, 2) + QByteArray(4200, 'b') + textBytes(3000),
    };
    for (const QByteArray &in : inputs) {
        const QByteArray chunk = lzrwCompressChunk(in);
        bool ok = false;
        EXPECT_EQ(LZRW1KH::Decompress(chunk, &ok), in);
        EXPECT_TRUE(ok);
        if (uchar(chunk[0]) != 0x80) {
            EXPECT_LT(chunk.size(), in.size());
        }
    }
}
