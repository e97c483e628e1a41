/*
 * Keeps a file's archive flag as an extended attribute whose value records the file's modification
 * time and size as "seconds.nanoseconds size". isSet compares that record with the file's current
 * status, and clear writes the current status into it, so any later change to the time or the size
 * sets the flag again.
 */
#include "platform/files/archive_attribute.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace ru4 {

namespace archive_attribute {
namespace {
constexpr char AttributeName[] = "user.ru4.archived";
QByteArray stateOf(const struct stat &st) {
    // The nanoseconds are not zero-padded: a time of 1000 s plus 5 ns and a size of 42 give
    // "1000.5 42".
    return QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_size));
}
QByteArray currentState(const QString &path, bool *ok) {
    struct stat st;
    *ok = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!*ok)
        return {};
    return stateOf(st);
}
}  // namespace

bool isSet(const QString &path) {
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // A file that cannot be looked at counts as set.
    if (::stat(name.constData(), &st) != 0)
        return true;
    return isSet(name.constData(), st);
}

bool isSet(const char *path, const struct stat &status) {
    char stored[128];
    const ssize_t n = ::getxattr(path, AttributeName, stored, sizeof stored);
    // A missing record, a failed read, or a record longer than the 128-byte buffer (getxattr then
    // fails) all count as set.
    return n < 0 || QByteArray(stored, qsizetype(n)) != stateOf(status);
}

bool clear(const QString &path) {
    bool ok = false;
    const QByteArray state = currentState(path, &ok);
    // Fails when stat fails or when setxattr fails; flags 0 create the attribute or replace an
    // existing one.
    return ok && ::setxattr(QFile::encodeName(path).constData(), AttributeName, state.constData(),
                            size_t(state.size()), 0) == 0;
}
}  // namespace archive_attribute

}  // namespace ru4
