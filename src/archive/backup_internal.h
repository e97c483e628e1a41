#pragma once
// What the bundle writer and restorer share: the layout constants, the block pipeline, and the
// archive volumes and restored files as the component reads and writes them.

#include "archive/backup_file.h"
#include "archive/block_codec.h"

#include "platform/files/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QIODevice>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdint>
#include <deque>
#include <limits>
#include <unistd.h>
#include <cerrno>

namespace ru4 {

namespace archive {

// Bounds on what an archive may declare before anything is allocated for it.
inline constexpr qint32 MaxNameBytes = 65536;
inline constexpr qint32 MaxTitleBytes = 1 << 20;
inline constexpr qsizetype MaxListBytes = 64 << 20;
// The writer leaves a volume when fewer than this many bytes remain below MaxSize.
inline constexpr qint64 VolumeReserve = BlockSize + 100;
inline constexpr int MaxVolume = 999;

inline const QByteArray FileListName = QByteArrayLiteral("FILE:LIST");
inline const QByteArray NextDiskName = QByteArrayLiteral("NEXT:DISK");
inline const QByteArray MagicZlib("EC2\0", 4);

// A restored file opened under a temporary name in its folder (see the restorer).
struct OpenedTarget {
    int fd = -1;
    int dir = -1;          // the folder the file lives in, while a temporary name is used
    QByteArray tempName;   // empty when the file itself was opened (appending)
    QByteArray finalName;
};

// Sets a written file's modification time from a DOS date and time.
void setModificationTime(int fd, std::int32_t dos);

}  // namespace archive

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
    void take(const archive::OpenedTarget &o) {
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
            archive::setModificationTime(fd, date);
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

}  // namespace ru4
