#pragma once
// The whole library in one file, to move it between databases (SQLite to PostgreSQL, one
// machine to another) or to keep a copy:
//
//   "RU4-LIBRARY-ARCHIVE\n", then a QDataStream (Qt 6.4, big-endian) of
//   quint32 version (1), QByteArray JSON of the rows {"writers": [[id, name], ...],
//   "styles": ..., "works": [[id, name, writer, style, price, state, issued], ...],
//   "users": [[seq, code_hash, credit, created], ...], "downloads": [[user, work, price,
//   address, at], ...]}, quint32 file count, then per work file QString id, QByteArray bytes.
//
// Login codes are in it only as their hashes, as in the database.

#include <QString>

namespace ru4::server {

class LibraryStore;

struct ArchiveCounts {
    qsizetype works = 0, files = 0, users = 0;
};

// Writes the archive through a temporary file renamed over path. Throws ru4::Error.
ArchiveCounts exportLibrary(LibraryStore &store, const QString &worksDir, const QString &path);
// Reads an archive into an empty library: the rows in one transaction, the files into the
// works store. Throws ru4::Error (and leaves the library as it was) for a library that is not
// empty or an archive that is not whole.
ArchiveCounts importLibrary(LibraryStore &store, const QString &worksDir, const QString &path);

}  // namespace ru4::server
