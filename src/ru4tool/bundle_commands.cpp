// Tab bundle commands of ru4tool: pack, unpack, info.

#include "ru4tool/commands.h"
#include "archive/archive_names.h"
#include "archive/backup_file.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

using ru4::TBackupFile;

namespace ru4tool {
namespace {

// Installs an OnError callback that prints each error's text and stores its code in reported,
// which the callback holds by reference, so reported must stay alive while backup can raise
// errors. A later error overwrites an earlier code. Each command then checks reported != 0 to tell
// whether a message was already printed.
void reportErrors(TBackupFile &backup, int &reported) {
    backup.OnError = [&reported](TBackupFile &, int code, const QString &text) {
        reported = code;
        printError(text);
    };
}

// Volumes are files beside the archive: there is no disk to insert, only a file that is
// there or missing.
void volumesBesideArchive(TBackupFile &backup, const QString &archive) {
    // The archive path is captured by copy. When the volume file for disk is missing, go is set to
    // false to stop the reader. When the file exists, go is left as the caller passed it and
    // nothing is printed.
    backup.OnNeedDisk = [archive](TBackupFile &, quint16 disk, bool &go) {
        const QString path = ru4::archive::volumePath(archive, disk);
        if (!QFileInfo::exists(path)) {
            printError(QStringLiteral("missing volume %1").arg(path));
            go = false;
        }
    };
}

// Sets up a TBackupFile from the options and checks each one before any file is touched, then
// writes the bundle. Exits 2 on a bad option, 1 when writing fails, and 0 after printing the
// totals.
int pack(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption level({QStringLiteral("l"), QStringLiteral("level")},
                                   QStringLiteral("Compression: fastest, none, default or max (default max)."),
                                   QStringLiteral("level"), QStringLiteral("max"));
    const QCommandLineOption maxSize({QStringLiteral("m"), QStringLiteral("max-size")},
                                     QStringLiteral("Largest volume in bytes; 0 writes one file (default 0)."),
                                     QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption incremental({QStringLiteral("i"), QStringLiteral("incremental")},
                                         QStringLiteral("Store only files changed since their last backup, and mark them stored."));
    const QCommandLineOption title({QStringLiteral("t"), QStringLiteral("title")},
                                   QStringLiteral("Title stored in the bundle."), QStringLiteral("text"));
    const QCommandLineOption noList(QStringLiteral("no-file-list"), QStringLiteral("Do not store the file list."));
    parser.addOptions({level, maxSize, incremental, title, noList});
    parser.addPositionalArgument(QStringLiteral("OUT.qvz"), QStringLiteral("The bundle to write."));
    parser.addPositionalArgument(QStringLiteral("SPEC"),
                                 QStringLiteral("Files: a path, wildcards * and ? in the last part, "
                                                "followed by /s to include sub-folders."),
                                 QStringLiteral("SPEC... [/s]"));
    // Needs at least two positional arguments, OUT.qvz and one SPEC, with no upper limit. A
    // non-negative result (help shown or a usage error) ends the command with that code.
    if (const int done = parseCommandLine(parser, QStringLiteral("pack"), QString(), args, 2, -1); done >= 0)
        return done;

    TBackupFile backup;
    const QString levelName = parser.value(level).toLower();
    static const QStringList levels = {QStringLiteral("fastest"), QStringLiteral("none"), QStringLiteral("default"),
                                       QStringLiteral("max")};
    if (!levels.contains(levelName)) {
        printError(QStringLiteral("unknown level: %1").arg(levelName));
        return 2;
    }
    // The enum value is the name's position in levels: fastest gives 0, none 1, default 2 and max
    // 3. The list's order has to follow TCompressionLevel.
    backup.setCompressionLevel(ru4::TCompressionLevel(levels.indexOf(levelName)));
    bool ok = false;
    const qlonglong limit = parser.value(maxSize).toLongLong(&ok);
    // Accepted sizes are 0 (one file) or 16485 up to the largest int32. Exactly 16484, negative
    // values, text that is not a number and values above int32 are usage errors, and they are
    // caught before the narrowing cast below.
    if (!ok || limit < 0 || limit > std::numeric_limits<std::int32_t>::max() || (limit != 0 && limit <= 16484)) {
        printError(QStringLiteral("max-size must be 0 or a number of bytes above 16484"));
        return 2;
    }
    backup.setMaxSize(std::int32_t(limit));
    if (parser.isSet(incremental))
        backup.setBackupMode(ru4::TBackupMode::bmIncremental);
    backup.setBackupTitle(parser.value(title));
    backup.setSaveFileID(!parser.isSet(noList));

    // The first positional argument is the archive; takeFirst leaves only the file specs in
    // positional.
    QStringList positional = parser.positionalArguments();
    const QString archive = positional.takeFirst();
    QStringList specs;
    for (const QString &p : positional) {
        if ((p == QLatin1String("/s") || p == QLatin1String("/S")) && !specs.isEmpty())
            specs.last() += QStringLiteral(" /s");  // "/s" as its own word belongs to the file pattern before it
        else
            specs.append(p);
    }
    int reported = 0;
    reportErrors(backup, reported);  // with no OnNeedDisk the writer goes straight on to the next volume
    if (!backup.BackupFiles(specs, archive)) {
        // The generic message is printed only when OnError printed nothing, so a failure is not
        // reported twice.
        if (reported == 0)
            printError(QStringLiteral("the bundle was not written completely"));
        return 1;
    }
    // Prints one summary line from the writer's totals, for example out.qvz: 12 files, 40960
    // bytes, saved 35 %.
    printLine(QStringLiteral("%1: %2 files, %3 bytes, saved %4 %")
                  .arg(archive)
                  .arg(backup.FileCount())
                  .arg(backup.TotalSize())
                  .arg(backup.SavedPercent()));
    return 0;
}

// Restores a bundle into DIR. As with the level in pack, the mode name becomes the enum value by
// its position in modes, so all is 0 and existing-newer is 4.
int unpack(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption mode({QStringLiteral("m"), QStringLiteral("mode")},
                                  QStringLiteral("Which entries to write: all, no-overwrite, newer, existing or "
                                                 "existing-newer (default all)."),
                                  QStringLiteral("mode"), QStringLiteral("all"));
    const QCommandLineOption fullPath({QStringLiteral("f"), QStringLiteral("full-path")},
                                      QStringLiteral("Keep each file's stored folders below DIR."));
    parser.addOptions({mode, fullPath});
    parser.addPositionalArgument(QStringLiteral("IN.qvz"), QStringLiteral("The bundle to read."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Target folder (default: the current folder)."),
                                 QStringLiteral("[DIR]"));
    if (const int done = parseCommandLine(parser, QStringLiteral("unpack"), QString(), args, 1, 2); done >= 0)
        return done;

    static const QStringList modes = {QStringLiteral("all"), QStringLiteral("no-overwrite"), QStringLiteral("newer"),
                                      QStringLiteral("existing"), QStringLiteral("existing-newer")};
    const QString modeName = parser.value(mode).toLower();
    if (!modes.contains(modeName)) {
        printError(QStringLiteral("unknown mode: %1").arg(modeName));
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    const QString archive = positional[0];
    const QString folder = positional.size() > 1 ? positional[1] : QDir::currentPath();
    // A missing path, or a path that is a folder, is rejected here with exit 1 before any reader
    // is set up.
    if (!QFileInfo(archive).isFile()) {
        printError(QStringLiteral("no such bundle: %1").arg(archive));
        return 1;
    }
    TBackupFile backup;
    backup.setRestoreMode(ru4::TRestoreMode(modes.indexOf(modeName)));
    backup.setRestoreFullPath(parser.isSet(fullPath));
    int reported = 0;
    reportErrors(backup, reported);
    // Unlike pack, unpack asks OnNeedDisk before each further volume, and that callback checks
    // that the volume file exists beside the archive.
    volumesBesideArchive(backup, archive);
    // A TBackupException from the reader is caught and its text printed. A false return without an
    // exception means the restore stopped: either OnError already said why, or it is reported as
    // cancelled.
    try {
        if (!backup.RestoreFiles(archive, folder)) {
            if (reported == 0)
                printError(QStringLiteral("unpacking was cancelled"));
            return 1;
        }
    } catch (const ru4::TBackupException &e) {
        printError(QString::fromStdString(e.what()));
        return 1;
    }
    printLine(QStringLiteral("%1: %2 files written to %3").arg(archive).arg(backup.FilesDone()).arg(folder));
    return 0;
}

// Prints a bundle's title, total size, file count and then each line of its stored file list.
int info(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN.qvz"), QStringLiteral("The bundle to describe."));
    if (const int done = parseCommandLine(parser, QStringLiteral("info"), QString(), args, 1, 1); done >= 0)
        return done;
    const QString archive = parser.positionalArguments().first();
    if (!QFileInfo(archive).isFile()) {
        printError(QStringLiteral("no such bundle: %1").arg(archive));
        return 1;
    }
    TBackupFile backup;
    int reported = 0;
    reportErrors(backup, reported);
    QStringList list;
    QString title;
    // The call's own result is not checked. Success is judged only by whether OnError fired, and
    // in that case nothing but the error is printed and the exit code is 1.
    backup.ReadArchiveInfo(archive, &list, title);
    if (reported != 0)
        return 1;
    printLine(QStringLiteral("Title: %1").arg(title));
    printLine(QStringLiteral("Total size: %1").arg(backup.TotalSize()));
    printLine(QStringLiteral("Files: %1").arg(backup.FileCount()));
    for (const QString &line : list)
        printLine(line);
    return 0;
}

// Each static object registers its command when the program starts. gui is left false, so none of
// these three commands is run in the GUI application.
const RegisterCommand packCommand({QStringLiteral("pack"), QStringLiteral("[options] OUT.qvz SPEC... [/s]"),
                                   QStringLiteral("Write files into a tab bundle (.qvz)."), pack});
const RegisterCommand unpackCommand({QStringLiteral("unpack"), QStringLiteral("[options] IN.qvz [DIR]"),
                                     QStringLiteral("Restore the files of a tab bundle."), unpack});
const RegisterCommand infoCommand({QStringLiteral("info"), QStringLiteral("IN.qvz"),
                                   QStringLiteral("Show a tab bundle's title, totals and file list."), info});

}  // namespace
}  // namespace ru4tool
