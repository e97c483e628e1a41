/*
 * Builds ServerSettings in layers: the struct's built-in defaults, then the INI file's [server]
 * and [limits] groups, then the command-line options. Each value is checked as it is read, and the
 * first unusable one throws Error. Folder paths from the file are resolved against the data
 * folder.
 */
#include "server/server_settings.h"

#include "platform/error/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ru4::server {

QString ServerSettings::worksDir() const { return QDir(dataDir).filePath(QStringLiteral("works")); }

QString ServerSettings::sqliteFile() const { return QDir(dataDir).filePath(QStringLiteral("library.sqlite")); }

// Falls back to ~/.local/share when XDG_DATA_HOME is unset or empty.
QString defaultDataDir() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/ru4-library");
}

void parseListen(const QString &text, QHostAddress &address, quint16 &port) {
    // The last colon separates the port, so an IPv6 address keeps its own colons: "[::1]:8080"
    // gives host "[::1]", then "::1", and port 8080.
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = colon >= 0;
    QString host = ok ? text.left(colon) : QString();
    // Port text that is not a number, or lies outside 0–65535, rejects the whole value;
    // "host:99999" fails.
    const int value = ok ? text.mid(colon + 1).toInt(&ok) : 0;
    ok = ok && value >= 0 && value <= 65535;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // An empty host, as in ":8080", means every interface.
    QHostAddress parsed = host.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(host);
    if (!ok || parsed.isNull())
        throw Error(QStringLiteral("\"%1\" is not an address and port (for example 127.0.0.1:8080).").arg(text));
    address = parsed;
    port = static_cast<quint16>(value);
}

namespace {

// A missing key keeps the fallback; a value that is present but not a whole number, or is under
// the minimum, throws, so "uploadHours=0" fails while "settleSeconds=0" passes.
int number(const QSettings &ini, const char *key, int fallback, int minimum) {
    const QVariant v = ini.value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok || n < minimum)
        throw Error(QStringLiteral("The setting \"%1\" must be a whole number of at least %2.").arg(QString::fromLatin1(key)).arg(minimum));
    return n;
}

// A relative path in the file is taken relative to the data folder, not the working directory.
QString folder(const QSettings &ini, const char *key, const QString &dataDir, const char *fallback) {
    const QString value = ini.value(QString::fromLatin1(key)).toString().trimmed();
    if (value.isEmpty())
        return QDir(dataDir).filePath(QString::fromLatin1(fallback));
    return QDir(dataDir).absoluteFilePath(value);
}

}  // namespace

ServerSettings loadSettings(const CommandLineOptions &options) {
    ServerSettings s;
    // The data folder is settled first because the default settings file lives in it.
    s.dataDir = QDir(options.dataDir.isEmpty() ? defaultDataDir() : options.dataDir).absolutePath();
    const QString config = options.configFile.isEmpty() ? QDir(s.dataDir).filePath(QStringLiteral("ru4-library.ini"))
                                                        : QFileInfo(options.configFile).absoluteFilePath();
    // A --config that names no file is an error, while a missing default file just means defaults.
    if (!options.configFile.isEmpty() && !QFileInfo(config).isFile())
        throw Error(QStringLiteral("The settings file \"%1\" does not exist.").arg(config));
    QSettings ini(QFileInfo(config).isFile() ? config : QString(), QSettings::IniFormat);
    if (QFileInfo(config).isFile()) {
        s.configFile = config;
        if (ini.status() != QSettings::NoError)
            throw Error(QStringLiteral("The settings file \"%1\" cannot be read.").arg(config));
        // A data folder named in the file counts unless the command line names one.
        const QString data = ini.value(QStringLiteral("server/data")).toString().trimmed();
        // A relative path here is resolved against the folder of the settings file, not the data
        // folder.
        if (options.dataDir.isEmpty() && !data.isEmpty())
            s.dataDir = QDir(QFileInfo(config).absolutePath()).absoluteFilePath(data);
    }

    ini.beginGroup(QStringLiteral("server"));
    const QString listen = options.listen.isEmpty() ? ini.value(QStringLiteral("listen")).toString().trimmed() : options.listen;
    if (!listen.isEmpty())
        parseListen(listen, s.address, s.port);
    s.database = options.database.isEmpty() ? ini.value(QStringLiteral("database")).toString().trimmed() : options.database;
    s.uploadDir = folder(ini, "uploads", s.dataDir, "upload");
    s.updatesDir = folder(ini, "updates", s.dataDir, "programy");
    // INI values with commas come back as lists.
    for (const QString &p : ini.value(QStringLiteral("proxies")).toStringList().join(u',').split(u',', Qt::SkipEmptyParts)) {
        const QHostAddress a(p.trimmed());
        if (a.isNull())
            throw Error(QStringLiteral("The setting \"proxies\" holds \"%1\", which is not an address.").arg(p.trimmed()));
        s.proxies << a;
    }
    ini.endGroup();

    ini.beginGroup(QStringLiteral("limits"));
    s.registrationsPerHour = number(ini, "registrationsPerHour", s.registrationsPerHour, 0);
    s.loginsPerMinute = number(ini, "loginsPerMinute", s.loginsPerMinute, 0);
    s.additionsPerHour = number(ini, "additionsPerHour", s.additionsPerHour, 0);
    s.uploadBytes = number(ini, "uploadBytes", static_cast<int>(s.uploadBytes), 1);
    s.uploadHours = number(ini, "uploadHours", s.uploadHours, 1);
    s.settleSeconds = number(ini, "settleSeconds", s.settleSeconds, 0);
    s.staleSeconds = number(ini, "staleSeconds", s.staleSeconds, 0);
    s.listedWorks = number(ini, "listedWorks", s.listedWorks, 1);
    s.newWorkPrice = number(ini, "newWorkPrice", static_cast<int>(s.newWorkPrice), 0);
    s.startCredit = number(ini, "startCredit", static_cast<int>(s.startCredit), 0);
    s.downloadMinutes = number(ini, "downloadMinutes", s.downloadMinutes, 1);
    ini.endGroup();
    return s;
}

}  // namespace ru4::server
