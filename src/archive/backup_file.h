#pragma once
// TBackupFile: writes and reads tab bundles (.qvz), the program's own archive of file copies.
// The layout of a bundle is described in docs/archive-format.md.
//
// The component has no window of its own. What would need one is handed in by the owner:
// ProcessMessages (called after every block so the window keeps painting), AskOkCancel (the
// "insert disk" question when OnNeedDisk is not set) and ShowError (the error message box when
// OnError is not set).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <QString>
#include <QStringList>

class QIODevice;
struct stat;

namespace ru4 {

namespace archive {
class BlockPipeline;
}

enum class TBackupMode { bmAll, bmIncremental };
enum class TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum class TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

class TBackupFile;

// Percent is 0..100; clearing Continue stops the operation.
using TProgressEvent =
    std::function<void(TBackupFile &Sender, const QString &Filename, int Percent, bool &Continue)>;
using TNeedDiskEvent = std::function<void(TBackupFile &Sender, quint16 DiskID, bool &Continue)>;
// Filename is the target path (the handler may change it); FA is the entry's stored DOS
// date-time; DoRestore is the decision of the restore policy (the handler may change it).
using TRestoreFileEvent =
    std::function<void(TBackupFile &Sender, QString &Filename, std::int32_t FA, bool &DoRestore)>;
using TBackupErrorEvent =
    std::function<void(TBackupFile &Sender, int Error, const QString &ErrString)>;

// Raised to the caller (instead of reported by code) when an archive's header cannot be read.
class TBackupException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBackupFile {
public:
    // Error codes of ErrorCode and of OnError.
    enum : int {
        errCannotReadFile = 1,
        errOverwriteFailed = 2,  // reserved, never set
        errCannotReadArchive = 3,
        errCannotWriteArchive = 4,
        errInvalidArchive = 5,
        errCompression = 6,
        errTempFile = 7,
    };
    static QString ErrorText(int code);

    // The archive path that designates the owner's stream (see setStream) instead of a file.
    static constexpr const char *StreamPath = ":STREAM";

    TBackupFile();
    ~TBackupFile();
    TBackupFile(const TBackupFile &) = delete;
    TBackupFile &operator=(const TBackupFile &) = delete;

    // ---- Properties -----------------------------------------------------------------------
    QString Version() const { return QStringLiteral("3.00"); }
    void setVersion(const QString &) {}  // the version is fixed
    QString BackupTitle() const { return title_; }
    void setBackupTitle(const QString &title) { title_ = title; }
    TBackupMode BackupMode() const { return backupMode_; }
    void setBackupMode(TBackupMode mode);  // bmIncremental also sets SetArchiveFlag
    TCompressionLevel CompressionLevel() const { return level_; }
    void setCompressionLevel(TCompressionLevel level) { level_ = level; }
    TRestoreMode RestoreMode() const { return restoreMode_; }
    void setRestoreMode(TRestoreMode mode) { restoreMode_ = mode; }
    std::int32_t MaxSize() const { return maxSize_; }
    void setMaxSize(std::int32_t bytes) { maxSize_ = bytes; }
    bool SetArchiveFlag() const { return setArchiveFlag_; }
    void setSetArchiveFlag(bool on) { setArchiveFlag_ = on; }
    bool RestoreFullPath() const { return restoreFullPath_; }
    void setRestoreFullPath(bool on) { restoreFullPath_ = on; }
    bool SaveFileID() const { return saveFileID_; }
    void setSaveFileID(bool on) { saveFileID_ = on; }

    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TBackupErrorEvent OnError;

    // ---- Hooks in place of the window system -----------------------------------------------
    std::function<void()> ProcessMessages;
    // Information message with OK and Cancel; true for OK. When unset, the answer is OK while
    // writing, and while reading OK exactly when the asked-for volume file exists.
    std::function<bool(const QString &text)> AskOkCancel;
    // Error message box with OK. When unset, the text goes to the warning log.
    std::function<void(const QString &text)> ShowError;

    // Threads that compress blocks while writing; 0 uses every core.
    void setCompressionThreads(int threads) { threads_ = threads; }
    // The owner's stream for the archive path ":STREAM" (open for writing or reading).
    void setStream(QIODevice *stream) { stream_ = stream; }

    // ---- Operations --------------------------------------------------------------------------
    bool BackupFiles(const QStringList &specs, const QString &archivePath);
    // Throws TBackupException "Cannot read archive" when the archive exists but its header
    // cannot be read.
    bool RestoreFiles(const QString &archivePath, const QString &targetFolder);
    void ReadArchiveInfo(const QString &archivePath, QStringList *list, QString &title);
    int SavedPercent() const;

    // The files the specifications name, as BackupFiles collects them (exposed for tests and
    // for callers that show the list before writing).
    QStringList CollectFiles(const QStringList &specs, const QString &archivePath) const;

    // ---- Run-time state ------------------------------------------------------------------------
    std::int32_t TotalSize() const { return totalSize_; }
    std::int32_t FileCount() const { return fileCount_; }
    std::int32_t FilesDone() const { return filesDone_; }
    // The files the last RestoreFiles wrote completely, in the order they were written.
    const QStringList &RestoredFiles() const { return restoredFiles_; }
    qint64 BytesDone() const { return bytesDone_; }
    qint64 BytesWritten() const { return bytesWritten_; }
    QString CurrentFile() const { return currentFile_; }
    bool Continue() const { return continue_; }
    int ErrorCode() const { return errorCode_; }
    bool Busy() const { return busy_; }

private:
    struct Output;
    struct Input;
    struct Target;
    enum class SegmentResult { Ok, Damaged, InflateFailed, WriteFailed };

    // writing
    void collect(const QString &spec, const QString &archivePath, QStringList &files) const;
    bool writeSegment(Output &out, archive::BlockPipeline &blocks);
    bool changeVolumeForWriting(Output &out);
    // reading
    SegmentResult readSegment(Input &in, Target *target, QByteArray *memory);
    bool followVolume(Input &in, const QString &record);
    bool askForDisk(int volume, const QString &path);
    // shared
    void fail(int code);
    void report();
    void progress(const QString &file, qint64 done);
    void pump();
    int percentOf(qint64 done) const;

    QString title_;
    TBackupMode backupMode_ = TBackupMode::bmAll;
    TCompressionLevel level_ = TCompressionLevel::clFastest;
    TRestoreMode restoreMode_ = TRestoreMode::rmAll;
    std::int32_t maxSize_ = 0;
    bool setArchiveFlag_ = false;
    bool restoreFullPath_ = false;
    bool saveFileID_ = true;
    int threads_ = 0;
    QIODevice *stream_ = nullptr;

    std::int32_t totalSize_ = 0;
    std::int32_t fileCount_ = 0;
    std::int32_t filesDone_ = 0;
    QStringList restoredFiles_;
    qint64 bytesDone_ = 0;
    qint64 bytesWritten_ = 0;
    QString currentFile_;
    bool continue_ = false;
    int errorCode_ = 0;
    bool busy_ = false;
};

}  // namespace ru4
