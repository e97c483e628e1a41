#include "documents/compressed_document.h"

#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zlib.h>

namespace ru4 {

QByteArray CompressStream(const QByteArray &source) {
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(QStringLiteral("Error"));
    QByteArray out;
    out.resize(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(source.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData()));
    zs.avail_in = static_cast<uInt>(source.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const auto produced = static_cast<qsizetype>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw Error(QStringLiteral("Error"));
    out.truncate(produced);
    return out;
}

QByteArray DecompressStream(const QByteArray &source) {
    if (source.isEmpty())
        return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Error(QStringLiteral("Error"));
    QByteArray out;
    const qsizetype step = qMax<qsizetype>(256, (source.size() + 255) / 256 * 256);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData()));
    zs.avail_in = static_cast<uInt>(source.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        const qsizetype used = static_cast<qsizetype>(zs.total_out);
        out.resize(used + step);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;  // the input ended before the stream did
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;  // output full: grow and go on
    }
    const auto produced = static_cast<qsizetype>(zs.total_out);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw Error(QStringLiteral("Error"));
    out.truncate(produced);
    return out;
}

QByteArray readWholeFile(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw Error(QStringLiteral("Cannot open file \"%1\". It is a folder.").arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return data;
}

void writeFileSafely(const QString &path, const QByteArray &bytes) {
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("Cannot create file \"%1\". It is a folder.").arg(QDir::toNativeSeparators(path)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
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

void readCompressedDocument(RichEdit &editor, const QString &path) {
    const QByteArray rtf = DecompressStream(readWholeFile(path));
    editor.setStreamFormat(StreamFormat::RichText);
    editor.loadFromStream(rtf);
}

void Ulozita(RichEdit &editor, const QString &path) {
    editor.setStreamFormat(StreamFormat::RichText);
    writeFileSafely(path, CompressStream(editor.saveToStream()));
}

void Ulozitb(RichEdit &editor, const QString &path) {
    struct Restore {
        RichEdit &e;
        ~Restore() { e.setSelectionStreamMode(false); }
    } restore{editor};
    editor.setSelectionStreamMode(true);
    Ulozita(editor, path);
}

}  // namespace ru4
