#include "archive/backup_file.h"

#include "platform/codepage/codepage.h"
#include "platform/files/archive_attribute.h"
#include "platform/files/regular_file.h"
#include "archive/archive_names.h"
#include "archive/block_codec.h"
#include "archive/lzrw1kh.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ru4 {

using archive::BlockSize;

namespace {

// Bounds on what an archive may declare before anything is allocated for it.
constexpr qint32 MaxNameBytes = 65536;
constexpr qint32 MaxTitleBytes = 1 << 20;
constexpr qsizetype MaxListBytes = 64 << 20;
// The writer leaves a volume when fewer than this many bytes remain below MaxSize.
constexpr qint64 VolumeReserve = BlockSize + 100;
constexpr int MaxVolume = 999;

const QByteArray FileListName = QByteArrayLiteral("FILE:LIST");
const QByteArray NextDiskName = QByteArrayLiteral("NEXT:DISK");
const QByteArray MagicZlib("EC2\0", 4);

int zlibLevel(TCompressionLevel level) {
    switch (level) {
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
    }
    return -1;
}

QByteArray int32Bytes(std::int32_t v) {
    QByteArray b;
    archive::putInt32(b, v);
    return b;
}

QByteArray countedString(const QByteArray &text) {
    return int32Bytes(std::int32_t(text.size())) + text;
}

// Windows wildcards: '*' any run of characters, '?' one character; "*.*" matches every name.
bool wildcardMatch(QStringView mask, QStringView name) {
    if (mask == u"*.*")
        mask = u"*";
    qsizetype m = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            mark = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

bool hasWildcard(const QString &mask) {
    return mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
}

}  // namespace

// Blocks of one file, read in order and compressed ahead on the pool's threads. The record
// of each block depends only on its bytes, so the archive is the same as with one thread.
class archive::BlockPipeline {
public:
    BlockPipeline(QIODevice &file, int level, QThreadPool &pool, int window)
        : file_(file), level_(level), pool_(pool), window_(window) {}
    ~BlockPipeline() {
        for (auto &f : pending_)
            f.waitForFinished();
    }

    // True when another block of the file is available.
    bool hasNext() {
        while (!eof_ && int(pending_.size()) < window_) {
            QByteArray input = file_.read(BlockSize);
            if (input.isEmpty()) {
                eof_ = true;
                if (auto *f = qobject_cast<QFileDevice *>(&file_); f && f->error() != QFileDevice::NoError)
                    readFailed_ = true;
                break;
            }
            const int level = level_;
            pending_.push_back(QtConcurrent::run(&pool_, [input = std::move(input), level] {
                return archive::encodeBlock(input, level);
            }));
        }
        return !pending_.empty();
    }
    archive::EncodedBlock next() {
        archive::EncodedBlock block = pending_.front().result();
        pending_.pop_front();
        return block;
    }
    bool readFailed() const { return readFailed_; }

private:
    QIODevice &file_;
    int level_;
    QThreadPool &pool_;
    int window_;
    std::deque<QFuture<archive::EncodedBlock>> pending_;
    bool eof_ = false;
    bool readFailed_ = false;
};

namespace {

struct Stat {
    bool exists = false;
    bool symlink = false;
    std::int32_t dos = 0;
};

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

enum class OpenOutcome { Opened, NoFolder, Unsafe, Failed };

// Opens folder/parts[0]/.../parts[n-1] for writing, creating the folders on the way. Every
// step is opened without following links, so a link planted below the folder cannot redirect
// the write elsewhere.
// A restored file is written under a temporary name in its folder and renamed over its name
// when complete, as saves are: an existing file that is a hard link keeps its other names'
// content, and a failed restore leaves the old file as it was.
struct OpenedTarget {
    int fd = -1;
    int dir = -1;          // the folder the file lives in, while a temporary name is used
    QByteArray tempName;   // empty when the file itself was opened (appending)
    QByteArray finalName;
};

OpenOutcome openBelow(const QString &folder, const QStringList &parts, bool append, OpenedTarget &opened) {
    opened = {};
    int &fd = opened.fd;
    if (parts.isEmpty())
        return OpenOutcome::Failed;
    QDir().mkpath(folder);
    int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return OpenOutcome::NoFolder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        if (next < 0)
            return err == ELOOP ? OpenOutcome::Unsafe : OpenOutcome::NoFolder;
        dir = next;
    }
    const QByteArray name = QFile::encodeName(parts.last());
    struct stat st;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        ::close(dir);
        return OpenOutcome::Unsafe;
    }
    if (append) {
        // The next part of a file this restore has just written.
        fd = ::openat(dir, name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        if (fd < 0)
            return err == ELOOP ? OpenOutcome::Unsafe : OpenOutcome::Failed;
        return OpenOutcome::Opened;
    }
    static std::atomic<unsigned> counter{0};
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
    opened.dir = dir;
    opened.finalName = name;
    return OpenOutcome::Opened;
}

void setModificationTime(int fd, std::int32_t dos) {
    const QDateTime when = archive::fromDosDateTime(dos);
    if (!when.isValid())
        return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

}  // namespace

// ---- Archive files and streams ------------------------------------------------------------

struct TBackupFile::Output {
    QString archivePath;
    QFile file;
    QIODevice *dev = nullptr;
    bool isStream = false;
    int volume = 1;

