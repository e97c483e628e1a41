#pragma once
// Names, dates and volume paths of tab bundles, and the rule that turns a name read from a
// bundle into a place below a target folder.

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ru4::archive {

// Stored names are 8-bit Windows-1250 text. A path that Windows-1250 cannot carry whole, or
// that holds a backslash (a legal file-name character here, a separator in bundles written on
// Windows), is stored as the marker "UTF-8:" followed by the path's UTF-8 bytes instead, so it
// comes back unchanged. No real path starts with the marker: stored paths are absolute.
inline constexpr char Utf8Marker[] = "UTF-8:";

QByteArray encodeName(const QString &path);

// The inverse of encodeName, for names from any writer: in plain Windows-1250 names both "\"
// and "/" separate folders and come back as "/"; in marked names only "/" does.
QString decodeName(const QByteArray &stored);

// DOS packed date-time (date in the high 16 bits, time in the low 16 bits) in local time.
// Times before 1980 or after 2107 are clamped to the first or last time the format holds.
std::int32_t toDosDateTime(const QDateTime &time);
// An invalid QDateTime when the fields do not form a date and time.
QDateTime fromDosDateTime(std::int32_t dos);

// Path of volume n of an archive: volume 1 is the archive itself; volume n >= 2 replaces the
// archive's extension by "." and n in three digits (bundle.qvz, bundle.002, ...).
QString volumePath(const QString &archivePath, int volume);

// The last component of a decoded stored name ("" when it ends in a separator).
QString fileNamePart(const QString &decoded);

// Components of a decoded stored name, below the target folder, for a restore that keeps the
// stored folders: a drive prefix ("d:") and the leading root are dropped, "." and empty
// components are left out. std::nullopt when the name cannot stay inside the target folder
// (a ".." component, a NUL character) or names no file.
std::optional<QStringList> relativeComponents(const QString &decoded);

// The single component used when the stored folders are dropped; std::nullopt when the file
// name part is empty, "." or ".." or holds a NUL character.
std::optional<QString> safeFileName(const QString &decoded);

}  // namespace ru4::archive
