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
    QString problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, problem));
    if (file.size() > kMaxPictureFile)
        throw Error(QStringLiteral("The picture \"%1\" is too large.").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

}  // namespace ru4::picture
