/*
 * Reads where the online services are, the FTP account and the network timeouts from the settings
 * file's "NASTAVENI" section, and joins a service's base address with a request path. Each timeout
 * keeps its built-in value unless the file gives a positive number, and a relative key file name
 * is resolved against the program's folder through AppPaths.
 */
#include "online/online_settings.h"

#include "documents/app_paths.h"
#include "platform/inifile/inifile.h"

#include <QFileInfo>

namespace ru4 {

namespace {
const QString kSection = QStringLiteral("NASTAVENI");

// A missing or blank value gives an invalid QUrl, so hasLibrary and hasUpdate report no service;
// StrictMode also leaves a malformed address invalid.
QUrl address(const IniFile &settings, const char *key) {
    const QString text = settings.readString(kSection, QString::fromLatin1(key)).trimmed();
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}
}  // namespace

OnlineSettings OnlineSettings::read(const IniFile &settings, const AppPaths &paths) {
    OnlineSettings s;
    s.library = address(settings, "knihovna");
    s.ftp.server = address(settings, "knihovnaftp");
    s.ftp.user = settings.readString(kSection, QStringLiteral("knihovnaftpjmeno"));
    s.ftp.password = settings.readString(kSection, QStringLiteral("knihovnaftpheslo"));
    // The default comes from the library address, so that address must be read first.
    s.domain = settings.readString(kSection, QStringLiteral("knihovnadomena"), s.library.host()).trimmed();
    s.update = address(settings, "aktualizace");
    s.updateKeyFile = settings.readString(kSection, QStringLiteral("aktualizaceklic"), QStringLiteral("aktualizace.pub"));
    if (QFileInfo(s.updateKeyFile).isRelative())
        s.updateKeyFile = paths.file(s.updateKeyFile);
    // A missing key returns the default, and zero or a negative number also keeps the built-in
    // value.
    const int stall = settings.readInteger(kSection, QStringLiteral("sitcekani"), s.timeouts.stallSeconds);
    if (stall > 0)
        s.timeouts.stallSeconds = stall;
    const int deadline = settings.readInteger(kSection, QStringLiteral("sitlhuta"), s.timeouts.replySeconds);
    if (deadline > 0)
        s.timeouts.replySeconds = deadline;
    // The file holds KiB/s: a configured 32 becomes 32768 bytes per second.
    const int rate = settings.readInteger(kSection, QStringLiteral("sitrychlost"),
                                          static_cast<int>(s.timeouts.downloadBytesPerSecond / 1024));
    if (rate > 0)
        s.timeouts.downloadBytesPerSecond = static_cast<qint64>(rate) * 1024;
    return s;
}

// Trailing slashes of the base path are cut, so "/lib/" plus "/x.php" gives "/lib/x.php"; the
// base's query and fragment are dropped.
QUrl serviceUrl(const QUrl &base, const QString &path) {
    QUrl url = base;
    QString prefix = base.path();
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

}  // namespace ru4
