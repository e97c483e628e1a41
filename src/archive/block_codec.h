#pragma once
// The blocks of an "EC2" segment: each holds up to 16384 bytes of a file, compressed as one
// complete zlib stream of its own, or kept as it is when the stream does not fit into 16384
// bytes.

#include <cstdint>
#include <QByteArray>

namespace ru4::archive {

inline constexpr int BlockSize = 16384;

struct EncodedBlock {
    QByteArray record;     // int32 length (little-endian) followed by the stored bytes
    qint64 inputSize = 0;  // bytes of the file the block carries
    bool ok = true;        // false: zlib failed; nothing may be written for this block
};

// Compresses one block with a fresh zlib state: deflate, 15 window bits, memory level 8, the
// default strategy, one call with the finish flag into 16384 bytes of output space. Thread-safe.
EncodedBlock encodeBlock(const QByteArray &input, int zlibLevel);

enum class InflateResult { Ok, Failed };
// Inflates one positive-length block into `out` (at most 16384 bytes). The stream must end
// within the block and within that output space.
InflateResult inflateBlock(const char *data, int size, QByteArray &out);

void putInt32(QByteArray &to, std::int32_t value);
std::int32_t getInt32(const char *from);

}  // namespace ru4::archive
