// Restoring a bundle into a folder (only below it, through temporary files renamed into place)
// and reading a bundle's title and file list.
#include "archive/backup_file.h"

#include "archive/archive_names.h"
#include "archive/backup_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>

namespace ru4 {

using namespace archive;

namespace {

// What the restore policy needs to know about a target path. When lstat fails, all fields stay
// false or zero, so a missing file has dos 0.
struct Stat {
    bool exists = false;
    bool symlink = false;
    std::int32_t dos = 0;
};

// Uses lstat, so a link is reported as itself rather than as what it points to. The mtime is
// reduced to whole seconds before being turned into a DOS date-time, so it compares on the same
// scale as the stored dates.
Stat statTarget(const QString &path) {
    Stat s;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.symlink = S_ISLNK(st.st_mode);
    s.dos = archive::toDosDateTime(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
    return s;
}

// Opened and the two skip outcomes (NoFolder, Unsafe) let the restore go on to the next entry.
// Failed makes decodeInto call fail(errCannotReadFile).
enum class OpenOutcome { Opened, NoFolder, Unsafe, Failed };

// Opens folder/parts[0]/.../parts[n-1] for writing, creating the folders on the way. Every
// step is opened without following links, so a link planted below the folder cannot redirect
// the write elsewhere.
// A restored file is written under a temporary name in its folder and renamed over its name
// when complete, as saves are: an existing file that is a hard link keeps its other names'
// content, and a failed restore leaves the old file as it was.
OpenOutcome openBelow(const QString &folder, const QStringList &parts, bool append, OpenedTarget &opened) {
    // Cleared first, so every early return leaves fd and dir at -1 and both names empty, and
    // Target::close then has nothing to do.
    opened = {};
    int &fd = opened.fd;
    if (parts.isEmpty())
        return OpenOutcome::Failed;
    // The result is not checked here. A folder that cannot be made shows up as NoFolder when it is
    // opened next.
    QDir().mkpath(folder);
    int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return OpenOutcome::NoFolder;
    // Walks every part except the last. Each step opens the child relative to the current
    // descriptor and then closes the parent, so only one folder descriptor is held at a time.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // EEXIST is accepted because the folder may appear between fstatat and mkdirat. The
            // openat below then decides whether it is usable.
            if (::mkdirat(dir, name.constData(), 0777) != 0 && errno != EEXIST) {
                ::close(dir);
                return OpenOutcome::NoFolder;
            }
        } else if (S_ISLNK(st.st_mode)) {
            ::close(dir);
            return OpenOutcome::Unsafe;
        } else if (!S_ISDIR(st.st_mode)) {
            ::close(dir);
            return OpenOutcome::NoFolder;
        }
        // O_NOFOLLOW also catches a link that replaced the folder after the fstatat check. errno
        // is saved before close, because close may change it.
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        if (next < 0)
            return err == ELOOP ? OpenOutcome::Unsafe : OpenOutcome::NoFolder;
        dir = next;
    }
    const QByteArray name = QFile::encodeName(parts.last());
    struct stat st;
    // A missing final name is fine. Only an existing link is refused.
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        ::close(dir);
        return OpenOutcome::Unsafe;
    }
    // When appending, the descriptor of the folder is closed and opened.dir stays -1.
    // Target::close then neither renames nor unlinks anything.
    if (append) {
        // The next part of a file this restore has just written.
        fd = ::openat(dir, name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        if (fd < 0)
            return err == ELOOP ? OpenOutcome::Unsafe : OpenOutcome::Failed;
        return OpenOutcome::Opened;
    }
    // The counter is atomic and shared by all calls. Together with the pid, it makes each
    // temporary name new, for example ".a.txt.ru4-<pid>-0.tmp", and the name part is cut to 64
    // bytes.
    static std::atomic<unsigned> counter{0};
    // O_EXCL turns a clash with an existing name into EEXIST, which moves on to the next counter
    // value, for at most 100 tries. Any other error stops the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QByteArray temp = '.' + name.left(64) + ".ru4-" + QByteArray::number(::getpid()) + '-' +
                                QByteArray::number(counter++) + ".tmp";
        fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            opened.tempName = temp;
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        ::close(dir);
        return OpenOutcome::Failed;
    }
    // A file that is replaced keeps its permissions, as a save keeps them.
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    // The folder descriptor stays open in opened, so the final rename happens in the same folder
    // the temporary file was created in.
    opened.dir = dir;
    opened.finalName = name;
    return OpenOutcome::Opened;
}

}  // namespace

