/*
 * Compresses and restores the fixed-size blocks of a segment and supplies the little-endian int32
 * helpers the whole format uses. encodeBlock runs one deflate call per block into 16384 bytes of
 * space and stores either the compressed stream or, when that stream does not fit, the raw input
 * under a negative length. inflateBlock does the reverse for positive-length blocks. Each thread
 * keeps one deflate and one inflate state and resets it between blocks, so pool threads never
 * share zlib state.
 */
#include "archive/block_codec.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace ru4::archive {

// Low byte first: 0x01020304 gives 04 03 02 01, and -5 gives FB FF FF FF through the unsigned
// cast.
void putInt32(QByteArray &to, std::int32_t value) {
    const std::uint32_t v = std::uint32_t(value);
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    to.append(bytes, 4);
}

// Reverses putInt32 by reading exactly four bytes, so FB FF FF FF returns -5.
std::int32_t getInt32(const char *from) {
    const auto *b = reinterpret_cast<const unsigned char *>(from);
    return std::int32_t(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) |
                        (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24));
}

namespace {

// One deflate state per thread and level, reset between blocks. A reset state compresses
// exactly as a freshly initialised one, so the stored bytes do not depend on reuse; only the
// allocation of the state's tables per block is saved.
struct Deflater {
    z_stream stream{};
    int level = 0;
    bool ready = false;
    ~Deflater() {
        if (ready)
            deflateEnd(&stream);
    }
    // The same level only resets the state; a new level ends it and initialises it again. A failed
    // init leaves ready false, so the next call retries the init.
    bool prepare(int wanted) {
        if (ready && level == wanted)
            return deflateReset(&stream) == Z_OK;
        if (ready)
            deflateEnd(&stream);
        stream = z_stream{};
        // 15 window bits select the zlib wrapper with its header and checksum rather than raw
        // deflate.
        ready = deflateInit2(&stream, wanted, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        level = wanted;
        return ready;
    }
};

struct Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready)
            inflateEnd(&stream);
    }
    bool prepare() {
        if (ready)
            return inflateReset(&stream) == Z_OK;
        stream = z_stream{};
        ready = inflateInit2(&stream, 15) == Z_OK;
        return ready;
    }
};

}  // namespace

EncodedBlock encodeBlock(const QByteArray &input, int zlibLevel) {
    thread_local Deflater deflater;
    EncodedBlock block;
    block.inputSize = input.size();
    // Room for the 4-byte length and up to BlockSize bytes of compressed output.
    block.record.resize(4 + BlockSize);
    if (!deflater.prepare(zlibLevel)) {
        block.ok = false;
        block.record.clear();
        return block;
    }
    z_stream &s = deflater.stream;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef *>(block.record.data() + 4);
    s.avail_out = BlockSize;
    // One finishing call: Z_STREAM_END comes back only if the whole stream, trailer included, fit
    // into BlockSize bytes.
    const int rc = deflate(&s, Z_FINISH);
    if (rc == Z_STREAM_END) {
        // For example, 12000 bytes of space left gives a length of 4384 and a record of 4388
        // bytes.
        const int length = BlockSize - int(s.avail_out);
        block.record.resize(4 + length);
        const std::uint32_t v = std::uint32_t(length);
        for (int i = 0; i < 4; ++i)
            block.record[i] = char((v >> (8 * i)) & 0xFF);
    } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
        // The stream did not fit: keep the block as it is, marked by a negative length.
        block.record.clear();
        // Incompressible input stays as it is: 16384 input bytes become the prefix -16384 followed
        // by those bytes.
        putInt32(block.record, -std::int32_t(input.size()));
        block.record.append(input);
    } else {
        block.ok = false;
        block.record.clear();
    }
    return block;
}

InflateResult inflateBlock(const char *data, int size, QByteArray &out) {
    thread_local Inflater inflater;
    out.resize(BlockSize);
    if (!inflater.prepare())
        return InflateResult::Failed;
    z_stream &s = inflater.stream;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    s.avail_in = uInt(size);
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = BlockSize;
    const int rc = inflate(&s, Z_FINISH);
    // A truncated or damaged stream, or one that would inflate past 16384 bytes, ends in failure
    // with an empty out.
    if (rc != Z_STREAM_END) {
        out.clear();
        return InflateResult::Failed;
    }
    out.resize(BlockSize - int(s.avail_out));
    return InflateResult::Ok;
}

}  // namespace ru4::archive
