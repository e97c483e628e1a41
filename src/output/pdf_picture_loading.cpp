#include "output/pdf_picture_loading.h"

#include "platform/error/error.h"
#include "platform/picture/metafile.h"
#include "platform/picture/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace ru4 {

namespace {

QImage metafileImage(const QByteArray &bytes) { return picture::metafileToImage(bytes); }
}  // namespace

PdfPicture loadPdfPicture(const QString &path) {
    const QByteArray bytes = picture::readPictureFile(path);

    PdfPicture loaded;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf")) {
        loaded.image = metafileImage(bytes);
        if (loaded.image.isNull())
            throw Error(ErrorKey::NotMetafile, path);
        return loaded;
    }

    // The extension names the reader to try first; the content decides when it does not fit.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, suffix.toLatin1());
    loaded.image = reader.read();
    if (loaded.image.isNull()) {
        // A metafile under another name.
        loaded.image = metafileImage(bytes);
        if (loaded.image.isNull())
            throw Error(ErrorKey::PictureUnreadableWhy, path, reader.errorString());
        return loaded;
    }
    // A JPEG (whatever its name) that decoded as its frame header says, without an error or a
    // warning, keeps its bytes; a damaged one goes into the PDF as the pixels decoded.
    const std::optional<JpegFrame> frame = readJpegFrame(bytes);
    if (frame && frame->width == loaded.image.width() && frame->height == loaded.image.height() &&
        jpegDecodesCleanly(bytes))
        loaded.jpeg = bytes;
    return loaded;
}

}  // namespace ru4
