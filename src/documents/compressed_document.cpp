#include "documents/compressed_document.h"

#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zlib.h>

namespace ru4 {

namespace {
// zlib counts its buffers in 32-bit lengths; larger buffers are fed in pieces.
constexpr qsizetype kZlibPiece = qsizetype(1) << 30;
}  // namespace

QByteArray CompressStream(const QByteArray &source) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(ErrorKey::DataError);
    struct End {
        z_stream &zs;
        ~End() { deflateEnd(&zs); }
    } end{zs};
    // Room for the input plus a tenth plus 12 bytes, in whole 256-byte units; more is added
    // when deflate runs out of it.
    QByteArray out;
    out.resize((source.size() + source.size() / 10 + 12 + 255) / 256 * 256);
    const char *in = source.constData();
    qsizetype inLeft = source.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && inLeft > 0) {
            const qsizetype n = qMin(inLeft, kZlibPiece);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = static_cast<uInt>(n);
            in += n;
            inLeft -= n;
        }
        const auto used = static_cast<qsizetype>(zs.total_out);
        if (used == out.size())
            out.resize(out.size() + qMax<qsizetype>(256, out.size() / 4));
        const qsizetype room = qMin(out.size() - used, kZlibPiece);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw Error(ErrorKey::DataError);
    }
    out.truncate(static_cast<qsizetype>(zs.total_out));
    out.squeeze();
    return out;
}

QByteArray DecompressStream(const QByteArray &source, qsizetype maxBytes) {
    if (source.isEmpty())
        return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Error(ErrorKey::DataError);
    struct End {
        z_stream &zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};
    // The output starts at the input size in whole 256-byte units and doubles when full.
    QByteArray out;
    out.resize(qMax<qsizetype>(256, (source.size() + 255) / 256 * 256));
    const char *in = source.constData();
    qsizetype inLeft = source.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (inLeft == 0)
                throw Error(ErrorKey::DataError);  // the input ended before the stream did
            const qsizetype n = qMin(inLeft, kZlibPiece);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = static_cast<uInt>(n);
            in += n;
            inLeft -= n;
        }
        const auto used = static_cast<qsizetype>(zs.total_out);
        if (used == out.size()) {
            // One byte past the limit is room enough to tell that the stream goes beyond it.
            if (used > maxBytes)
                throw Error(ErrorKey::CompressedTooLarge, maxBytes >> 20);
            out.resize(qMin(out.size() * 2, maxBytes + 1));
        }
        const qsizetype room = qMin(out.size() - used, kZlibPiece);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible this round; the checks above
        // give more input or more room, or end with the error.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            throw Error(ErrorKey::DataError);
    }
    if (static_cast<qsizetype>(zs.total_out) > maxBytes)
        throw Error(ErrorKey::CompressedTooLarge, maxBytes >> 20);
    out.truncate(static_cast<qsizetype>(zs.total_out));
    return out;
}

QByteArray readWholeFile(const QString &path) {
    QFile file;
    ErrorArgument problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(ErrorKey::CannotOpenFile, QDir::toNativeSeparators(path), problem);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(ErrorKey::CannotReadFile, QDir::toNativeSeparators(path), file.errorString());
    return data;
}

void writeFileSafely(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    if (info.isDir())
        throw Error(ErrorKey::CannotCreateFile, QDir::toNativeSeparators(path), Error(ErrorKey::ItIsAFolder));
    // A file that may not be written is not replaced either.
    if (info.exists() && !info.isWritable())
        throw Error(ErrorKey::CannotCreateFile, QDir::toNativeSeparators(path), Error(ErrorKey::AccessDenied));
    files::checkTarget(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(ErrorKey::CannotCreateFile, QDir::toNativeSeparators(path), file.errorString());
    // The flush reports a full disk with its reason, which the commit would not keep.
    if (!files::writeAll(file, bytes) || !file.flush() || !file.commit())
        throw Error(ErrorKey::CannotWriteFile, QDir::toNativeSeparators(path), file.errorString());
}

QString compressedDocumentCaption(const QString &path) {
    const QFileInfo info(path);
    const QString ext = info.suffix().toUpper();
    if (ext == QLatin1String("RU4"))
        return path;
    if (ext == QLatin1String("QV2"))
        return path.left(path.size() - info.suffix().size()) + QStringLiteral("ru4");
    return {};
}

}  // namespace ru4