    bool open(QIODevice *stream) {
        if (isStream) {
            dev = stream;
            return dev && dev->isWritable();
        }
        file.setFileName(archive::volumePath(archivePath, volume));
        dev = &file;
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    bool write(const QByteArray &bytes) { return dev && dev->write(bytes) == bytes.size(); }
    qint64 pos() const { return dev ? dev->pos() : 0; }
    bool close() {
        if (isStream || !file.isOpen())
            return true;
        const bool ok = file.flush();
        file.close();
        return ok && file.error() == QFileDevice::NoError;
    }
};

struct TBackupFile::Input {
    QString archivePath;
    QFile file;
    QIODevice *dev = nullptr;
    bool isStream = false;
    int volume = 1;

    bool open(QIODevice *stream) {
        if (isStream) {
            dev = stream;
            return dev && dev->isReadable();
        }
        dev = &file;
        // A volume named by the bundle may be a pipe or a device: only regular files are read.
        return files::openRegularFile(file, archive::volumePath(archivePath, volume));
    }
    void close() {
        if (!isStream)
            file.close();
    }
    qint64 remaining() const {
        if (!dev)
            return 0;
        if (dev->isSequential())
            return std::numeric_limits<qint64>::max();
        return dev->size() - dev->pos();
    }
    bool readInt(std::int32_t &v) {
        char b[4];
        if (!dev || dev->read(b, 4) != 4)
            return false;
        v = archive::getInt32(b);
        return true;
    }
    bool read(qint64 n, QByteArray &into) {
        if (n < 0 || n > remaining())
            return false;
        into.resize(n);
        return n == 0 || dev->read(into.data(), n) == n;
    }
    bool skip(qint64 n) {
        if (n < 0 || n > remaining())
            return false;
        if (dev->isSequential())
            return dev->skip(n) == n;
        return dev->seek(dev->pos() + n);
    }
};

struct TBackupFile::Target {
    QString path;
    int fd = -1;
    int dir = -1;
    QByteArray tempName, finalName;
    void take(const OpenedTarget &o) {
        fd = o.fd;
        dir = o.dir;
        tempName = o.tempName;
        finalName = o.finalName;
    }
    bool write(const QByteArray &bytes) {
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
        return true;
    }
    // Ends the file: complete, it takes its name (replacing what was there); otherwise the
    // temporary file goes and the old file stays. False when the rename fails.
    bool close(std::int32_t date, bool complete) {
        bool ok = true;
        if (fd >= 0) {
            setModificationTime(fd, date);
            ::close(fd);
        }
        if (dir >= 0) {
            if (complete)
                ok = ::renameat(dir, tempName.constData(), dir, finalName.constData()) == 0;
            if (!complete || !ok)
                ::unlinkat(dir, tempName.constData(), 0);
            ::close(dir);
        }
        fd = dir = -1;
        return ok;
    }
    ~Target() { close(0, false); }
};

// ---- Component ------------------------------------------------------------------------------

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

QString TBackupFile::ErrorText(int code) {
    switch (code) {
    case 1: return QStringLiteral("Cannot read file");
    case 2: return QStringLiteral("Overwriting file failed");
    case 3: return QStringLiteral("Cannot read archive");
    case 4: return QStringLiteral("Cannot write to archive");
    case 5: return QStringLiteral("Invalid archive type");
    case 6: return QStringLiteral("Compression error");
    case 7: return QStringLiteral("Cannot create temporary file to save the file IDs");
    }
    return {};
}

void TBackupFile::setBackupMode(TBackupMode mode) {
    backupMode_ = mode;
    if (mode == TBackupMode::bmIncremental)
        setArchiveFlag_ = true;
}

int TBackupFile::SavedPercent() const {
    if (totalSize_ <= 0)
        return 0;
    return int(100 - bytesWritten_ * 100 / qint64(totalSize_));
}

void TBackupFile::fail(int code) {
    if (errorCode_ == 0)
        errorCode_ = code;
    continue_ = false;
}

void TBackupFile::report() {
    if (errorCode_ == 0)
        return;
    const QString text = ErrorText(errorCode_);
    if (OnError)
        OnError(*this, errorCode_, text);
    else if (ShowError)
        ShowError(text);
    else
        qWarning().noquote() << text;
}

void TBackupFile::pump() {
    if (ProcessMessages)
        ProcessMessages();
}

int TBackupFile::percentOf(qint64 done) const {
    if (totalSize_ <= 0)
        return 100;
    return int(std::clamp<qint64>(done * 100 / qint64(totalSize_), 0, 100));
}

void TBackupFile::progress(const QString &file, qint64 done) {
    if (!OnProgress)
        return;
    bool go = true;
    OnProgress(*this, file, percentOf(done), go);
    if (!go)
        continue_ = false;
}

// ---- Collecting files ---------------------------------------------------------------------

QStringList TBackupFile::CollectFiles(const QStringList &specs, const QString &archivePath) const {
    QStringList files;
    const QString archive = archivePath == QLatin1String(StreamPath)
                                ? QString()
                                : QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath());
    for (const QString &spec : specs)
        collect(spec, archive, files);
    return files;
}

void TBackupFile::collect(const QString &spec, const QString &archivePath, QStringList &files) const {
    QString rest = spec.trimmed();
    bool recurse = false;
    // "/s" is an option only as a separate last word: here "/s" also starts many paths.
    static const QRegularExpression option(QStringLiteral("\\s+/[sS]$"));
    if (const auto m = option.match(rest); m.hasMatch()) {
        recurse = true;
        rest = rest.left(m.capturedStart()).trimmed();
    }
    if (rest.isEmpty())
        return;
    const QFileInfo specInfo(rest);
    const QString folder = QDir::cleanPath(specInfo.absolutePath());
    const QString mask = specInfo.fileName();
    if (mask.isEmpty())
        return;

    QFileInfoList entries;
    if (hasWildcard(mask)) {
        const QDir dir(folder);
        for (const QFileInfo &e : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot,
                                                    QDir::Name))
            if (wildcardMatch(mask, e.fileName()))
                entries.append(e);
    } else {
        const QFileInfo e(folder + QLatin1Char('/') + mask);
        if (e.exists())
            entries.append(e);
    }

