/*
 * Reads and writes the rvf container around RTF text. encode deflates the text when zlib succeeds,
 * otherwise stores it plain, and puts the 24-byte little-endian header in front. decode first
 * checks the magic, header size, version, flags, payload length, size cap and expansion ratio.
 * Only then does it inflate to exactly the claimed length, check the CRC-32 of the RTF text and
 * test that the text begins as RTF. Any failed check gives no text and a short reason.
 */
#include "platform/richview/rvf_format.h"

#include "platform/rtf/rtf.h"

#include <QtEndian>
#include <zlib.h>

namespace ru4::rvf {

namespace {

void putLe16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putLe32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }

// zlib's crc32 takes a uInt length, so the data is fed in pieces of at most 1 << 30 bytes,
// carrying the running value; an empty array gives the initial value 0.
quint32 crcOf(const QByteArray &data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *p = reinterpret_cast<const Bytef *>(data.constData());
    qsizetype left = data.size();
    while (left > 0) {
        const uInt n = static_cast<uInt>(qMin<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<quint32>(crc);
}

std::optional<QByteArray> deflateAll(const QByteArray &in) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    QByteArray out;
    // deflateBound is the most one Z_FINISH call can produce for this input, so a single deflate
    // call must end the stream; anything but Z_STREAM_END counts as failure.
    out.resize(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(in.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    // total_out is the compressed size; the over-sized buffer is cut to it below.
    const auto produced = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.truncate(produced);
    return out;
}

// Inflates exactly one stream that must fill in and give expected bytes.
std::optional<QByteArray> inflateExactly(const QByteArray &in, quint32 expected) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    QByteArray out;
    out.resize(static_cast<qsizetype>(expected) + 1);  // one spare byte catches a longer stream
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    // Whole only when the stream ended, every input byte was used and exactly expected bytes came
    // out; with expected 10, an eleventh output byte or a leftover input byte fails.
    const bool whole = rc == Z_STREAM_END && zs.avail_in == 0 && zs.total_out == expected;
    inflateEnd(&zs);
    if (!whole)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(expected));
    return out;
}

}  // namespace

bool hasMagic(const QByteArray &bytes) {
    // Arrays shorter than 8 bytes never match.
    return bytes.size() >= 8 && std::equal(kMagic, kMagic + 8, bytes.constData());
}

QByteArray encode(const QByteArray &rtf) {
    const std::optional<QByteArray> payload = deflateAll(rtf);
    const bool compressed = payload.has_value();
    // When deflate fails, the RTF is stored plain and the compressed flag stays 0.
    const QByteArray &stored = compressed ? *payload : rtf;
    QByteArray out;
    out.reserve(kHeaderSize + stored.size());
    out.append(kMagic, 8);
    putLe16(out, kVersion);
    putLe16(out, compressed ? kFlagCompressed : 0);
    // The length and CRC are those of the uncompressed RTF; the stored length is that of the
    // payload that follows.
    putLe32(out, static_cast<quint32>(rtf.size()));
    putLe32(out, crcOf(rtf));
    putLe32(out, static_cast<quint32>(stored.size()));
    out.append(stored);
    return out;
}

Decoded decode(const QByteArray &file) {
    if (!hasMagic(file))
        return {std::nullopt, QStringLiteral("not a rich view document")};
    if (file.size() < kHeaderSize)
        return {std::nullopt, QStringLiteral("the header is truncated")};
    const char *h = file.constData();
    const quint16 version = le16(h + 8);
    const quint16 flags = le16(h + 10);
    const quint32 length = le32(h + 12);
    const quint32 crc = le32(h + 16);
    const quint32 stored = le32(h + 20);
    if (version == 0 || version > kVersion)
        return {std::nullopt, QStringLiteral("format version %1 is not supported").arg(version)};
    if (flags & ~kFlagCompressed)
        return {std::nullopt, QStringLiteral("unknown flags %1").arg(flags)};
    // The payload must be exactly the rest of the file, so both trailing and missing bytes fail;
    // the earlier size check keeps this subtraction from going negative.
    if (static_cast<quint64>(file.size() - kHeaderSize) != stored)
        return {std::nullopt, QStringLiteral("the file is truncated or has extra bytes")};
    // Caps the unpacked size before anything is allocated, so the inflate buffer of length + 1
    // bytes stays within rtf::kMaxDocumentBytes.
    if (static_cast<quint64>(length) > static_cast<quint64>(rtf::kMaxDocumentBytes))
        return {std::nullopt, QStringLiteral("the document is larger than %1 MB unpacked").arg(rtf::kMaxDocumentBytes >> 20)};
    // deflate cannot expand data by more than about 1032 to 1; a larger claim is damage.
    if ((flags & kFlagCompressed) && static_cast<quint64>(length) > static_cast<quint64>(stored) * 1040 + 64)
        return {std::nullopt, QStringLiteral("the payload is damaged")};
    const QByteArray payload = file.mid(kHeaderSize);
    std::optional<QByteArray> rtf;
    if (flags & kFlagCompressed)
        rtf = inflateExactly(payload, length);
    else if (stored == length)
        rtf = payload;
    if (!rtf)
        return {std::nullopt, QStringLiteral("the payload is damaged")};
    // The CRC covers the uncompressed text, so it checks the inflated result and a plain payload
    // alike.
    if (crcOf(*rtf) != crc)
        return {std::nullopt, QStringLiteral("checksum mismatch")};
    if (!rtf::isRtf(*rtf))
        return {std::nullopt, QStringLiteral("the payload is not RTF")};
    return {std::move(rtf), QString()};
}

}  // namespace ru4::rvf