// ---- Restoring ------------------------------------------------------------------------------

bool TBackupFile::RestoreFiles(const QString &archivePath, const QString &targetFolder) {
    Input in;
    in.archivePath = archivePath;
    in.isStream = archivePath == QLatin1String(StreamPath);
    // A path that is not a regular file returns false before any state is reset or anything is
    // reported.
    if (!in.isStream && !files::isRegularFile(archivePath))
        return false;

    // Without a target folder the stored paths land below the current folder: a bundle never
    // decides on its own where in the file system it writes.
    const bool keepFolders = restoreFullPath_ || targetFolder.isEmpty();
    QString folder = targetFolder.isEmpty() ? QDir::currentPath() : targetFolder;
    // Made absolute and clean, so the paths joined from it for lstat name the same files that
    // openBelow opens from it.
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    busy_ = true;
    errorCode_ = 0;
    filesDone_ = 0;
    restoredFiles_.clear();
    continue_ = true;
    // The header is a 4-byte title length, the title bytes, then the 4-byte total size and file
    // count.
    std::int32_t titleLength = 0;
    QByteArray title;
    // A header that cannot be read throws rather than calling fail. busy_ is cleared first, so the
    // object can be used again.
    if (!in.open(stream_) || !in.readInt(titleLength) || titleLength < 0 ||
        titleLength > MaxTitleBytes || !in.read(titleLength, title) || !in.readInt(totalSize_) ||
        !in.readInt(fileCount_)) {
        in.close();
        busy_ = false;
        throw TBackupException(ErrorText(errCannotReadArchive).toStdString());
    }
    bytesDone_ = 0;

    // The entry whose segment a volume change continues.
    struct {
        // restoring tells a following NEXT:DISK record whether the segment it continues is written
        // or skipped.
        bool restoring = false;
        // custom is set when OnRestoreFile chose another path. That path is then opened through
        // its own folder and file name instead of through parts.
        bool custom = false;
        QString path;
        QStringList parts;
        std::int32_t date = 0;
    } last;

    auto openTarget = [&](bool append, Target &target) -> OpenOutcome {
        target.path = last.path;
        if (last.custom) {
            const QFileInfo info(last.path);
            OpenedTarget opened;
            // For a chosen path, only the final name is checked against links. Its folder is taken
            // as absolutePath gives it.
            const OpenOutcome outcome = openBelow(info.absolutePath(), {info.fileName()}, append, opened);
            target.take(opened);
            return outcome;
        }
        OpenedTarget opened;
        const OpenOutcome outcome = openBelow(folder, last.parts, append, opened);
        target.take(opened);
        return outcome;
    };
    auto decodeInto = [&](bool append) {
        Target target;
        switch (openTarget(append, target)) {
        // NoFolder skips the entry without setting an error code. The segment is still read
        // through, so the next record is found at the right place.
        case OpenOutcome::NoFolder:
            last.restoring = false;
            return readSegment(in, nullptr, nullptr) == SegmentResult::Ok ? void() : fail(errInvalidArchive);
        case OpenOutcome::Unsafe:
            // A refused link records the error code only if none is set yet. It does not call
            // fail, and the restore goes on.
            if (errorCode_ == 0)
                errorCode_ = errCannotReadFile;  // refused; the next entry goes on
            last.restoring = false;
            return readSegment(in, nullptr, nullptr) == SegmentResult::Ok ? void() : fail(errInvalidArchive);
        case OpenOutcome::Failed:
            last.restoring = false;
            return fail(errCannotReadFile);
        case OpenOutcome::Opened:
            break;
        }
        SegmentResult r = readSegment(in, &target, nullptr);
        // The file takes its name only when the whole segment was Ok. A failed rename turns Ok
        // into WriteFailed, and in every other case the temporary file is removed.
        if (!target.close(last.date, r == SegmentResult::Ok) && r == SegmentResult::Ok)
            r = SegmentResult::WriteFailed;
        switch (r) {
        case SegmentResult::Ok:
            // An appended part is not counted again. A file split over volumes is counted once,
            // when its first segment completes.
            if (!append) {
                ++filesDone_;
                restoredFiles_ << target.path;
            }
            break;
        case SegmentResult::InflateFailed: fail(errCompression); break;
        case SegmentResult::Damaged:
        case SegmentResult::WriteFailed: fail(errCannotReadFile); break;
        }
    };

    // Each record is a 4-byte name length and the name. Except for NEXT:DISK, a 4-byte DOS date
    // follows, then the segment. A length of 0 ends the bundle.
    while (continue_) {
        std::int32_t count = 0;
        if (!in.readInt(count)) {
            fail(errInvalidArchive);
            break;
        }
        if (count == 0)
            break;
        QByteArray raw;
        // The name length is bounded before any bytes are allocated for the name.
        if (count < 0 || count > MaxNameBytes || !in.read(count, raw)) {
            fail(errInvalidArchive);
            break;
        }
        // A NEXT:DISK record has no date. The segment after it continues the entry named before
        // the volume change.
        if (raw.startsWith(NextDiskName)) {
            if (!followVolume(in, QString::fromLatin1(raw)))
                break;
            if (last.restoring)
                decodeInto(true);
            else if (readSegment(in, nullptr, nullptr) != SegmentResult::Ok)
                fail(errInvalidArchive);
            continue;
        }
        std::int32_t date = 0;
        if (!in.readInt(date)) {
            fail(errInvalidArchive);
            break;
        }
        // last is reset for every new entry, so a refused or skipped entry leaves restoring false
        // and its continuation is only skipped.
        last = {};
        last.date = date;
        bool restore = false;
        // The FILE:LIST entry never reaches OnRestoreFile. restore stays false, so its segment is
        // skipped.
        if (raw != FileListName) {
            const QString stored = archive::decodeName(raw);
            std::optional<QStringList> parts;
            // relativeComponents keeps stored folders below the target. safeFileName keeps only a
            // usable file name. Either yields no value for a name it rejects.
            if (keepFolders) {
                parts = archive::relativeComponents(stored);
            } else if (const auto name = archive::safeFileName(stored)) {
                parts = QStringList{*name};
            }
            const Stat existing = parts ? statTarget(folder + QLatin1Char('/') + parts->join(QLatin1Char('/')))
                                        : Stat{};
            if (!parts || existing.symlink) {
                // A name that would leave the target folder, or a target that is a link.
                if (errorCode_ == 0)
                    errorCode_ = errCannotReadFile;
                if (readSegment(in, nullptr, nullptr) != SegmentResult::Ok)
                    fail(errInvalidArchive);
                continue;
            }
            last.parts = *parts;
            last.path = folder + QLatin1Char('/') + parts->join(QLatin1Char('/'));
            currentFile_ = last.path;
            // Compared as unsigned, so a date with the top bit set counts as later rather than
            // negative. A missing file has dos 0, so any nonzero date makes it older.
            const bool older = std::uint32_t(existing.dos) < std::uint32_t(date);
            switch (restoreMode_) {
            case TRestoreMode::rmAll: restore = true; break;
            case TRestoreMode::rmNoOverwrite: restore = !existing.exists; break;
            case TRestoreMode::rmNewer: restore = !existing.exists || older; break;
            case TRestoreMode::rmExisting: restore = existing.exists; break;
            case TRestoreMode::rmExistingNewer: restore = existing.exists && older; break;
            }
            // The handler sees the path and decision from the policy and may change either one. A
            // changed path is opened as given, not through parts.
            if (OnRestoreFile) {
                QString chosen = last.path;
                OnRestoreFile(*this, chosen, date, restore);
                if (chosen != last.path) {
                    last.custom = true;
                    last.path = chosen;
                    currentFile_ = chosen;
                }
            }
        }
        if (restore) {
            last.restoring = true;
            decodeInto(false);
        } else if (readSegment(in, nullptr, nullptr) != SegmentResult::Ok) {
            fail(errInvalidArchive);
        }
    }
    in.close();

    // Refused links and skipped errors also make the result false, even though the other entries
    // were restored.
    const bool result = errorCode_ == 0 && continue_;
    // The final 100 percent is sent on success, failure and cancel alike. The handler's Continue
    // answer is ignored here.
    if (OnProgress) {
        bool go = true;
        OnProgress(*this, QString(), 100, go);
    }
    busy_ = false;
    report();
    return result;
}