    QString archiveCanonical;
    if (!archivePath.isEmpty())
        archiveCanonical = QFileInfo(archivePath).canonicalFilePath();

    for (const QFileInfo &e : entries) {
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + e.fileName());
        if (e.isDir()) {
            // Linked folders are not entered: they could lead back up the tree.
            if (recurse && !e.isSymLink())
                collect(path + QLatin1Char('/') + mask + QStringLiteral(" /s"), archivePath, files);
            continue;
        }
        if (!files::isRegularFile(path) || files.contains(path))
            continue;
        if (path == archivePath)
            continue;
        if (!archiveCanonical.isEmpty() && e.canonicalFilePath() == archiveCanonical)
            continue;
        if (maxSize_ != 0 && !archivePath.isEmpty()) {
            // Earlier volumes of this archive (name.002 ...) are about to be replaced.
            const QString prefix = archive::volumePath(archivePath, 2).chopped(3);
            static const QRegularExpression digits(QStringLiteral("^[0-9]{3}$"));
            if (path.size() == prefix.size() + 3 && path.startsWith(prefix) &&
                digits.match(path.right(3)).hasMatch() && path.right(3) != QLatin1String("001"))
                continue;
        }
        if (backupMode_ == TBackupMode::bmIncremental && !archive_attribute::isSet(path))
            continue;
        files.append(path);
    }
}

