#pragma once
// What a library server runs with: where its data lives, where it listens, which database it
// uses and the limits it keeps. Built-in defaults, then the settings file, then the command
// line; every command of ru4-library reads them the same way.
//
// The settings file (INI, UTF-8) is --config FILE, else "ru4-library.ini" in the data folder:
//
//   [server]
//   listen=127.0.0.1:8080          address and port of the HTTP service (port 0: any free one)
//   database=                      empty: SQLite "library.sqlite" in the data folder;
//                                  postgresql://user@host:port/dbname?sslmode=require
//   uploads=                       the FTP server's "<domain>/web/knihy" folder (default
//                                  "upload" in the data folder)
//   updates=                       files served at /programy/ (default "programy" in the data
//                                  folder)
//   proxies=                       addresses of load balancers whose X-Forwarded-For is trusted
//   [limits]
//   registrationsPerHour=30        new login codes per client address and hour (0: no limit)
//   loginsPerMinute=300            log-ins (and downloads) per client address and minute
//                                  (0: no limit)
//   additionsPerHour=60            writers, styles and works added per client address and hour
//                                  (0: no limit)
//   uploadBytes=16777216           largest uploaded work accepted
//   uploadHours=1                  how long an issued work identifier waits for its file
//   settleSeconds=2                an upload must be unchanged this long before it is taken
//   staleSeconds=120               an upload that is not a document is removed after this long
//   listedWorks=10000              most works (and writers, styles) one list reply carries
//   newWorkPrice=0                 price of a work until "works price" sets another
//   startCredit=0                  credit of a newly registered login code
//   downloadMinutes=60             a paid work can be fetched from the paying address this long

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace ru4::server {

struct ServerSettings {
    QString dataDir;
    QString configFile;  // the file the settings came from ("" when none was there)
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    QString database;  // empty: SQLite in the data folder
    QString uploadDir;
    QString updatesDir;
    QList<QHostAddress> proxies;

    int registrationsPerHour = 30;
    int loginsPerMinute = 300;
    int additionsPerHour = 60;
    qint64 uploadBytes = 16 << 20;
    int uploadHours = 1;
    int settleSeconds = 2;
    int staleSeconds = 120;
    int listedWorks = 10000;
    qint64 newWorkPrice = 0;
    qint64 startCredit = 0;
    int downloadMinutes = 60;

    QString worksDir() const;    // the works store: "works" in the data folder
    QString sqliteFile() const;  // "library.sqlite" in the data folder
    bool usesPostgres() const { return !database.isEmpty(); }
};

// The options every command takes; empty strings are "not given".
struct CommandLineOptions {
    QString dataDir, listen, database, configFile;
};

// The user's data folder for the server: $XDG_DATA_HOME/ru4-library.
QString defaultDataDir();

// "ADDR:PORT", "[v6]:PORT" or ":PORT"; throws ru4::Error for anything else.
void parseListen(const QString &text, QHostAddress &address, quint16 &port);

// Defaults, the settings file, then the options. Throws ru4::Error for a value that cannot
// be used (the message names the key, never a password).
ServerSettings loadSettings(const CommandLineOptions &options);

}  // namespace ru4::server
