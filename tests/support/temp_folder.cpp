/*
 * Implements TempFolder on a QTemporaryDir made under the system temp path from an ru4-test-
 * pattern. write creates missing parent folders and still returns the path when the file cannot be
 * opened. read takes absolute paths as they are and gives empty bytes when opening fails.
 */
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ru4::test {

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/ru4-test-XXXXXX")) {}

QString TempFolder::file(const QString &name) const { return dir_.filePath(name); }

QString TempFolder::write(const QString &name, const QByteArray &bytes) const {
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray TempFolder::read(const QString &name) const {
    QFile f(QFileInfo(name).isAbsolute() ? name : file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace ru4::test
