/*
 * Parses the arguments into options and command words, loads the settings and runs one command.
 * serve builds the store, service, upload intake and HTTP front and runs the event loop until a
 * signal arrives; the other commands open the store, make one change or listing and print to
 * standard output. Errors raised as ru4 Error end as a message and exit code 1.
 */
#include "server/server_commands.h"

#include "server/http_front.h"
#include "server/library_archive.h"
#include "server/library_service.h"
#include "server/library_store.h"
#include "server/server_settings.h"
#include "server/upload_intake.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace ru4::server {

namespace {

void out(const QString &text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Each log line goes to standard error, led by the current UTC time in ISO form with milliseconds;
// this is also the log handed to UploadIntake and HttpFront.
void logLine(const QString &line) {
    const QString stamped = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + line + u'\n';
    std::fputs(stamped.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// What parse gathers: the four valued options, the remaining words in their order (the command
// first), and whether help was asked for.
struct Parsed {
    CommandLineOptions options;
    QStringList words;
    bool help = false;
};

Parsed parse(const QStringList &arguments) {
    Parsed p;
    const struct {
        const char *name;
        QString CommandLineOptions::*field;
    } valued[] = {{"--data", &CommandLineOptions::dataDir},
                  {"--listen", &CommandLineOptions::listen},
                  {"--database", &CommandLineOptions::database},
                  {"--config", &CommandLineOptions::configFile}};
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A signed number such as "-5" is a word rather than an option, so "credit CODE -5" works
        // without "--"; after "--" everything is a word.
        if (optionsEnded || !a.startsWith(u'-') || QRegularExpression(QStringLiteral("^[+-][0-9]+$")).match(a).hasMatch()) {
            p.words << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            p.help = true;
            continue;
        }
        bool known = false;
        for (const auto &v : valued) {
            const QString name = QString::fromLatin1(v.name);
            // Takes both "--data DIR" and "--data=DIR"; a later repeat of an option overwrites the
            // earlier value, and "--data=" leaves it empty, which counts as not given.
            if (a == name || a.startsWith(name + u'=')) {
                known = true;
                if (a == name) {
                    if (i + 1 >= arguments.size())
                        throw Error(QStringLiteral("The option %1 needs a value.").arg(name));
                    p.options.*(v.field) = arguments[++i];
                } else {
                    p.options.*(v.field) = a.mid(name.size() + 1);
                }
            }
        }
        if (!known)
            throw Error(QStringLiteral("Unknown option \"%1\" (see ru4-library --help).").arg(a));
    }
    return p;
}

// SIGTERM and SIGINT end the event loop through a pipe, so the database is closed properly.
int signalPipe[2] = {-1, -1};
// Writes one byte, a call POSIX permits inside a signal handler; the quit itself runs later in the
// event loop, when the notifier sees the byte.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// Folders first, then the store and its users, then listening; the intake starts only after a
// successful listen. The locals are destroyed in reverse order once exec returns.
int serve(const ServerSettings &settings) {
    for (const QString &dir : {settings.dataDir, settings.worksDir(), settings.uploadDir, settings.updatesDir})
        if (!QDir().mkpath(dir))
            throw Error(QStringLiteral("The folder \"%1\" cannot be made.").arg(dir));
    LibraryStore store(settings.database, settings.sqliteFile());
    LibraryService service(store, settings);
    UploadIntake intake(store, settings, logLine);
    HttpFront front(service, store, settings, logLine);
    // The port returned is the one actually bound, and it is what gets printed, so a configured
    // port 0 shows the free port chosen; 0 back means listening failed.
    const quint16 port = front.listenGuarded(settings.address, settings.port);
    if (port == 0)
        throw Error(QStringLiteral("Cannot listen on %1:%2.").arg(settings.address.toString()).arg(settings.port));
    intake.start();

    // If the socket pair cannot be made, no handlers are installed and SIGTERM and SIGINT keep
    // their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    const QString host = settings.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + settings.address.toString() + u']'
                             : settings.address.toString();
    out(QStringLiteral("ru4-library: listening on http://%1:%2 with %3\n").arg(host).arg(port).arg(store.description()));
    logLine(QStringLiteral("serving the library in %1, uploads from %2").arg(settings.dataDir, settings.uploadDir));
    const int code = QCoreApplication::exec();
    logLine(QStringLiteral("stopped"));
    return code;
}

// toLongLong fails on non-digits and on values beyond qint64, so both end in an Error naming what
// the number was for.
qint64 number(const QString &text, const char *what) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("%1 must be a whole number, not \"%2\".").arg(QString::fromLatin1(what), text));
    return n;
}

int credit(const ServerSettings &settings, const QStringList &words) {
    // Exactly CODE and a delta with an explicit sign: "credit AB12 +10" passes, "credit AB12 10"
    // does not.
    if (words.size() != 3 || !QRegularExpression(QStringLiteral("^[+-][0-9]+$")).match(words[2]).hasMatch())
        throw Error(QStringLiteral("Usage: ru4-library credit CODE +N|-N"));
    LibraryStore store(settings.database, settings.sqliteFile());
    const qint64 delta = number(words[2], "The change of credit");
    const std::optional<qint64> after = store.adjustCredit(words[1], delta);
    // An empty result is told apart by asking for the credit: none means an unknown code;
    // otherwise the change would go below 0, e.g. a credit of 3 with -5.
    if (!after) {
        if (!store.credit(words[1]))
            throw Error(QStringLiteral("No such login code."));
        throw Error(QStringLiteral("The credit would go below 0 (it is %1).").arg(*store.credit(words[1])));
    }
    out(QStringLiteral("%1\n").arg(*after));
    return 0;
}

int works(const ServerSettings &settings, const QStringList &words) {
    LibraryStore store(settings.database, settings.sqliteFile());
    if (words.size() == 1) {
        for (const StoredWork &w : store.allWorks())
            out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                    .arg(w.id)
                    .arg(w.price)
                    .arg(w.ready ? QStringLiteral("ready") : QStringLiteral("waiting"), w.name, w.writer, w.style));
        return 0;
    }
    if (words.size() == 4 && words[1] == QLatin1String("price")) {
        const qint64 price = number(words[3], "The price");
        if (price < 0)
            throw Error(QStringLiteral("The price cannot be below 0."));
        if (!store.setPrice(words[2], price))
            throw Error(QStringLiteral("No work \"%1\".").arg(words[2]));
        return 0;
    }
    if (words.size() == 3 && words[1] == QLatin1String("remove")) {
        // The id is checked for form before the row is removed, and the file is only deleted after
        // the row is gone.
        if (!LibraryStore::isWorkId(words[2]) || !store.removeWork(words[2]))
            throw Error(QStringLiteral("No work \"%1\".").arg(words[2]));
        // works/ID.ru4 is the name UploadIntake::take stores an accepted upload under; a missing
        // file is not an error here.
        QFile::remove(QDir(settings.worksDir()).filePath(words[2] + QStringLiteral(".ru4")));
        return 0;
    }
    throw Error(QStringLiteral("Usage: ru4-library works [price ID N | remove ID]"));
}

