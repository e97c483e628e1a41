/*
 * Builds and reads bundle bytes without using the writer, so tests can compare exact layouts
 * against it. referenceSegment makes the modern segment from zlib blocks of at most 16384 input
 * bytes, and ecsSegment makes the legacy segment from LZRW1-KH chunks of 32768 bytes. Both use
 * le32 and counted for their little-endian length fields. parseVolume walks one volume's header,
 * entries and closing record into the Parsed structs, and inflateAll turns one entry's blocks back
 * into its data. textBytes gives compressible input and randomBytes gives incompressible input
 * that repeats for the same seed.
 */
#pragma once
// Helpers of the archive tests: an independent reader of the bundle layout, a builder of
// hand-made bundles, and a small LZRW1-KH encoder to make legacy chunks.

#include <cstdint>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <zlib.h>

namespace ru4::test {

inline QByteArray le32(std::int32_t v) {
    const auto u = std::uint32_t(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    return QByteArray(b, 4);
}

// Reads four bytes at at without a bounds check, so the caller must first make sure they exist, as
// parseVolume's need does.
inline std::int32_t readLe32(const QByteArray &bytes, qsizetype at) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                        std::uint32_t(b[3]) << 24);
}

inline QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    return b;
}

// Each line holds 30 to 36 bytes of the sentence plus a counter and CRLF, varied enough to
// exercise the compressor yet still compressing well. The result is cut to exactly n bytes.
inline QByteArray textBytes(qsizetype n) {
    static const QByteArray words = "Příliš žluťoučký kůň úpěl ďábelské ódy. ";
    QByteArray b;
    b.reserve(n);
    int k = 0;
    while (b.size() < n) {
        ++k;
        b += words.mid(0, (k % 7) + 30) + QByteArray::number(k) + "\r\n";
    }
    b.truncate(n);
    return b;
}

// The block record zlib's own compress2 gives for one block (same parameters as the writer:
// level, 15 window bits, memory level 8, default strategy).
inline QByteArray referenceBlock(const QByteArray &block, int level) {
    uLongf size = compressBound(uLong(block.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(block.constData()), uLong(block.size()), level);
    out.truncate(qsizetype(size));
    // A block is kept raw, with its negated length, only when zlib output exceeds 16384 bytes, not
    // whenever it grows. A short random block that compresses to slightly more than its size is
    // still stored compressed.
    if (out.size() > 16384)
        return le32(-std::int32_t(block.size())) + block;
    return le32(std::int32_t(out.size())) + out;
}

inline QByteArray referenceSegment(const QByteArray &data, int level) {
    QByteArray seg("EC2\0", 4);
    for (qsizetype at = 0; at < data.size(); at += 16384)
        seg += referenceBlock(data.mid(at, 16384), level);
    // The zero length after the last block ends the segment, so empty data gives just the magic
    // and that zero.
    return seg + le32(0);
}

inline QByteArray counted(const QByteArray &s) { return le32(std::int32_t(s.size())) + s; }

// ---- LZRW1-KH encoder (greedy; literals, back copies of 3..18 bytes, runs of 16..4111) ----
inline QByteArray lzrwCompressChunk(const QByteArray &in) {
    QByteArray out;
    // 0x40 marks a coded chunk. Each group of up to 16 items is preceded by a two-byte control
    // word whose bits, first item highest, are 1 for a copy or run and 0 for a literal.
    out.append(char(0x40));
    qsizetype controlAt = out.size();
    out.append(2, '\0');
    unsigned control = 0;
    int bits = 0;
    QHash<quint32, qsizetype> last;
    auto key = [&](qsizetype i) {
        return quint32(uchar(in[i])) << 16 | quint32(uchar(in[i + 1])) << 8 | uchar(in[i + 2]);
    };
    // Shifts the collected bits up, so a group of fewer than 16 items is still left-aligned in its
    // control word.
    auto flush = [&]() {
        control <<= (16 - bits);
        out[controlAt] = char(control >> 8);
        out[controlAt + 1] = char(control & 0xFF);
    };
    qsizetype i = 0;
    while (i < in.size()) {
        // A full group is closed and a new control word is reserved before the next item is
        // written.
        if (bits == 16) {
            flush();
            controlAt = out.size();
            out.append(2, '\0');
            control = 0;
            bits = 0;
        }
        qsizetype run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 4111)
            ++run;
        // A run takes four bytes: a zero, the count less 16 in twelve bits over two bytes, then
        // the byte. Twenty equal bytes give 0, 0, 4 and the byte.
        if (run >= 16) {
            const int n = int(run) - 16;
            out.append(char(0));
            out.append(char(n >> 8));
            out.append(char(n & 0xFF));
            out.append(in[i]);
            control = (control << 1) | 1;
            i += run;
        } else {
            qsizetype length = 0, offset = 0;
            // The hash keeps only the latest position of each three-byte prefix, so the search is
            // greedy and copies reach back at most 4095 bytes. A match may run on into bytes that
            // the copy itself produces.
            if (i + 3 <= in.size()) {
                const auto it = last.constFind(key(i));
                if (it != last.constEnd() && i - *it <= 4095) {
                    const qsizetype from = *it;
                    while (length < 18 && i + length < in.size() && in[from + length] == in[i + length])
                        ++length;
                    offset = i - from;
                }
                last.insert(key(i), i);
            }
            if (length >= 3) {
                // A copy is two bytes: the offset's high eight bits, then its low four bits above
                // the length less 3. Offset 300 with length 7 gives 18 and 0xC4.
                out.append(char(offset >> 4));
                out.append(char(((offset & 15) << 4) | (length - 3)));
                control = (control << 1) | 1;
                i += length;
            } else {
                out.append(in[i]);
                control <<= 1;
                ++i;
            }
        }
        ++bits;
    }
    flush();
    // A coded chunk longer than the input is replaced by the raw input behind 0x80. Empty input
    // always ends this way, since the flag and control word already take three bytes.
    if (out.size() >= in.size() + 1)
        return QByteArray(1, char(0x80)) + in;  // stored chunk
    return out;
}

