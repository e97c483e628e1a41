#pragma once
// What the libFuzzer targets and the corpus replay test run for one input, so that both
// exercise the same code. Each entry checks the readers' promises itself and returns what
// it saw; `violation` names a broken promise (empty when every promise held).

#include "archive/backup_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace ru4::fuzz {

// Inputs larger than this are skipped (kept small so that every run stays fast).
inline constexpr std::size_t kMaxInput = 64 * 1024;

// A tab bundle input holds its volumes one after another, separated by this line: volume 1
// becomes bundle.qvz, volume 2 bundle.002 and so on, so "NEXT:DISK" records can be followed.
inline constexpr char kVolumeSeparator[] = "\n=RU4-NEXT-VOLUME=\n";
inline constexpr int kMaxVolumes = 4;
// A restore stops (through OnProgress) once this many bytes were written.
inline constexpr qint64 kMaxRestoredBytes = 8 * 1024 * 1024;

QList<QByteArray> splitVolumes(const QByteArray &input);
QByteArray joinVolumes(const QList<QByteArray> &volumes);

struct ArchiveOutcome {
    bool skipped = false;
    QString title;
    TRestoreMode mode = TRestoreMode::rmAll;  // the restore policy the input's size picked
    bool fullPath = false;                    // RestoreFullPath of the restore
    QStringList list;          // ReadArchiveInfo's file list
    int infoError = 0;         // ErrorCode after ReadArchiveInfo
    bool headerRejected = false;  // RestoreFiles threw TBackupException
    bool restored = false;     // RestoreFiles returned true
    int restoreError = 0;      // ErrorCode after RestoreFiles
    int restoredFiles = 0;     // regular files found below the target folder afterwards
    QString violation;
};
// Writes the input's volumes into a private temporary folder, reads the bundle's header and
// file list, restores it into a temporary folder and removes everything again. Nobody answers
// a volume question: a missing volume ends the restore.
ArchiveOutcome runArchive(const std::uint8_t *data, std::size_t size);

struct DocumentOutcome {
    bool skipped = false;
    bool inflated = false;     // DecompressStream accepted the input
    qsizetype inflatedSize = 0;
    bool rvfDecoded = false;   // rvf::decode accepted the input
    QString rvfProblem;
    QString violation;
};
// Feeds the input to DecompressStream (the .ru4 reader) and to rvf::decode; what either
// accepts is written again and must read back the same.
DocumentOutcome runDocument(const std::uint8_t *data, std::size_t size);

}  // namespace ru4::fuzz
