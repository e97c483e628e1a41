#pragma once
// Reading and writing files named by outside input. A path may name a device (/dev/zero never
// ends), a pipe (a read blocks until someone writes) or a socket; only regular files are read,
// and the check itself never blocks. A writer that saves through a temporary file and a rename
// would replace whatever the name held (a device node, a pipe); such a target is refused instead.

#include "platform/error/error.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;
class QIODevice;

namespace ru4::files {

// True when path (links followed) names a regular file. Never blocks.
bool isRegularFile(const QString &path);

// Opens path for reading into file when it names a regular file. The check and the open are one
// step: the file is opened without waiting for a writer and its kind is checked on the opened
// descriptor. On failure returns false and sets *problem (when given) to a short reason.
bool openRegularFile(QFile &file, const QString &path, QString *problem = nullptr);
// The same, with the reason as an argument of an error: a reason of the program's own (a pipe, a
// device) is put into words in the language the error is shown in.
bool openRegularFile(QFile &file, const QString &path, ErrorArgument *problem);

// Why path may not be read as a source: empty when it names a regular file (links followed),
// else a short reason ("It is a pipe, not a file.", the system's reason when it cannot be looked
// at). Never blocks.
QString sourceProblem(const QString &path);

// Why path may not be written as a target: a target that exists must be a regular file (a
// symbolic link is followed and the same rule applies to what it names). Empty when the target
// is a regular file or does not exist yet (a dangling link counts as not existing); else a short
// reason ("It is a device, not a file."). Never blocks.
QString targetProblem(const QString &path);
std::optional<ErrorArgument> targetReason(const QString &path);

// Throws ru4::Error "Cannot create file "<path>". <reason>" when targetProblem() has a reason.
// Every writer that replaces its target through a temporary file and a rename calls it first.
void checkTarget(const QString &path);

// The system's reason for errno value `error` ("No space left on device").
QString systemReason(int error);

// Writes all of bytes to device, writing on after a short write: a write that stops part way
// (a full disk, a file size limit) sets no error, the next one gives the system's reason in
// the device's errorString(). False when a write failed.
bool writeAll(QIODevice &device, const QByteArray &bytes);

// Writes bytes to path through a new temporary file in the same folder, which takes the name
// only when every write, the flush to the disk and the close succeeded; the old file stays as it
// was otherwise. The target must pass checkTarget(). A symbolic link at the final name is never
// written through: the rename replaces the link itself, as the bundle restore does. A new file
// gets the mode 0666 less the umask, a replaced one keeps its permissions. Throws ru4::Error
// naming the path and the system's reason ("No space left on device").
void replaceFile(const QString &path, const QByteArray &bytes);

}  // namespace ru4::files
