/*
 * Loads a picture file's bytes once it opens as a regular file within the size cap; each failure
 * throws an Error naming the path.
 */
#include "platform/picture/picture_file.h"

#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QFile>

namespace ru4::picture {

namespace {
constexpr qint64 kMaxPictureFile = 256LL * 1024 * 1024;
}

QByteArray readPictureFile(const QString &path) {
    QFile file;
    ErrorArgument problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(ErrorKey::CannotOpenFile, path, problem);
    // Checked before readAll, so an oversized file is never loaded.
    if (file.size() > kMaxPictureFile)
        throw Error(ErrorKey::PictureTooLarge, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(ErrorKey::CannotReadFile, path, file.errorString());
    return bytes;
}

}  // namespace ru4::picture