// Serves both export and import, telling them apart by the first word; exportLibrary or
// importLibrary does the work and reports counts of works, files and login codes.
int archive(const ServerSettings &settings, const QStringList &words) {
    if (words.size() != 2)
        throw Error(QStringLiteral("Usage: ru4-library %1 FILE").arg(words[0]));
    QDir().mkpath(settings.dataDir);
    LibraryStore store(settings.database, settings.sqliteFile());
    const bool writing = words[0] == QLatin1String("export");
    const ArchiveCounts counts = writing ? exportLibrary(store, settings.worksDir(), words[1])
                                         : importLibrary(store, settings.worksDir(), words[1]);
    out(QStringLiteral("%1 works (%2 files), %3 login codes %4 %5\n")
            .arg(counts.works)
            .arg(counts.files)
            .arg(counts.users)
            .arg(writing ? QStringLiteral("written to") : QStringLiteral("read from"), words[1]));
    return 0;
}

}  // namespace

QString helpText() {
    return QStringLiteral(
        "Usage: ru4-library COMMAND [OPTIONS]\n"
        "The library server of RU4: the online library's web service, its works and uploads.\n"
        "\n"
        "Commands:\n"
        "  serve                  run the web service (and take works uploaded by FTP)\n"
        "  credit CODE +N|-N      add to or take from the credit of a login code\n"
        "  works                  list the works: id, price, state, name, writer, style\n"
        "  works price ID N       set the price of a work\n"
        "  works remove ID        remove a work and its file\n"
        "  export FILE            write the whole library (rows and works) into one archive\n"
        "  import FILE            read an archive into an empty library\n"
        "\n"
        "Options (the same for every command):\n"
        "  --data DIR             data folder (default ~/.local/share/ru4-library)\n"
        "  --listen ADDR:PORT     where serve listens (default 127.0.0.1:8080)\n"
        "  --database URL         postgresql://user@host:port/dbname (default: SQLite\n"
        "                         library.sqlite in the data folder)\n"
        "  --config FILE          settings file (default ru4-library.ini in the data folder)\n"
        "  -h, --help             this text\n"
        "\n"
        "A password for PostgreSQL belongs in the settings file, PGPASSWORD or ~/.pgpass\n"
        "rather than on the command line. See ru4-library(1).\n");
}

int runCommandLine(const QStringList &arguments) {
    try {
        const Parsed p = parse(arguments);
        // No command words prints help and exits with 2; an explicit --help exits with 0, even
        // when a command is also given.
        if (p.help || p.words.isEmpty()) {
            out(helpText());
            return p.help ? 0 : 2;
        }
        const ServerSettings settings = loadSettings(p.options);
        const QString &command = p.words[0];
        // "serve" takes no further words; "serve x" falls through to the unknown-command error,
        // which quotes all the words.
        if (command == QLatin1String("serve") && p.words.size() == 1)
            return serve(settings);
        if (command == QLatin1String("credit"))
            return credit(settings, p.words);
        if (command == QLatin1String("works"))
            return works(settings, p.words);
        if (command == QLatin1String("export") || command == QLatin1String("import"))
            return archive(settings, p.words);
        throw Error(QStringLiteral("Unknown command \"%1\" (see ru4-library --help).").arg(p.words.join(u' ')));
    } catch (const Error &e) {
        // Only ru4 Error is caught: its message goes to standard error after the program name, and
        // the exit code is 1.
        std::fputs(("ru4-library: " + e.message() + u'\n').toUtf8().constData(), stderr);
        return 1;
    }
}

}  // namespace ru4::server
