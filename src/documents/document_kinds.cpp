/*
 * Maps a path to a document kind, a save-dialog type number and a default extension. Each decision
 * uses only the upper-cased extension of the file name, so dots in folder names never count. The
 * filter helpers read the "description|pattern|..." strings declared in the header.
 */
#include "documents/document_kinds.h"

#include <QFileInfo>
#include <QStringList>

namespace ru4 {

QString upperExtension(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot is searched in the file name only. "a/b.tar.gz" gives ".GZ", "README" gives empty,
    // and ".bashrc" gives ".BASHRC" because its dot is at index 0.
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

DocumentKind kindOf(const QString &path) {
    const QString ext = upperExtension(path);
    if (ext == QLatin1String(".RU4") || ext == QLatin1String(".QV2"))
        return DocumentKind::Compressed;
    if (ext == QLatin1String(".QVZ"))
        return DocumentKind::Bundle;
    if (ext == QLatin1String(".RTF"))
        return DocumentKind::Rtf;
    if (ext == QLatin1String(".RVF"))
        return DocumentKind::RichView;
    return DocumentKind::PlainText;
}

int saveFilterIndexFor(const QString &path) {
    // The order follows kSaveFilter entry by entry, so a position plus one is that dialog's type:
    // ".RU4" gives 1 and ".RVF" gives 22.
    static const QStringList order = {".RU4", ".RTF", ".TXT",  ".NFO",   ".LOG", ".DIZ",  ".DIC", ".PDB",
                                      ".INI", ".HTML", ".HTM", ".XHTML", ".TPL", ".XML",  ".PHP", ".PHP3",
                                      ".PHP5", ".PHTML", ".INC", ".JS",  ".JSE", ".RVF"};
    const qsizetype i = order.indexOf(upperExtension(path));
    return i < 0 ? 23 : static_cast<int>(i) + 1;
}

QString defaultExtensionOfType(const QString &filter, int type) {
    const QStringList parts = filter.split(u'|');
    // Pairs are description then pattern, and types count from 1. In kSaveFilter, type 2 reads
    // parts[3], "*.rtf", and gives "rtf". A type below 1 or past the end gives empty.
    const qsizetype patternIndex = 2 * (type - 1) + 1;
    if (type < 1 || patternIndex >= parts.size())
        return {};
    // Only the first of several patterns counts, so type 1 of kOpenFilter, "*.qv2;*.ru4", gives
    // "qv2".
    const QString first = parts[patternIndex].split(u';').first().trimmed();
    if (!first.startsWith(QLatin1String("*.")) || first == QLatin1String("*.*"))
        return {};
    return first.mid(2);
}

}  // namespace ru4
