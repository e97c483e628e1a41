#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace ru4 {

const QStringList &registeredExtensions() {
    static const QStringList list = {
        QStringLiteral(".RU4"),  QStringLiteral(".QV2"),   QStringLiteral(".QVZ"),  QStringLiteral(".RTF"),
        QStringLiteral(".RVF"),  QStringLiteral(".TXT"),   QStringLiteral(".NFO"),  QStringLiteral(".LOG"),
        QStringLiteral(".DIZ"),  QStringLiteral(".DIC"),   QStringLiteral(".PDB"),  QStringLiteral(".HTML"),
        QStringLiteral(".HTM"),  QStringLiteral(".XHTML"), QStringLiteral(".TPL"),  QStringLiteral(".PHP"),
        QStringLiteral(".PHP3"), QStringLiteral(".PHP5"),  QStringLiteral(".PHTML"), QStringLiteral(".INC"),
        QStringLiteral(".JSE"),  QStringLiteral(".JS"),    QStringLiteral(".INI"),  QStringLiteral(".XML"),
    };
    return list;
}

bool isRegisteredKind(const QString &path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    return registeredExtensions().contains(u'.' + suffix.toUpper());
}

void DesktopShell::open(const QString &target) {
    const QFileInfo info(target);
    if (info.isFile() && isRegisteredKind(target) && handOver_) {
        QTimer::singleShot(0, [handOver = handOver_, target] { handOver(target); });
        return;
    }
    if (!info.exists() && (target.startsWith(u'/') || target.contains(QLatin1String(" [directory not found]"))))
        return;  // a missing file: nothing to open, and nothing reported
    const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl::fromUserInput(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

}  // namespace ru4
