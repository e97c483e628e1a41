#pragma once
// Reading a picture file the user named: only a regular file, and at most 256 MB, so that a
// pipe, a device or a huge file is refused with a message instead of read without end.

#include <QByteArray>
#include <QString>

namespace ru4::picture {

// The bytes of the picture file at path; throws Error with a message naming the file when it
// is not a regular file, is too large or cannot be read.
QByteArray readPictureFile(const QString &path);

}  // namespace ru4::picture