// ---- Writing --------------------------------------------------------------------------------

bool TBackupFile::BackupFiles(const QStringList &specs, const QString &archivePath) {
    errorCode_ = 0;
    busy_ = true;
    QStringList files = CollectFiles(specs, archivePath);

    continue_ = true;
    if (OnProgress) {
        bool go = true;
        OnProgress(*this, QString(), 0, go);
        continue_ = go;
    }
    totalSize_ = 0;
    filesDone_ = 0;
    bytesDone_ = 0;
    bytesWritten_ = 0;

    qint64 total = 0;
    QByteArray listText;
    for (const QString &path : files) {
        QFile probe(path);
        if (!probe.exists() || !probe.open(QIODevice::ReadOnly))
            continue;
        const qint64 size = probe.size();
        total += size;
        if (saveFileID_) {
            const std::int32_t date = archive::toDosDateTime(QFileInfo(path).lastModified());
            listText += archive::encodeName(path) + '\t' + QByteArray::number(date) + '=' +
                        QByteArray::number(size) + "\r\n";
        }
    }

    QTemporaryFile fileIds(QDir::tempPath() + QStringLiteral("/FIDXXXXXX.tmp"));
    if (saveFileID_) {
        if (!fileIds.open() || fileIds.write(listText) != listText.size() || !fileIds.flush())
            fail(errTempFile);  // the archive still gets its header, but no entry
        else
            total += listText.size();
        files.prepend(fileIds.fileName());
    }

    bool result = false;
    Output out;
    out.archivePath = archivePath;
    out.isStream = archivePath == QLatin1String(StreamPath);
    if (total > std::numeric_limits<std::int32_t>::max()) {
        // Sizes are 32-bit in the header: two gigabytes or more do not fit the format.
        fail(errCannotWriteArchive);
    } else if (maxSize_ != 0 && !out.isStream && maxSize_ <= VolumeReserve) {
        // No block would ever fit into a volume.
        fail(errCannotWriteArchive);
    } else {
        totalSize_ = std::int32_t(total);
        fileCount_ = std::int32_t(files.size() - (saveFileID_ ? 1 : 0));
        if (!out.open(stream_)) {
            fail(errCannotWriteArchive);
        } else {
            const QByteArray header = countedString(codepage::toAnsi(title_)) +
                                      int32Bytes(totalSize_) + int32Bytes(fileCount_);
            if (!out.write(header))
                fail(errCannotWriteArchive);
            bytesDone_ = 0;
            bytesWritten_ = 0;

            QThreadPool pool;
            pool.setMaxThreadCount(threads_ > 0 ? threads_ : std::max(1, QThread::idealThreadCount()));
            const int window = 4 * pool.maxThreadCount() + 2;

            for (qsizetype i = 0; i < files.size() && continue_; ++i) {
                const QString &path = files[i];
                const bool isList = saveFileID_ && i == 0;
                if (!QFileInfo::exists(path))
                    continue;
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) {
                    fail(errCannotReadFile);
                    break;
                }
                const std::int32_t date = archive::toDosDateTime(QFileInfo(file).lastModified());
                currentFile_ = path;
                const QByteArray name = isList ? FileListName : archive::encodeName(path);
                if (!out.write(countedString(name) + int32Bytes(date))) {
                    fail(errCannotWriteArchive);
                    break;
                }
                archive::BlockPipeline blocks(file, zlibLevel(level_), pool, window);
                while (writeSegment(out, blocks) && continue_) {
                    if (!changeVolumeForWriting(out))
                        break;
                }
                if (blocks.readFailed())
                    fail(errCannotWriteArchive);
                if (!isList)
                    ++filesDone_;
                file.close();
                if (setArchiveFlag_ && !isList && continue_)
                    archive_attribute::clear(path);
            }
            if (continue_) {
                if (out.write(int32Bytes(0)))
                    result = true;
                else
                    fail(errCannotWriteArchive);
            }
            if (!out.close()) {
                fail(errCannotWriteArchive);
                result = false;
            }
        }
    }
    if (fileIds.isOpen())
        fileIds.remove();

    if (OnProgress) {
        bool go = true;
        OnProgress(*this, QString(), 100, go);
    }
    busy_ = false;
    report();
    return result && errorCode_ == 0;
}