// Reads the header and then only the first entry, which yields the list only when that entry is
// FILE:LIST.
void TBackupFile::ReadArchiveInfo(const QString &archivePath, QStringList *list, QString &title) {
    title.clear();
    totalSize_ = 0;
    fileCount_ = 0;
    filesDone_ = 0;
    errorCode_ = 0;
    Input in;
    in.archivePath = archivePath;
    in.isStream = archivePath == QLatin1String(StreamPath);
    // A path that is not a regular file returns with the counters zeroed and no report.
    if (!in.isStream && !files::isRegularFile(archivePath))
        return;
    if (!in.open(stream_)) {
        errorCode_ = errCannotReadArchive;
        report();
        return;
    }
    busy_ = true;
    std::int32_t length = 0, total = 0, count = 0;
    QByteArray raw;
    if (!in.readInt(length) || length < 0 || length > MaxTitleBytes || !in.read(length, raw) ||
        !in.readInt(total) || !in.readInt(count)) {
        errorCode_ = errInvalidArchive;
    } else {
        title = codepage::fromAnsi(raw);
        totalSize_ = total;
        fileCount_ = count;
        // A first name length of 0 means an empty bundle. The list is then left as the caller
        // passed it.
        std::int32_t nameLength = 0;
        if (!in.readInt(nameLength)) {
            errorCode_ = errInvalidArchive;
        } else if (nameLength > 0 && list) {
            list->clear();
            std::int32_t date = 0;
            if (nameLength > MaxNameBytes || !in.read(nameLength, raw)) {
                errorCode_ = errInvalidArchive;
            } else if (raw == FileListName) {
                // Set so that readSegment's loops run, whatever an earlier operation left in
                // continue_.
                continue_ = true;
                QByteArray text;
                if (!in.readInt(date)) {
                    errorCode_ = errInvalidArchive;
                } else if (const auto r = readSegment(in, nullptr, &text); r != SegmentResult::Ok) {
                    errorCode_ = r == SegmentResult::InflateFailed ? errCompression : errInvalidArchive;
                } else {
                    // CR LF and lone CR become LF. The trailing empty piece after the last line
                    // break is dropped below.
                    text.replace("\r\n", "\n");
                    text.replace('\r', '\n');
                    QList<QByteArray> lines = text.split('\n');
                    if (!lines.isEmpty() && lines.last().isEmpty())
                        lines.removeLast();
                    // A line is a stored name, optionally followed by a tab and ANSI text that
                    // keeps the tab. For example, "a.txt\tX" gives decodeName("a.txt") followed by
                    // "\tX".
                    for (const QByteArray &line : lines) {
                        const qsizetype tab = line.indexOf('\t');
                        if (tab < 0)
                            list->append(archive::decodeName(line));
                        else
                            list->append(archive::decodeName(line.left(tab)) +
                                         codepage::fromAnsi(line.mid(tab)));
                    }
                }
            }
        }
    }
    in.close();
    busy_ = false;
    report();
}

}  // namespace ru4
