#pragma once

#include <QString>

struct stat;

namespace ru4 {

// The archive attribute of a file. The file system here has none, so the attribute is kept as
// an extended attribute that records the modification time and size at the last backup: the
// attribute counts as set while there is no record or the file changed since. On a file system
// without extended attributes every file counts as set and clearing has no effect.
namespace archive_attribute {
bool isSet(const QString &path);
// As above, for a file whose status the caller has just read.
bool isSet(const char *path, const struct stat &status);
bool clear(const QString &path);
}  // namespace archive_attribute

}  // namespace ru4
