/*
 * Routes an "open" request to the right opener. Addresses with a web, mail or news scheme go
 * straight to QDesktopServices. An existing file whose extension is in registeredExtensions is
 * passed to a detached copy of programFile_, or to the handOver_ callback when no copy starts.
 * Missing absolute paths and paths carrying the not-found marker are dropped. Everything else is
 * turned into a URL for the desktop.
 */
#include "platform/shell/shell.h"

#include "platform/shell/link_check.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace ru4 {

const QStringList &registeredExtensions() {
    // Upper case with the leading dot, because isRegisteredKind builds its key that way.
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
    // The suffix is the part after the last dot: "notes.backup.txt" gives "txt", looked up as
    // ".TXT", while "README" has none and is refused.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    return registeredExtensions().contains(u'.' + suffix.toUpper());
}

// handOver_ stays empty, so a failed start here does nothing further.
DesktopShell::DesktopShell() : programFile_(QCoreApplication::applicationFilePath()) {}

DesktopShell::DesktopShell(std::function<void(const QString &)> handOver)
    : programFile_(QCoreApplication::applicationFilePath()), handOver_(std::move(handOver)) {}

void DesktopShell::open(const QString &target) {
    // An address is opened as an address, never looked up as a file of the same spelling.
    const QUrl address(target, QUrl::StrictMode);
    if (address.isValid() && isAddressScheme(address.scheme())) {
        QDesktopServices::openUrl(address);
        return;
    }
    const QFileInfo info(target);
    if (info.isFile() && isRegisteredKind(target)) {
        // The path travels as one argument, so blanks in it need no joining on the other side.
        const QString path = info.absoluteFilePath();
        // startDetached does not wait for the copy. An empty programFile_ or a failed start falls
        // through to handOver_.
        if (!programFile_.isEmpty() && QProcess::startDetached(programFile_, {path}, QDir::currentPath()))
            return;
        if (handOver_)
            QTimer::singleShot(0, [handOver = handOver_, path] { handOver(path); });
        return;
    }
    // When a missing target is neither absolute nor marked, it is still tried as user input, so
    // "example.org" becomes an http address.
    if (!info.exists() && (target.startsWith(u'/') || target.contains(QLatin1String(kDirectoryNotFound))))
        return;  // a missing file: nothing to open, and nothing reported
    const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl::fromUserInput(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

bool DesktopShell::openWritten(const QString &path) {
    const QFileInfo info(path);
    if (info.isFile() && isRegisteredKind(path)) {
        open(path);
        return true;
    }
    // Other existing files report whether the desktop opener accepted them. Folders and missing
    // paths give false.
    return info.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace ru4
