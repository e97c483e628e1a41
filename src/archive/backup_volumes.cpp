// Reading one segment of a bundle (a file's blocks in either codec) and following a bundle from
// one volume to the next, asking for the next disk where one is missing.
#include "archive/backup_file.h"

#include "archive/archive_names.h"
#include "archive/backup_internal.h"
#include "archive/lzrw1kh.h"

#include <QDateTime>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace ru4 {

using namespace archive;

// An invalid DOS value leaves the file's times alone. UTIME_OMIT keeps the access time, and the
// modification time is set to whole seconds.
void archive::setModificationTime(int fd, std::int32_t dos) {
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

// ---- Reading --------------------------------------------------------------------------------

TBackupFile::SegmentResult TBackupFile::readSegment(Input &in, Target *target, QByteArray *memory) {
    QByteArray magic;
    if (!in.read(4, magic))
        return SegmentResult::Damaged;
    // The tag is the bytes before the first NUL among the four, so "EC2\0" gives "EC2".
    const QByteArray tag = QByteArray(magic.constData(), qsizetype(qstrnlen(magic.constData(), 4)));
    // Without a target or a buffer, the segment is only stepped over, without inflating or
    // decoding anything.
    const bool decode = target || memory;

    auto deliver = [&](const QByteArray &bytes) -> SegmentResult {
        if (target) {
            if (!target->write(bytes))
                return SegmentResult::WriteFailed;
        } else if (memory) {
            // The list buffer is capped at MaxListBytes, and an oversized list counts as Damaged.
            // Progress is counted only for files, not for the list.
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

    // An EC2 segment is a series of blocks with signed 4-byte lengths. A positive length is
    // inflated, a negative one is stored raw (-100 means 100 raw bytes), and 0 ends the segment.
    if (tag == "EC2") {
        QByteArray data, inflated;
        while (continue_) {
            std::int32_t length = 0;
            if (!in.readInt(length))
                return SegmentResult::Damaged;
            if (length == 0)
                return SegmentResult::Ok;
            // Both signs are bounded by BlockSize before anything is read or skipped.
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
    // An ECS segment starts with the byte size of its area. Each chunk is a 4-byte length plus
    // data, and consumed counts both parts, so a chunk may never run past the area.
    if (tag == "ECS") {
        std::int32_t area = 0;
        if (!in.readInt(area) || area < 0 || area > in.remaining())
            return SegmentResult::Damaged;
        qint64 consumed = 0;
        QByteArray chunk;
        // Allocated once and reused for every chunk. decoded.left(n) hands on only the bytes the
        // chunk produced.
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

// Asks until the volume file exists or the answer is cancel. With no handler set, the answer is
// whether the file exists, so the loop ends on the first pass.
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
    // The volume number must be exactly three ASCII digits, so "NEXT:DISK002" gives 2.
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
        // A declined disk stops the restore through continue_ without setting an error code.
        continue_ = false;
        return false;
    }
    // The volume number changes only after the next disk is confirmed, so the check above always
    // compares against the volume actually read.
    in.volume = next;
    if (!in.open(stream_)) {
        fail(errCannotReadArchive);
        return false;
    }
    return true;
}

}  // namespace ru4
