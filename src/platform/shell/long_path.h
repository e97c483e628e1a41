#pragma once
// The long form of a path handed to the program: an existing file or folder comes back
// absolute and clean, each component spelled as the folder stores it; anything else comes back
// as given with " [directory not found]" appended, which no opener accepts. A relative path is
// taken from the current folder.

#include <QString>

namespace ru4 {

inline constexpr char kDirectoryNotFound[] = " [directory not found]";

QString ResolveLongPath(const QString &path);

}  // namespace ru4
