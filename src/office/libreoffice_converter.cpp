/*
 * Converts between the hidden rich view and word-processor files by way of RTF, with the
 * conversion itself done by OfficeBridge. The two type tables give the dialog filters, the meaning
 * of the index argument and the extension lists for the command line checks. importFile has the
 * bridge write an RTF copy of the source into the temporary folder and loads that copy into the
 * view. exportFile writes the view there as RTF and has the bridge convert it into a temporary
 * file beside the target. Both report through onProgress and keep the reason of a failure in
 * lastProblem_.
 */
#include "office/libreoffice_converter.h"

#include "documents/app_paths.h"
#include "documents/compressed_document.h"
#include "office/office_bridge.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/richview/rich_view.h"

#include <QDir>
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace ru4::office {

namespace {

struct Type {
    const char *description;
    const char *patterns;
};

// The index given to importFile and exportFile is a position in these tables, in the same order as
// the dialog filters.
constexpr Type kImportTypes[] = {
    {"Word 97-2003", "*.doc"},   {"Word", "*.docx;*.docm"},   {"OpenDocument", "*.odt"},
    {"WordPerfect", "*.wpd"},    {"Works", "*.wps"},          {"StarWriter", "*.sdw"},
    {"RTF (Word)", "*.rtf"},
};

constexpr Type kExportTypes[] = {
    {"Word 97-2003", "*.doc"},
    {"Word", "*.docx"},
    {"OpenDocument", "*.odt"},
};

template <std::size_t N>
QString filterOf(const Type (&types)[N]) {
    QStringList parts;
    for (const Type &t : types)
        parts << QString::fromLatin1(t.description) << QString::fromLatin1(t.patterns);
    return parts.join(u'|');
}

template <std::size_t N>
bool listed(const Type (&types)[N], const QString &path) {
    // The extension becomes a pattern such as "*.docx" and is compared with each pattern of a
    // type; a name without an extension gives "*." and matches none.
    const QString suffix = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    for (const Type &t : types)
        if (QString::fromLatin1(t.patterns).split(u';').contains(suffix))
            return true;
    return false;
}

// The first extension of a type ("docx" of "*.docx;*.docm").
QString extensionOf(const Type &t) { return QString::fromLatin1(t.patterns).section(u';', 0, 0).mid(2); }

}  // namespace

QString libreOfficeImportFilter() { return filterOf(kImportTypes); }
QString libreOfficeExportFilter() { return filterOf(kExportTypes); }

bool isConverterImportKind(const QString &path) {
    // RTF is in the import table but stays the program's own kind here, so it is excluded.
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) != 0 && listed(kImportTypes, path);
}
bool isConverterExportKind(const QString &path) { return listed(kExportTypes, path); }

LibreOfficeConverter::LibreOfficeConverter(std::shared_ptr<OfficeBridge> bridge) : bridge_(std::move(bridge)) {}

QString LibreOfficeConverter::importFilter() const { return libreOfficeImportFilter(); }
QString LibreOfficeConverter::exportFilter() const { return libreOfficeExportFilter(); }

void LibreOfficeConverter::progress(int percent) {
    if (onProgress)
        onProgress(percent);
}

bool LibreOfficeConverter::importFile(RichViewEdit &view, const QString &path, int index) {
    lastProblem_.clear();
    if (index < 0 || index >= static_cast<int>(std::size(kImportTypes))) {
        lastProblem_ = QStringLiteral("no import type %1").arg(index);
        return false;
    }
    try {
        progress(0);
        if (!QFileInfo(path).isFile())
            throw Error(ErrorKey::NotAFile, QDir::toNativeSeparators(path));
        const QString rtfPath = QDir(AppPaths::temporaryDir()).filePath(QStringLiteral("import.rtf"));
        // The fixed file name may still hold an earlier result, which is removed so that only this
        // conversion's output is read.
        QFile::remove(rtfPath);
        bridge_->convert(path, rtfPath, {}, [this](int p) { progress(p); });
        const QByteArray rtf = readWholeFile(rtfPath);
        QFile::remove(rtfPath);
        // setRtf answers with a description of the limit the text exceeds, or an empty string when
        // the text was loaded.
        const QString limit = view.setRtf(rtf);
        if (!limit.isEmpty())
            throw Error(ErrorKey::TooLargeToOpen, limit);
        progress(100);
        return true;
    } catch (const Error &e) {
        lastProblem_ = e.message();
        // The window shows only "Error"; the reason goes to the program's error output.
        qWarning("Import of %s failed: %s", qPrintable(path), qPrintable(lastProblem_));
        return false;
    }
}

bool LibreOfficeConverter::exportFile(RichViewEdit &view, const QString &path, int index) {
    lastProblem_.clear();
    if (index < 0 || index >= static_cast<int>(std::size(kExportTypes))) {
        lastProblem_ = QStringLiteral("no export type %1").arg(index);
        return false;
    }
    const QString kind = extensionOf(kExportTypes[index]);
    try {
        files::checkTarget(path);
        progress(0);
        const QString rtfPath = QDir(AppPaths::temporaryDir()).filePath(QStringLiteral("export.rtf"));
        writeFileSafely(rtfPath, view.toRtf());
        progress(20);
        // Written beside the target (same file system), then renamed over it.
        const QFileInfo target(path);
        // The leading dot hides the file, and opening then closing it reserves the name for the
        // bridge to write into. Until the rename succeeds, any throw leaves the partial file to
        // QTemporaryFile, which deletes it on leaving the block.
        QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!temporary.open())
            throw Error(ErrorKey::CannotWriteIn, QDir::toNativeSeparators(target.absolutePath()), temporary.errorString());
        temporary.close();
        bridge_->convert(rtfPath, temporary.fileName(), QStringLiteral("out.") + kind, [this](int p) { progress(p); });
        QFile::remove(rtfPath);
        if (QFileInfo(temporary.fileName()).size() == 0)
            throw Error(ErrorKey::OfficeWroteNothing);
        // The new file keeps the usual permissions of a document, not the temporary file's.
        QFile::setPermissions(temporary.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // An existing target passes its own permissions on; otherwise the owner read-write, others
        // read-only set just above remains.
        if (QFile::exists(path) && QFileInfo(path).isFile())
            QFile::setPermissions(temporary.fileName(), QFile::permissions(path));
        if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
            throw Error(ErrorKey::CannotReplace, QDir::toNativeSeparators(path));
        // The file now lives at path, so it must not be removed under its temporary name.
        temporary.setAutoRemove(false);
        progress(100);
        return true;
    } catch (const Error &e) {
        lastProblem_ = e.message();
        qWarning("Export to %s failed: %s", qPrintable(path), qPrintable(lastProblem_));
        return false;
    }
}

}  // namespace ru4::office
