#pragma once
// Reading files named by outside input. A path may name a device (/dev/zero never ends), a pipe
// (a read blocks until someone writes) or a socket; only regular files are read, and the check
// itself never blocks.

#include <QByteArray>
#include <QString>

class QFile;

namespace ru4::files {

// True when path (links followed) names a regular file. Never blocks.
bool isRegularFile(const QString &path);

// Opens path for reading into file when it names a regular file. The check and the open are one
// step: the file is opened without waiting for a writer and its kind is checked on the opened
// descriptor. On failure returns false and sets *problem (when given) to a short reason.
bool openRegularFile(QFile &file, const QString &path, QString *problem = nullptr);

}  // namespace ru4::files
