// Recovery copies from the command line: recover --list and recover --extract DIR, for users
// who have no display to start the program on.

#include "ru4tool/commands.h"

#include "documents/app_paths.h"
#include "platform/error/error.h"
#include "recovery/recovery_file.h"
#include "recovery/recovery_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace ru4tool {
namespace {

using namespace ru4::recovery;

// A file name for an extracted document that names nothing outside the target folder.
QString extractName(const Header &h) {
    // An untitled copy has no usable name, so it falls through to "document". A titled copy keeps
    // its base name, with any slashes and leading dots removed so the result stays a plain,
    // visible file in the target folder.
    QString base = h.untitled ? QString() : QFileInfo(h.name).completeBaseName();
    base.remove(u'/');
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("document");
    QString suffix = QStringLiteral("ru4");
    // Only plain copies keep their own suffix, with "txt" when they have none; every other kind is
    // written with the ru4 suffix.
    if (h.kind == Kind::Plain) {
        suffix = QFileInfo(h.name).suffix();
        suffix.remove(u'/');
        if (suffix.isEmpty())
            suffix = QStringLiteral("txt");
    }
    return base + u'.' + suffix;
}

// name, or "name (2).ext", "name (3).ext" ... when taken.
QString freePath(const QString &folder, const QString &name) {
    const QFileInfo info(name);
    QString path = folder + u'/' + name;
    // A symbolic link counts as taken even when it points nowhere, because exists() follows links
    // and reports a dangling one as absent. For example, with notes.txt and "notes (2).txt" both
    // present, the result is "notes (3).txt".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder + u'/' + QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
    return path;
}

// Exactly one of --list and --extract is accepted, or the command returns 2. Unreadable files in
// the recovery folder are reported first in both modes, and each one makes the exit code 1.
// Extracting skips copies that a running program still owns.
int recover(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the recovery copies."));
    const QCommandLineOption extract(QStringLiteral("extract"),
                                     QStringLiteral("Write the documents of the copies no running program owns into DIR."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The recovery folder (default: the program's own)."),
                                    QStringLiteral("FOLDER"));
    parser.addOptions({list, extract, folder});
    if (const int done = parseCommandLine(parser, QStringLiteral("recover"),
                                          QStringLiteral("Lists or extracts the recovery copies of unsaved documents."),
                                          args, 0, 0);
        done >= 0)
        return done;
    // The two options being equally set means both or neither was given.
    if (parser.isSet(list) == parser.isSet(extract)) {
        printError(QStringLiteral("give one of --list and --extract DIR (ru4tool help recover)"));
        return 2;
    }
    const QString recoveryDir = parser.isSet(folder)
                                    ? parser.value(folder)
                                    : recoveryFolder(ru4::AppPaths::beside(QCoreApplication::applicationFilePath()));
    QStringList unreadable;
    // listAll fills unreadable with the paths it could not read, and returns only the copies it
    // could.
    const std::vector<ListedCopy> copies = listAll(recoveryDir, &unreadable);
    for (const QString &path : unreadable)
        printError(QStringLiteral("%1 is not a readable recovery copy").arg(path));
    if (parser.isSet(list)) {
        // written, size, kind, state, name
        for (const ListedCopy &c : copies) {
            const Header &h = c.copy.header;
            printLine(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                          .arg(h.written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                          .arg(h.size)
                          .arg(h.kind == Kind::Rich ? QStringLiteral("rich") : QStringLiteral("plain"),
                               c.owned ? QStringLiteral("running") : QStringLiteral("unsaved"),
                               h.untitled ? QStringLiteral("(%1)").arg(h.name) : h.name));
        }
        return unreadable.isEmpty() ? 0 : 1;
    }
    const QString target = parser.value(extract);
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    if (!QDir().mkpath(target)) {
        printError(QStringLiteral("cannot create the folder %1").arg(target));
        return 1;
    }
    // Counting starts at the number of unreadable files, so they also turn the final exit code
    // into 1.
    int failed = unreadable.size();
    for (const ListedCopy &c : copies) {
        if (c.owned)
            continue;  // a running program keeps writing it
        try {
            const Copy copy = readCopy(c.copy.path);
            const QString path = freePath(target, extractName(copy.header));
            // A rich copy's document is a compressed document as it stands; a plain one is
            // its text in its encoding.
            const QByteArray bytes = copy.header.kind == Kind::Rich ? copy.compressed : documentBytes(copy);
            if (copy.header.kind == Kind::Rich)
                documentBytes(copy);  // refuses a copy that does not unpack
            QFile out(path);
            // NewOnly refuses a file that appeared after freePath chose the name, so nothing is
            // ever overwritten. A short write or failed flush throws, so the copy is counted as
            // failed.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
                throw ru4::Error(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
            printLine(QStringLiteral("%1\t%2").arg(path, copy.header.name));
        } catch (const ru4::Error &e) {
            printError(e.message());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

RegisterCommand recoverCommand({QStringLiteral("recover"), QStringLiteral("--list | --extract DIR [--folder FOLDER]"),
                                QStringLiteral("list or extract recovery copies of unsaved documents"), recover});

}  // namespace
}  // namespace ru4tool
