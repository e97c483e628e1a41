#include "platform/shell/long_path.h"

#include <QDir>
#include <QFileInfo>

namespace ru4 {

namespace {

// The name under which folder stores name: the very name when it is there, otherwise the one
// entry that matches it apart from letter case (a folder on a case-blind file system).
QString storedName(const QString &folder, const QString &name) {
    QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    if (entries.contains(name))
        return name;
    QString match;
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            if (!match.isEmpty())
                return name;  // ambiguous: keep what was asked for
            match = entry;
        }
    }
    return match.isEmpty() ? name : match;
}

}  // namespace

QString ResolveLongPath(const QString &path) {
    const QString marked = path + QLatin1String(kDirectoryNotFound);
    if (path.isEmpty())
        return marked;
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (!QFileInfo::exists(clean))
        return clean + QLatin1String(kDirectoryNotFound);
    QString result;
    for (const QString &component : clean.split(u'/', Qt::SkipEmptyParts))
        result += u'/' + storedName(result.isEmpty() ? QStringLiteral("/") : result, component);
    if (result.isEmpty())
        result = QStringLiteral("/");
    return QFileInfo::exists(result) ? result : clean;
}

}  // namespace ru4
