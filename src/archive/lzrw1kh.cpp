/*
 * Decodes one LZRW1-KH chunk with bounds checks on both input and output. The first byte flags a
 * copied chunk, whose remaining bytes are the data. Otherwise 16-bit big-endian control words
 * follow, and their bits are read top bit first: a 0 bit takes one literal byte, a 1 bit takes a
 * back-copy or a run item. The QByteArray overload decodes into a buffer of BufferSize and reports
 * damage through ok.
 */
#include "archive/lzrw1kh.h"

#include <cstring>

namespace ru4::LZRW1KH {

int Decompress(const std::uint8_t *chunk, int size, std::uint8_t *out, int capacity) {
    // A zero size decodes to zero bytes; a negative size, null buffers or a negative capacity give
    // -1.
    if (size <= 0 || !chunk || !out || capacity < 0)
        return size == 0 ? 0 : -1;
    if (chunk[0] == FlagCopied) {
        const int n = size - 1;
        if (n > capacity)
            return -1;
        std::memcpy(out, chunk + 1, static_cast<size_t>(n));
        return n;
    }
    if (size < 3)
        return size == 1 ? 0 : -1;  // a flag alone is an empty chunk; a half control word is not

    int pos = 3;
    int produced = 0;
    // The first control word sits at bytes 1 and 2; its top bit governs the first item.
    unsigned command = (unsigned(chunk[1]) << 8) | chunk[2];
    int bitsLeft = 16;
    while (pos < size) {
        if (bitsLeft == 0) {
            if (pos + 2 > size)
                return -1;
            command = (unsigned(chunk[pos]) << 8) | chunk[pos + 1];
            pos += 2;
            bitsLeft = 16;
            // A new control word needs two bytes, and the chunk may end right after it.
            if (pos >= size)
                break;  // a control word with no item after it ends the chunk
        }
        if ((command & 0x8000u) == 0) {
            if (produced >= capacity)
                return -1;
            out[produced++] = chunk[pos++];
        } else {
            if (pos + 2 > size)
                return -1;
            const unsigned b0 = chunk[pos], b1 = chunk[pos + 1];
            // Twelve bits of offset and four of length: b0 = 0x01, b1 = 0x25 copy 5 + 3 = 8 bytes
            // from 18 bytes back.
            const unsigned offset = (b0 << 4) | (b1 >> 4);
            if (offset != 0) {
                const int length = int(b1 & 0x0Fu) + 3;
                if (int(offset) > produced || length > capacity - produced)
                    return -1;
                // One byte at a time: the source may overlap the bytes being produced.
                const std::uint8_t *from = out + produced - offset;
                for (int i = 0; i < length; ++i)
                    out[produced + i] = from[i];
                produced += length;
                pos += 2;
            } else {
                // Offset zero marks a run: b1 is below 16 here, so b1 = 0x01 and a next byte of
                // 0x02 repeat the fourth byte 256 + 2 + 16 = 274 times.
                if (pos + 4 > size)
                    return -1;
                const int length = int(b1 << 8) + chunk[pos + 2] + 16;
                if (length > capacity - produced)
                    return -1;
                std::memset(out + produced, chunk[pos + 3], static_cast<size_t>(length));
                produced += length;
                pos += 4;
            }
        }
        // Moves the next control bit to the top; after 16 items a new word is read.
        command = (command << 1) & 0xFFFFu;
        --bitsLeft;
    }
    return produced;
}

QByteArray Decompress(const QByteArray &chunk, bool *ok) {
    QByteArray out(BufferSize, Qt::Uninitialized);
    // Only ChunkSize is offered as capacity, so the extra bytes of BufferSize are never written.
    const int n = Decompress(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                             int(chunk.size()), reinterpret_cast<std::uint8_t *>(out.data()),
                             ChunkSize);
    if (ok)
        *ok = n >= 0;
    if (n < 0)
        return {};
    out.resize(n);
    return out;
}

}  // namespace ru4::LZRW1KH