inline QByteArray ecsSegment(const QByteArray &data, bool forceStored = false) {
    QByteArray area;
    for (qsizetype at = 0; at < data.size(); at += 32768) {
        const QByteArray piece = data.mid(at, 32768);
        const QByteArray chunk = forceStored ? QByteArray(1, char(0x80)) + piece : lzrwCompressChunk(piece);
        area += le32(std::int32_t(chunk.size())) + chunk;
    }
    // The magic is followed by the total length of all counted chunks, which lets a reader step
    // over the whole area.
    return QByteArray("ECS\0", 4) + le32(std::int32_t(area.size())) + area;
}

// ---- Independent reader of the layout --------------------------------------------------------
struct ParsedBlock {
    // Length as stored: a negative value means bytes holds that many raw bytes, and a positive
    // value means zlib data.
    std::int32_t length = 0;
    QByteArray bytes;
};
struct ParsedEntry {
    QByteArray name;
    std::int32_t date = 0;
    QList<ParsedBlock> blocks;
};
struct ParsedVolume {
    QByteArray title;
    std::int32_t totalSize = 0, fileCount = 0;
    QList<ParsedEntry> entries;
    QByteArray nextDisk;   // the volume change record, when the volume ends with one
    bool endMarker = false;
    // Set only when the closing record ends exactly at the end of the data, so trailing bytes also
    // fail the parse.
    bool ok = false;
};

// Reads one volume written by the writer (the first volume has the header; a continuation
// volume begins with a segment whose blocks go to an entry with an empty name).
inline ParsedVolume parseVolume(const QByteArray &a, bool first = true) {
    ParsedVolume v;
    qsizetype p = 0;
    auto need = [&](qsizetype n) { return p + n <= a.size(); };
    auto segment = [&](ParsedEntry &e) {
        if (!need(4) || a.mid(p, 4) != QByteArray("EC2\0", 4))
            return false;
        p += 4;
        for (;;) {
            if (!need(4))
                return false;
            const std::int32_t l = readLe32(a, p);
            p += 4;
            if (l == 0)
                return true;
            // A negative length is a raw block of that many bytes, read the same way as a
            // compressed one.
            const qsizetype n = l < 0 ? -qsizetype(l) : l;
            if (!need(n))
                return false;
            e.blocks.append({l, a.mid(p, n)});
            p += n;
        }
    };
    if (first) {
        if (!need(4))
            return v;
        const std::int32_t n = readLe32(a, p);
        p += 4;
        // need(n + 8) covers the title and the total-size and file-count fields after it.
        if (n < 0 || !need(n + 8))
            return v;
        v.title = a.mid(p, n);
        p += n;
        v.totalSize = readLe32(a, p);
        v.fileCount = readLe32(a, p + 4);
        p += 8;
    } else {
        ParsedEntry cont;
        if (!segment(cont))
            return v;
        v.entries.append(cont);
    }
    for (;;) {
        if (!need(4))
            return v;
        const std::int32_t n = readLe32(a, p);
        p += 4;
        if (n == 0) {
            v.endMarker = true;
            v.ok = p == a.size();
            return v;
        }
        if (n < 0 || !need(n))
            return v;
        const QByteArray name = a.mid(p, n);
        p += n;
        // A volume change record takes the place of the end marker and has no date or segment
        // after it.
        if (name.startsWith("NEXT:DISK")) {
            v.nextDisk = name;
            v.ok = p == a.size();
            return v;
        }
        ParsedEntry e;
        e.name = name;
        if (!need(4))
            return v;
        e.date = readLe32(a, p);
        p += 4;
        if (!segment(e))
            return v;
        v.entries.append(e);
    }
}

inline QByteArray inflateAll(const ParsedEntry &e) {
    QByteArray out;
    for (const ParsedBlock &b : e.blocks) {
        if (b.length < 0) {
            out += b.bytes;
            continue;
        }
        // Each compressed block must inflate to at most 16384 bytes. A failing block turns the
        // whole result into a marker string, so the failure shows up in the comparison.
        QByteArray buf(16384, Qt::Uninitialized);
        uLongf size = 16384;
        if (uncompress(reinterpret_cast<Bytef *>(buf.data()), &size,
                       reinterpret_cast<const Bytef *>(b.bytes.constData()), uLong(b.bytes.size())) != Z_OK)
            return "<inflate failed>";
        out += buf.left(qsizetype(size));
    }
    return out;
}

}  // namespace ru4::test
