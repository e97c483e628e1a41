/*
 * Checks the kind of files named by outside input and reads and writes them with POSIX calls.
 * Every non-regular kind is turned into an error that names it. The reader opens without blocking
 * and checks the kind on the opened descriptor. The writer fills a new temporary file beside the
 * target, flushes and closes it, and only then renames it over the target.
 */
#include "platform/files/regular_file.h"

#include "platform/error/error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ru4::files {

namespace {
// Maps the file-type bits of a stat mode to an error naming the kind; any type not listed falls to
// NotARegularFile.
Error kindReason(mode_t mode) {
    if (S_ISDIR(mode))
        return Error(ErrorKey::ItIsAFolder);
    if (S_ISFIFO(mode))
        return Error(ErrorKey::ItIsAPipe);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Error(ErrorKey::ItIsADevice);
    if (S_ISSOCK(mode))
        return Error(ErrorKey::ItIsASocket);
    return Error(ErrorKey::NotARegularFile);
}

// The English text of that reason.
QString kindProblem(mode_t mode) { return kindReason(mode).message(); }
}  // namespace

bool isRegularFile(const QString &path) {
    struct stat st;
    // An empty path fails before any system call; stat follows links, so a link to a regular file
    // passes.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openRegularFile(QFile &file, const QString &path, QString *problem) {
    ErrorArgument reason;
    // Delegates to the ErrorArgument form; for an Error reason, text() is its English message.
    const bool opened = openRegularFile(file, path, &reason);
    if (!opened && problem)
        *problem = reason.text();
    return opened;
}

bool openRegularFile(QFile &file, const QString &path, ErrorArgument *problem) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe with no writer returns at once instead of waiting for one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (problem)
            *problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st{};
    // st starts zeroed, so when fstat itself fails the mode is 0 and the reason given is
    // NotARegularFile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (problem)
            *problem = kindReason(st.st_mode);
        ::close(fd);
        return false;
    }
    // Reads of the regular file go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // AutoCloseHandle hands fd to file, so closing file closes it; when the open fails, fd is
    // still closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (problem)
            *problem = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

QString sourceProblem(const QString &path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemReason(errno);
    return S_ISREG(st.st_mode) ? QString() : kindProblem(st.st_mode);
}

std::optional<ErrorArgument> targetReason(const QString &path) {
    if (path.isEmpty())
        return systemReason(ENOENT);
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<ErrorArgument>(systemReason(errno));
    return S_ISREG(st.st_mode) ? std::nullopt : std::optional<ErrorArgument>(kindReason(st.st_mode));
}

QString targetProblem(const QString &path) {
    const std::optional<ErrorArgument> reason = targetReason(path);
    return reason ? reason->text() : QString();
}

void checkTarget(const QString &path) {
    // The reason goes in as an argument, so a kind reason is worded in the language the error is
    // shown in.
    if (const std::optional<ErrorArgument> reason = targetReason(path))
        throw Error(ErrorKey::CannotCreateFile, path, *reason);
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeAll(QIODevice &device, const QByteArray &bytes) {
    qsizetype written = 0;
    // A write returning 0 counts as failure, so a device that accepts nothing cannot loop forever.
    while (written < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

void replaceFile(const QString &path, const QByteArray &bytes) {
    checkTarget(path);
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // A replaced file keeps its permissions; a new one gets what the umask leaves of 0666.
    struct stat old{};
    // Read before the temporary file exists, so the old permissions can be copied onto it.
    const bool replacing = ::stat(target.constData(), &old) == 0;
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The dot prefix hides the file; O_EXCL makes the open fail on an existing name, so only
        // EEXIST retries with a new random base-36 name, up to 100 times. Any other error stops at
        // once, and its errno is what the throw below reports.
        temporary = folder + "/.ru4-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw Error(ErrorKey::CannotCreateFile, path, systemReason(errno));
    // Each caller passes errno as an argument, evaluated before close and unlink can change it.
    auto fail = [&](int error, ErrorKey what) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw Error(what, path, systemReason(error));
    };
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        fail(errno, ErrorKey::CannotCreateFile);
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // Writes at most 1 MiB per call; EINTR retries, and a write of 0 bytes is reported as
        // ENOSPC.
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, qsizetype(1) << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC, ErrorKey::CannotWriteFile);
        p += n;
        left -= n;
    }
    // Space that a file system only reserves at the flush (delayed allocation) is reported here.
    if (::fsync(fd) != 0 && errno != EINVAL)
        fail(errno, ErrorKey::CannotWriteFile);
    // fd is marked closed first, so no later path closes it a second time; a failing close still
    // counts as a failed write.
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw Error(ErrorKey::CannotWriteFile, path, systemReason(error));
    }
    // Temporary and target share a folder, so rename replaces the name in one step; on failure the
    // temporary file is removed and the old file stays.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw Error(ErrorKey::CannotCreateFile, path, systemReason(error));
    }
}

}  // namespace ru4::files