// Writes one segment; returns true when bytes of the file remain for the next volume.
bool TBackupFile::writeSegment(Output &out, archive::BlockPipeline &blocks) {
    if (!out.write(MagicZlib)) {
        fail(errCannotWriteArchive);
        return false;
    }
    bytesWritten_ += 4;
    while (continue_ && blocks.hasNext()) {
        if (maxSize_ != 0 && !out.isStream && out.pos() >= qint64(maxSize_) - VolumeReserve)
            break;
        const archive::EncodedBlock block = blocks.next();
        bytesDone_ += block.inputSize;
        if (!block.ok) {
            fail(errCompression);
        } else if (!out.write(block.record)) {
            fail(errCannotWriteArchive);
        } else {
            bytesWritten_ += block.record.size();
        }
        pump();
        progress(currentFile_, bytesDone_);
    }
    if (!out.write(int32Bytes(0))) {
        fail(errCannotWriteArchive);
        return false;
    }
    return continue_ && blocks.hasNext();
}

bool TBackupFile::changeVolumeForWriting(Output &out) {
    if (out.volume >= MaxVolume) {
        fail(errCannotWriteArchive);
        return false;
    }
    ++out.volume;
    const QByteArray record =
        NextDiskName + QByteArray::number(out.volume).rightJustified(3, '0');
    if (!out.write(countedString(record)) || !out.close()) {
        fail(errCannotWriteArchive);
        return false;
    }
    bool go = true;
    if (OnNeedDisk)
        OnNeedDisk(*this, quint16(out.volume), go);
    else if (AskOkCancel)
        go = AskOkCancel(QStringLiteral("Please insert disk %1 and click OK to continue.").arg(out.volume));
    if (!go) {
        continue_ = false;
        return false;
    }
    if (!out.open(stream_)) {
        fail(errCannotWriteArchive);
        return false;
    }
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

TBackupFile::SegmentResult TBackupFile::readSegment(Input &in, Target *target, QByteArray *memory) {
    QByteArray magic;
    if (!in.read(4, magic))
        return SegmentResult::Damaged;
    const QByteArray tag = QByteArray(magic.constData(), qsizetype(qstrnlen(magic.constData(), 4)));
    const bool decode = target || memory;

    auto deliver = [&](const QByteArray &bytes) -> SegmentResult {
        if (target) {
            if (!target->write(bytes))
                return SegmentResult::WriteFailed;
        } else if (memory) {
            if (memory->size() + bytes.size() > MaxListBytes)
                return SegmentResult::Damaged;
            memory->append(bytes);
        }
        pump();
        if (target) {
            bytesDone_ += bytes.size();
            progress(target->path, bytesDone_);
        }
        return SegmentResult::Ok;
    };

    if (tag == "EC2") {
        QByteArray data, inflated;
        while (continue_) {
            std::int32_t length = 0;
            if (!in.readInt(length))
                return SegmentResult::Damaged;
            if (length == 0)
                return SegmentResult::Ok;
            if (length > BlockSize || length < -BlockSize)
                return SegmentResult::Damaged;
            const qint64 size = length < 0 ? -qint64(length) : qint64(length);
            if (!decode) {
                if (!in.skip(size))
                    return SegmentResult::Damaged;
                continue;
            }
            if (!in.read(size, data))
                return SegmentResult::Damaged;
            if (length > 0 &&
                archive::inflateBlock(data.constData(), int(size), inflated) != archive::InflateResult::Ok)
                return SegmentResult::InflateFailed;
            if (const auto r = deliver(length > 0 ? inflated : data); r != SegmentResult::Ok)
                return r;
        }
        return SegmentResult::Ok;
    }
    if (tag == "ECS") {
        std::int32_t area = 0;
        if (!in.readInt(area) || area < 0 || area > in.remaining())
            return SegmentResult::Damaged;
        qint64 consumed = 0;
        QByteArray chunk;
        QByteArray decoded(LZRW1KH::BufferSize, Qt::Uninitialized);
        while (consumed < area && continue_) {
            std::int32_t length = 0;
            if (!in.readInt(length))
                return SegmentResult::Damaged;
            consumed += 4;
            if (length <= 0 || length > LZRW1KH::BufferSize || consumed + length > area)
                return SegmentResult::Damaged;
            consumed += length;
            if (!decode) {
                if (!in.skip(length))
                    return SegmentResult::Damaged;
                continue;
            }
            if (!in.read(length, chunk))
                return SegmentResult::Damaged;
            const int n = LZRW1KH::Decompress(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                                              length, reinterpret_cast<std::uint8_t *>(decoded.data()),
                                              LZRW1KH::ChunkSize);
            if (n < 0)
                return SegmentResult::Damaged;
            if (const auto r = deliver(decoded.left(n)); r != SegmentResult::Ok)
                return r;
        }
        return SegmentResult::Ok;
    }
    return SegmentResult::Damaged;
}

bool TBackupFile::askForDisk(int volume, const QString &path) {
    for (;;) {
        bool go = true;
        if (OnNeedDisk)
            OnNeedDisk(*this, quint16(volume), go);
        else if (AskOkCancel)
            go = AskOkCancel(QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume));
        else
            go = QFileInfo::exists(path);  // nobody to ask: the volume lies beside the archive or not
        if (!go)
            return false;
        if (QFileInfo::exists(path))
            return true;
    }
}

