// The bundle component itself: error texts, progress, and collecting the files a backup takes.
#include "archive/backup_file.h"

#include "archive/archive_names.h"
#include "archive/backup_internal.h"
#include "platform/files/archive_attribute.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace ru4 {

using namespace archive;

namespace {

// Windows wildcards: '*' any run of characters, '?' one character; "*.*" matches every name.
bool wildcardMatch(QStringView mask, QStringView name) {
    // "*.*" is treated as "*", so names without a dot match too.
    if (mask == u"*.*")
        mask = u"*";
    // Matches left to right, with backtracking to the last '*'. star holds that '*' position and
    // mark the name position it covers up to; on a mismatch the star takes one more character. For
    // example, "a*c" against "abcbc" first matches "abc", fails at the fourth character, and
    // widens the star until the final "c" matches. Characters are compared exactly, so case
    // matters.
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
    // Stars left at the end of the mask match the empty rest of the name.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

bool hasWildcard(const QString &mask) {
    return mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
}

}  // namespace

// ---- Component ------------------------------------------------------------------------------

TBackupFile::TBackupFile() = default;
TBackupFile::~TBackupFile() = default;

// Codes 1 to 7 have texts; any other code gives an empty string.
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

// Incremental mode turns setArchiveFlag_ on; choosing another mode later does not turn it off.
void TBackupFile::setBackupMode(TBackupMode mode) {
    backupMode_ = mode;
    if (mode == TBackupMode::bmIncremental)
        setArchiveFlag_ = true;
}

// This is the share not yet written. For example, a total of 200 with 50 written gives 75; a total
// of zero or less gives 0.
int TBackupFile::SavedPercent() const {
    if (totalSize_ <= 0)
        return 0;
    return int(100 - bytesWritten_ * 100 / qint64(totalSize_));
}

// Only the first error code is kept; later failures just stop the work.
void TBackupFile::fail(int code) {
    if (errorCode_ == 0)
        errorCode_ = code;
    continue_ = false;
}

// The error goes to OnError if set, else to ShowError, else to the debug log.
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

// A total of zero or less counts as finished, at 100. Otherwise the share is clamped to 0 to 100.
int TBackupFile::percentOf(qint64 done) const {
    if (totalSize_ <= 0)
        return 100;
    return int(std::clamp<qint64>(done * 100 / qint64(totalSize_), 0, 100));
}

void TBackupFile::progress(const QString &file, qint64 done) {
    if (!OnProgress)
        return;
    bool go = true;
    // The callback may clear go to stop the run.
    OnProgress(*this, file, percentOf(done), go);
    if (!go)
        continue_ = false;
}

// ---- Collecting files ---------------------------------------------------------------------

QStringList TBackupFile::CollectFiles(const QStringList &specs, const QString &archivePath) const {
    QStringList files;
    // When the output is StreamPath there is no archive file to leave out of the list.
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
    // A spec ending in a separator has no mask and collects nothing.
    if (mask.isEmpty())
        return;

    QFileInfoList entries;
    // A wildcard mask lists every entry, hidden and system ones included, sorted by name. A plain
    // name is taken only if that exact path exists.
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
        // The contains check skips files already taken by an earlier, overlapping spec.
        if (!files::isRegularFile(path) || files.contains(path))
            continue;
        if (path == archivePath)
            continue;
        // The archive is left out both by its cleaned path and by its canonical path, which also
        // catches links to it.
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
        // In incremental mode, only files whose archive attribute is set are taken.
        if (backupMode_ == TBackupMode::bmIncremental && !archive_attribute::isSet(path))
            continue;
        files.append(path);
    }
}

}  // namespace ru4
