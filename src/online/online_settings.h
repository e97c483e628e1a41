#pragma once
// Where the online services are: the library server, its FTP service and account, and the
// update server. All of it is configuration in section "NASTAVENI" of the settings file:
//
//   knihovna          base address of the library server ("https://knihy.example"); empty: none,
//                     and the library window shows the offline state
//   knihovnaftp       its FTP service ("ftp://ftp.example")
//   knihovnaftpjmeno  the FTP account's user name
//   knihovnaftpheslo  the FTP account's password (never shown, never part of a message)
//   knihovnadomena    the web site's domain name, the first part of the FTP folder of works
//                     (default: the library server's host name)
//   aktualizace       base address of the update server; empty: no update check
//   aktualizaceklic   the file of the public key that signs installers (default: the key
//                     shipped beside the program, "aktualizace.pub")
//   sitcekani         seconds without a byte that end a transfer (default 30)
//   sitlhuta          seconds a request may take as a whole (default 60); a download to a
//                     file takes at least that long or its size at sitrychlost
//   sitrychlost       the slowest average of a long download in KiB/s (default 16)

#include "platform/net/transfer.h"

#include <QString>
#include <QUrl>

namespace ru4 {

class IniFile;
class AppPaths;

struct OnlineSettings {
    QUrl library;
    net::FtpAccount ftp;
    QString domain;
    QUrl update;
    QString updateKeyFile;
    net::Timeouts timeouts;

    static OnlineSettings read(const IniFile &settings, const AppPaths &paths);
    bool hasLibrary() const { return library.isValid() && !library.host().isEmpty(); }
    bool hasUpdate() const { return update.isValid() && !update.host().isEmpty(); }
};

// base + path, where path starts with '/' and base may end in a folder of its own.
QUrl serviceUrl(const QUrl &base, const QString &path);

}  // namespace ru4
