/*
 * Runs one fuzz input through the bundle reader or the document readers and reports what each did,
 * with `violation` holding only the first broken promise found. runArchive splits the input with
 * splitVolumes and writes the volumes into one work folder that every call shares. It then reads
 * the file list and restores under a policy picked from the input's size. Last it checks the busy
 * flag, the error code and that nothing landed outside the target, and empties the folder so that
 * the next input starts clean. runDocument inflates and re-deflates the input, then decodes it as
 * .rvf and encodes it again.
 */
#include "fuzz_entries.h"

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/richview/rvf_format.h"
#include "archive/archive_names.h"
#include "archive/backup_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ru4::fuzz {

namespace {

// One folder per process, removed when the process ends normally.
const QString &workFolder() {
    // Created once per process; its destructor removes the folder only on a normal exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ru4-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

// Truncate matters because the same volume paths are reused for each input: a shorter volume must
// not keep the previous input's tail. True only when every byte was written and flushed.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Counts files in every subfolder, hidden ones included; folders themselves are not counted.
int countFiles(const QString &folder) {
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

}  // namespace

// At most kMaxVolumes pieces; the last keeps any further separators. With kMaxVolumes 4,
// "a|b|c|d|e" (| the separator) gives "a", "b", "c", "d|e". Empty input gives one empty volume.
QList<QByteArray> splitVolumes(const QByteArray &input) {
    QList<QByteArray> volumes;
    const QByteArray sep(kVolumeSeparator);
    qsizetype from = 0;
    while (volumes.size() + 1 < kMaxVolumes) {
        const qsizetype at = input.indexOf(sep, from);
        if (at < 0)
            break;
        volumes.append(input.mid(from, at - from));
        from = at + sep.size();
    }
    volumes.append(input.mid(from));
    return volumes;
}

// Undoes splitVolumes when no volume holds the separator and there are at most kMaxVolumes of
// them.
QByteArray joinVolumes(const QList<QByteArray> &volumes) {
    return volumes.join(QByteArray(kVolumeSeparator));
}

ArchiveOutcome runArchive(const std::uint8_t *data, std::size_t size) {
    ArchiveOutcome outcome;
    if (size > kMaxInput) {
        outcome.skipped = true;
        return outcome;
    }
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString folder = workFolder();
    const QString archive = folder + QStringLiteral("/bundle.qvz");
    const QString target = folder + QStringLiteral("/restored");

    const QList<QByteArray> volumes = splitVolumes(input);
    QStringList written;
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        const QString path = archive::volumePath(archive, int(i) + 1);
        // A failed write is a fault of the harness, not of the reader, so it stops the run before
        // any reading.
        if (!writeFile(path, volumes[i])) {
            outcome.violation = QStringLiteral("cannot write the volume %1").arg(path);
            return outcome;
        }
        written.append(path);
    }

    TBackupFile bundle;
    // No one answers: OnNeedDisk and AskOkCancel stay unset, so a missing volume ends the read.
    bundle.ShowError = [](const QString &) {};
    // Stops a restore once more than kMaxRestoredBytes are done, so a small input cannot fill the
    // disk.
    bundle.OnProgress = [](TBackupFile &sender, const QString &, int, bool &go) {
        if (sender.BytesDone() > kMaxRestoredBytes)
            go = false;
    };

    bundle.ReadArchiveInfo(archive, &outcome.list, outcome.title);
    outcome.infoError = bundle.ErrorCode();
    if (bundle.Busy())
        outcome.violation = QStringLiteral("ReadArchiveInfo left the component busy");

    // The input's size picks the restore policy, so that every policy gets inputs.
    static constexpr TRestoreMode modes[] = {TRestoreMode::rmAll, TRestoreMode::rmNoOverwrite,
                                             TRestoreMode::rmNewer, TRestoreMode::rmExisting,
                                             TRestoreMode::rmExistingNewer};
    // Ten consecutive sizes cover every mode with both path settings. For size 12: 12 % 5 = 2
    // gives rmNewer, and 12 / 5 = 2 is even, so fullPath is true.
    outcome.mode = modes[size % 5];
    outcome.fullPath = (size / 5) % 2 == 0;
    bundle.setRestoreMode(outcome.mode);
    bundle.setRestoreFullPath(outcome.fullPath);
    // Only TBackupException counts as a refused header; any other exception leaves this function.
    try {
        outcome.restored = bundle.RestoreFiles(archive, target);
    } catch (const TBackupException &) {
        outcome.headerRejected = true;
    }
    outcome.restoreError = bundle.ErrorCode();
    if (outcome.violation.isEmpty() && bundle.Busy())
        outcome.violation = QStringLiteral("RestoreFiles left the component busy");
    // Returning true with a nonzero error code is a contradiction.
    if (outcome.violation.isEmpty() && outcome.restored && outcome.restoreError != 0)
        outcome.violation = QStringLiteral("RestoreFiles reported success with error %1").arg(outcome.restoreError);
    // Counted before the cleanup below removes the target.
    outcome.restoredFiles = countFiles(target);

    // Nothing may have been written beside the target folder.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    // Every entry is removed, the volumes and the target included. The isSymLink test keeps
    // removeRecursively from following a linked folder out of the work folder.
    for (const QString &name : left) {
        const QString path = folder + QLatin1Char('/') + name;
        if (outcome.violation.isEmpty() && path != target && !written.contains(path))
            outcome.violation = QStringLiteral("the restore wrote %1 outside its folder").arg(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    return outcome;
}

DocumentOutcome runDocument(const std::uint8_t *data, std::size_t size) {
    DocumentOutcome outcome;
    if (size > kMaxInput) {
        outcome.skipped = true;
        return outcome;
    }
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // DecompressStream refusing the input by throwing Error is allowed; inflated then stays false.
    try {
        const QByteArray text = DecompressStream(input);
        outcome.inflated = true;
        outcome.inflatedSize = text.size();
        if (DecompressStream(CompressStream(text)) != text)
            outcome.violation = QStringLiteral("an inflated document does not survive being written again");
    } catch (const Error &) {
    }

    // Runs on every input, whatever DecompressStream did.
    const rvf::Decoded decoded = rvf::decode(input);
    outcome.rvfDecoded = decoded.rtf.has_value();
    outcome.rvfProblem = decoded.problem;
    // Accepted means a text and no problem; refused means a problem and no text.
    if (outcome.violation.isEmpty() && outcome.rvfDecoded == !decoded.problem.isEmpty())
        outcome.violation = QStringLiteral("rvf::decode gave text and problem together or neither");
    // The round trip runs only while no promise has broken.
    if (outcome.violation.isEmpty() && decoded.rtf) {
        const rvf::Decoded again = rvf::decode(rvf::encode(*decoded.rtf));
        if (!again.rtf || *again.rtf != *decoded.rtf)
            outcome.violation = QStringLiteral("a decoded .rvf does not survive being written again");
    }
    return outcome;
}

}  // namespace ru4::fuzz