bool TBackupFile::followVolume(Input &in, const QString &record) {
    const QString digits = record.mid(NextDiskName.size());
    bool ok = digits.size() == 3;
    for (QChar c : digits)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const int next = ok ? digits.toInt() : 0;
    // Volumes only grow; a record that points back would read the same volumes forever.
    if (!ok || in.isStream || next <= in.volume) {
        fail(errInvalidArchive);
        return false;
    }
    in.close();
    if (!askForDisk(next, archive::volumePath(in.archivePath, next))) {
        continue_ = false;
        return false;
    }
    in.volume = next;
    if (!in.open(stream_)) {
        fail(errCannotReadArchive);
        return false;
    }
    return true;
}

bool TBackupFile::RestoreFiles(const QString &archivePath, const QString &targetFolder) {
    Input in;
    in.archivePath = archivePath;
    in.isStream = archivePath == QLatin1String(StreamPath);
    if (!in.isStream && !files::isRegularFile(archivePath))
        return false;

    // Without a target folder the stored paths land below the current folder: a bundle never
    // decides on its own where in the file system it writes.
    const bool keepFolders = restoreFullPath_ || targetFolder.isEmpty();
    QString folder = targetFolder.isEmpty() ? QDir::currentPath() : targetFolder;
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    busy_ = true;
    errorCode_ = 0;
    filesDone_ = 0;
    restoredFiles_.clear();
    continue_ = true;
    std::int32_t titleLength = 0;
    QByteArray title;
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
        bool restoring = false;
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
        case OpenOutcome::NoFolder:
            last.restoring = false;
            return readSegment(in, nullptr, nullptr) == SegmentResult::Ok ? void() : fail(errInvalidArchive);
        case OpenOutcome::Unsafe:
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
        if (!target.close(last.date, r == SegmentResult::Ok) && r == SegmentResult::Ok)
            r = SegmentResult::WriteFailed;
        switch (r) {
        case SegmentResult::Ok:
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

    while (continue_) {
        std::int32_t count = 0;
        if (!in.readInt(count)) {
            fail(errInvalidArchive);
            break;
        }
        if (count == 0)
            break;
        QByteArray raw;
        if (count < 0 || count > MaxNameBytes || !in.read(count, raw)) {
            fail(errInvalidArchive);
            break;
        }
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
        last = {};
        last.date = date;
        bool restore = false;
        if (raw != FileListName) {
            const QString stored = archive::decodeName(raw);
            std::optional<QStringList> parts;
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
            const bool older = std::uint32_t(existing.dos) < std::uint32_t(date);
            switch (restoreMode_) {
            case TRestoreMode::rmAll: restore = true; break;
            case TRestoreMode::rmNoOverwrite: restore = !existing.exists; break;
            case TRestoreMode::rmNewer: restore = !existing.exists || older; break;
            case TRestoreMode::rmExisting: restore = existing.exists; break;
            case TRestoreMode::rmExistingNewer: restore = existing.exists && older; break;
            }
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

    const bool result = errorCode_ == 0 && continue_;
    if (OnProgress) {
        bool go = true;
        OnProgress(*this, QString(), 100, go);
    }
    busy_ = false;
    report();
    return result;
}

void TBackupFile::ReadArchiveInfo(const QString &archivePath, QStringList *list, QString &title) {
    title.clear();
    totalSize_ = 0;
    fileCount_ = 0;
    filesDone_ = 0;
    errorCode_ = 0;
    Input in;
    in.archivePath = archivePath;
    in.isStream = archivePath == QLatin1String(StreamPath);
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
        std::int32_t nameLength = 0;
        if (!in.readInt(nameLength)) {
            errorCode_ = errInvalidArchive;
        } else if (nameLength > 0 && list) {
            list->clear();
            std::int32_t date = 0;
            if (nameLength > MaxNameBytes || !in.read(nameLength, raw)) {
                errorCode_ = errInvalidArchive;
            } else if (raw == FileListName) {
                continue_ = true;
                QByteArray text;
                if (!in.readInt(date)) {
                    errorCode_ = errInvalidArchive;
                } else if (const auto r = readSegment(in, nullptr, &text); r != SegmentResult::Ok) {
                    errorCode_ = r == SegmentResult::InflateFailed ? errCompression : errInvalidArchive;
                } else {
                    text.replace("\r\n", "\n");
                    text.replace('\r', '\n');
                    QList<QByteArray> lines = text.split('\n');
                    if (!lines.isEmpty() && lines.last().isEmpty())
                        lines.removeLast();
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
