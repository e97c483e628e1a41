/*
 * Loads picture files into a LoadedPicture: an image to show, plus the bytes and kind to store.
 * JPEG, PNG and metafiles keep their own bytes; GIF, BMP and ICO are re-encoded as PNG.
 * pictureFormat registers the image as a document resource under a URL derived from a SHA-1 of the
 * content, and sizes it within the page width. pictureMimeData builds clipboard data for one
 * picture through a scratch document.
 */
#include "inserting/insert_picture.h"

#include "platform/error/error.h"
#include "platform/picture/metafile.h"
#include "platform/picture/picture_file.h"
#include "platform/rtf/rtf_clipboard.h"
#include "platform/textformat/text_properties.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace ru4 {

namespace {
// That is 624 units; wider pictures are scaled down to it.
constexpr double kMaxShownWidth = 6.5 * 96;  // units: the text width of a Letter or A4 page
}  // namespace

namespace {

// A metafile is kept as its own bytes and drawn through the picture layer. RTF carries a
// Windows metafile without its placeable header (22 bytes), an enhanced one whole.
LoadedPicture loadMetafile(const QString &path, const QByteArray &bytes) {
    const std::optional<picture::MetafileInfo> info = picture::inspectMetafile(bytes);
    if (!info)
        throw Error(ErrorKey::NotMetafile, path);
    // Shown at its natural size, within what a page can show.
    QSize size = info->pixelSize;
    // Keeps the aspect ratio: 4000x1000 becomes 2000x500.
    if (size.width() > 2000 || size.height() > 2000)
        size.scale(2000, 2000, Qt::KeepAspectRatio);
    LoadedPicture loaded;
    // A metafile reporting a zero size is still drawn at least 1x1.
    loaded.image = picture::metafileToImage(bytes, size.expandedTo(QSize(1, 1)));
    if (loaded.image.isNull())
        throw Error(ErrorKey::PictureUnreadable, path);
    const bool wmf = info->kind == picture::MetafileKind::Wmf;
    // The 22-byte header is dropped only from a placeable Windows metafile.
    loaded.bytes = wmf && info->placeable ? bytes.mid(22) : bytes;
    loaded.kind = wmf ? QStringLiteral("wmf") : QStringLiteral("emf");
    return loaded;
}

}  // namespace

LoadedPicture loadPictureFile(const QString &path) {
    // The extension, in any letter case, chooses the decoder, and the reader is then given that
    // format. A file whose content does not match its extension fails to read. An unknown
    // extension throws with the suffix as given.
    const QString ext = QFileInfo(path).suffix().toUpper();
    QByteArray format;
    if (ext == QLatin1String("GIF"))
        format = "gif";
    else if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        format = "jpeg";
    else if (ext == QLatin1String("BMP"))
        format = "bmp";
    else if (ext == QLatin1String("ICO"))
        format = "ico";
    else if (ext == QLatin1String("PNG"))
        format = "png";
    else if (ext == QLatin1String("EMF") || ext == QLatin1String("WMF"))
        format = "metafile";
    else
        throw Error(ErrorKey::PictureExtension, QFileInfo(path).suffix());

    const QByteArray bytes = picture::readPictureFile(path);
    if (format == "metafile")
        return loadMetafile(path, bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    if (image.isNull())
        throw Error(ErrorKey::PictureUnreadableWhy, path, reader.errorString());

    LoadedPicture picture;
    picture.image = image;
    // Other formats are stored as the PNG of the image read; for a GIF that is only the frame read
    // first.
    if (format == "jpeg" || format == "png") {
        picture.bytes = bytes;
        picture.kind = QString::fromLatin1(format);
    } else {
        QBuffer out(&picture.bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        picture.kind = QStringLiteral("png");
    }
    return picture;
}

QTextImageFormat pictureFormat(QTextDocument *document, const QImage &image, const QByteArray &bytes,
                               const QString &kind, const QString &resourceKind) {
    // Equal content gives the same URL, so repeated insertions share one resource. Without bytes,
    // the key is the image's PNG encoding.
    QByteArray key = bytes;
    if (key.isEmpty()) {
        QBuffer out(&key);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    }
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    const QUrl url(QStringLiteral("rtfimage://") + QString::fromLatin1(hash) + u'.' + resourceKind);
    document->addResource(QTextDocument::ImageResource, url, image);
    QTextImageFormat f;
    f.setName(url.toString());
    // Sides are at least 1. A 1300x400 picture is shown as 624 by 400*624/1300 = 192.
    double w = std::max(1, image.width());
    double h = std::max(1, image.height());
    if (w > kMaxShownWidth) {
        h = h * kMaxShownWidth / w;
        w = kMaxShownWidth;
    }
    f.setWidth(w);
    f.setHeight(h);
    // The source properties are set only when both bytes and kind are given. An icon picture from
    // embedObject gets neither.
    if (!bytes.isEmpty() && !kind.isEmpty()) {
        f.setProperty(text::PictureSourceProperty, bytes);
        f.setProperty(text::PictureKindProperty, kind);
    }
    return f;
}

// The picture is converted to RTF through a scratch document holding only it. The plain image is
// added so that a target without RTF still gets the picture.
QMimeData *pictureMimeData(const LoadedPicture &picture) {
    QTextDocument scratch;
    QTextCursor cursor(&scratch);
    cursor.insertImage(pictureFormat(&scratch, picture.image, picture.bytes, picture.kind, picture.kind));
    cursor.select(QTextCursor::Document);
    QMimeData *mime = rtf::mimeDataFor(cursor);
    mime->setImageData(picture.image);
    return mime;
}

}  // namespace ru4
