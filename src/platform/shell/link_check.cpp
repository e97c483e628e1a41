/*
 * Decides whether a link clicked in a document may be opened, and as what. classifyLink parses the
 * link once. Web, ftp and news addresses pass as their encoded text, and mail addresses pass once
 * any attachment items are removed. A file link passes only when isOpenableLocalFile accepts its
 * absolute path. Anything else gets the default Refused result. isOpenableLocalFile lets folders
 * and this program's registered document kinds through, refuses files with an execute permission,
 * and otherwise asks isProgramKind about the name and the first 4096 bytes. The type and extension
 * lists are built once, on first use.
 */
#include "platform/shell/link_check.h"

#include "platform/files/regular_file.h"
#include "platform/shell/shell.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace ru4 {

namespace {

// Kinds that run something when the desktop opens them.
const QStringList &programMimeTypes() {
    // Matched with QMimeType::inherits, so a type derived from one of these also counts as a
    // program.
    static const QStringList list = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-executable-script"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.android.package-archive"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/x-snap"),
        QStringLiteral("application/x-php"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-appimage"),
    };
    return list;
}

// Extensions that name programs, scripts and installers whatever their content looks like.
const QStringList &programExtensions() {
    // Lower case and without the dot, because they are compared with the lower-cased suffix after
    // the last dot.
    static const QStringList list = {
        QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("zsh"),      QStringLiteral("csh"),
        QStringLiteral("ksh"), QStringLiteral("fish"), QStringLiteral("command"),  QStringLiteral("py"),
        QStringLiteral("pyw"), QStringLiteral("pl"),   QStringLiteral("rb"),       QStringLiteral("lua"),
        QStringLiteral("tcl"), QStringLiteral("jar"),  QStringLiteral("jnlp"),     QStringLiteral("desktop"),
        QStringLiteral("exe"), QStringLiteral("com"),  QStringLiteral("bat"),      QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"),  QStringLiteral("pif"),      QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("wsf"),  QStringLiteral("ps1"),      QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("apk"),  QStringLiteral("appimage"), QStringLiteral("run"),
        QStringLiteral("bin"), QStringLiteral("elf"),  QStringLiteral("so"),       QStringLiteral("flatpak"),
        QStringLiteral("flatpakref"), QStringLiteral("snap"), QStringLiteral("x86_64"),
        QStringLiteral("msp"), QStringLiteral("cpl"),  QStringLiteral("psm1"),     QStringLiteral("hta"),
        QStringLiteral("lnk"), QStringLiteral("reg"),  QStringLiteral("dll"),      QStringLiteral("app"),
        QStringLiteral("js"),  QStringLiteral("jse"),  QStringLiteral("wsh"),      QStringLiteral("php"),
    };
    return list;
}

}  // namespace

bool isProgramKind(const QString &fileName, const QByteArray &contents) {
    // The suffix is the text after the last dot, lower-cased, so "Setup.SH" gives "sh" and
    // matches.
    if (programExtensions().contains(QFileInfo(fileName).suffix().toLower()))
        return true;
    // By name and by content: a script without an extension is still a script.
    static const QMimeDatabase db;
    // There are two candidate types, one guessed from the name alone and one from the bytes alone.
    // Either one inheriting a listed type is enough.
    for (const QMimeType &type : {db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension),
                                  db.mimeTypeForData(contents)}) {
        for (const QString &program : programMimeTypes())
            if (type.inherits(program))
                return true;
    }
    // This is the last check, on the first bytes: an interpreter line, the ELF header, or the "MZ"
    // header of DOS and Windows executables.
    return contents.startsWith("#!") || contents.startsWith("\x7f" "ELF") || contents.startsWith("MZ");
}

bool isAddressScheme(const QString &scheme) {
    // The scheme is lower-cased before the lookup, so "HTTPS" matches, and an empty scheme never
    // does.
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("mailto"), QStringLiteral("news")};
    return schemes.contains(scheme.toLower());
}

bool isOpenableLocalFile(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isDir())
        return true;  // a folder opens in the file manager
    // This comes before the execute-permission and content checks. A registered extension that
    // also appears in programExtensions (for example .js or .php) is therefore accepted here.
    if (isRegisteredKind(path))
        return true;  // this program's own documents open in this program
    // QFileInfo::isExecutable reflects the file's permissions, so any file marked executable is
    // refused whatever its name.
    if (info.isExecutable())
        return false;
    // The start of the file is enough for the content checks; only a regular file is read.
    QFile file;
    QByteArray head;
    // When the open fails, head stays empty, and the decision rests on the name and on empty
    // content.
    if (files::openRegularFile(file, info.absoluteFilePath()))
        head = file.read(4096);
    return !isProgramKind(info.absoluteFilePath(), head);
}

ClassifiedLink classifyLink(const QString &link) {
    // fromUserInput guesses a scheme for bare input, so a host name alone becomes an http address
    // and an absolute path becomes a file URL.
    QUrl url = QUrl::fromUserInput(link.trimmed());
    // An unparsable link gets the default ClassifiedLink: Refused with an empty target.
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // http, https, ftp and news pass straight through. mailto is held back here so that its query
    // can be filtered below.
    if (isAddressScheme(scheme) && scheme != u"mailto")
        return {ClassifiedLink::Kind::Web, url.toString(QUrl::FullyEncoded)};
    if (scheme == u"mailto") {
        // A mail link may fill in a message, but never attach a file to it.
        QUrlQuery query(url);
        // Both keys are compared in any letter case, and each match is removed under its exact
        // spelling, so "ATTACH" goes too. queryItems() hands back a list taken before the loop, so
        // the removals do not disturb the iteration.
        for (const QString &key : {QStringLiteral("attach"), QStringLiteral("attachment")}) {
            for (const auto &item : query.queryItems()) {
                if (item.first.compare(key, Qt::CaseInsensitive) == 0)
                    query.removeAllQueryItems(item.first);
            }
        }
        // For example, "mailto:a@b?subject=x&Attach=f" comes out as "mailto:a@b?subject=x".
        url.setQuery(query);
        return {ClassifiedLink::Kind::Web, url.toString(QUrl::FullyEncoded)};
    }
    // Only file URLs reach this point. Any other scheme falls through to the refused result.
    if (url.isLocalFile()) {
        // The absolute path that was checked is also the target returned, so the opener gets
        // exactly what was judged.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (isOpenableLocalFile(path))
            return {ClassifiedLink::Kind::LocalFile, path};
    }
    return {};
}

}  // namespace ru4
