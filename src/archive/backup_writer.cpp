// Writing a bundle: the file list, each file as compressed blocks, and a new volume whenever
// the current one is full.
#include "archive/backup_file.h"

#include "archive/archive_names.h"
#include "archive/backup_internal.h"
#include "platform/codepage/codepage.h"
#include "platform/files/archive_attribute.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ru4 {

using namespace archive;

namespace {

// Maps the compression setting to a zlib level: -1 asks zlib for its own default level, and any
// value outside the four cases also falls back to -1.
int zlibLevel(TCompressionLevel level) {
    switch (level) {
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
    }
    return -1;
}

// Returns the four little-endian bytes that putInt32 appends, so every size, date and count in a
// bundle has the same layout.
QByteArray int32Bytes(std::int32_t v) {
    QByteArray b;
    archive::putInt32(b, v);
    return b;
}

// Length-prefixed text, as names and the title are stored: "abc" becomes 03 00 00 00 followed by
// 'a' 'b' 'c'.
QByteArray countedString(const QByteArray &text) {
    return int32Bytes(std::int32_t(text.size())) + text;
}

}  // namespace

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

    // The first pass only sizes the work: it adds up the files that can be opened now and, when
    // file IDs are saved, builds one list line per file as name, tab, DOS date, '=', size, CRLF.
    qint64 total = 0;
    QByteArray listText;
    for (const QString &path : files) {
        QFile probe(path);
        // A file that is missing or unreadable here adds nothing to the total or the list; the
        // writing pass below checks each path again.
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
        // The list file is put first, so it becomes the first entry of the bundle and index 0 in
        // the writing loop.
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
        // The header's file count leaves out the list entry, while totalSize_ includes the list's
        // bytes.
        fileCount_ = std::int32_t(files.size() - (saveFileID_ ? 1 : 0));
        if (!out.open(stream_)) {
            fail(errCannotWriteArchive);
        } else {
            // Header layout: the counted title in the ANSI code page, then the total size, then
            // the file count, each an int32.
            const QByteArray header = countedString(codepage::toAnsi(title_)) +
                                      int32Bytes(totalSize_) + int32Bytes(fileCount_);
            if (!out.write(header))
                fail(errCannotWriteArchive);
            bytesDone_ = 0;
            bytesWritten_ = 0;

            QThreadPool pool;
            pool.setMaxThreadCount(threads_ > 0 ? threads_ : std::max(1, QThread::idealThreadCount()));
            // Passed to BlockPipeline as its window; with four threads it is 18, with one it is 6.
            const int window = 4 * pool.maxThreadCount() + 2;

            // continue_ turns false when the progress handler or the disk prompt declines, and
            // this stops the remaining files.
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
                // The list is stored under FileListName rather than under its temporary path.
                const QByteArray name = isList ? FileListName : archive::encodeName(path);
                if (!out.write(countedString(name) + int32Bytes(date))) {
                    fail(errCannotWriteArchive);
                    break;
                }
                archive::BlockPipeline blocks(file, zlibLevel(level_), pool, window);
                // Each segment fills the current volume as far as the reserve allows; while blocks
                // of this file remain, a new volume is opened and the same file continues in a
                // further segment.
                while (writeSegment(out, blocks) && continue_) {
                    if (!changeVolumeForWriting(out))
                        break;
                }
                if (blocks.readFailed())
                    fail(errCannotWriteArchive);
                if (!isList)
                    ++filesDone_;
                file.close();
                // The archive attribute is cleared only for a real file that was fully processed
                // without a cancel.
                if (setArchiveFlag_ && !isList && continue_)
                    archive_attribute::clear(path);
            }
            if (continue_) {
                // An int32 zero where the next name length would stand ends the list of entries; a
                // cancelled run never writes it and returns false.
                if (out.write(int32Bytes(0)))
                    result = true;
                else
                    fail(errCannotWriteArchive);
            }
            // A failed close makes the whole run fail, even after the end marker was written.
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
    // Every segment opens with MagicZlib, counted as 4 bytes in bytesWritten_.
    if (!out.write(MagicZlib)) {
        fail(errCannotWriteArchive);
        return false;
    }
    bytesWritten_ += 4;
    while (continue_ && blocks.hasNext()) {
        // Once the position reaches maxSize_ minus VolumeReserve, no further block starts in this
        // volume; streams and an unlimited size never split.
        if (maxSize_ != 0 && !out.isStream && out.pos() >= qint64(maxSize_) - VolumeReserve)
            break;
        const archive::EncodedBlock block = blocks.next();
        // The input counts as done even when its block fails, so progress still moves on; a failed
        // block is not written and the loop goes on.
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
    // An int32 zero closes the segment, whether it ended for space, cancel or the file's end.
    if (!out.write(int32Bytes(0))) {
        fail(errCannotWriteArchive);
        return false;
    }
    return continue_ && blocks.hasNext();
}

bool TBackupFile::changeVolumeForWriting(Output &out) {
    // Volume numbers stop at MaxVolume; going past it fails the backup.
    if (out.volume >= MaxVolume) {
        fail(errCannotWriteArchive);
        return false;
    }
    ++out.volume;
    // The record is NextDiskName followed by the volume number padded to three digits, so volume 2
    // gives a suffix of "002"; it is written counted and then the volume is closed.
    const QByteArray record =
        NextDiskName + QByteArray::number(out.volume).rightJustified(3, '0');
    if (!out.write(countedString(record)) || !out.close()) {
        fail(errCannotWriteArchive);
        return false;
    }
    bool go = true;
    // OnNeedDisk is used in preference to AskOkCancel; with neither set, go stays true and writing
    // moves to the next volume without any prompt.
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

}  // namespace ru4
