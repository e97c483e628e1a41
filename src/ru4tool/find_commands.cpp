// The file finder of ru4tool: find. The same search as the finder window, printed as
// tab-separated rows (path, size, time, attributes).

#include "ru4tool/commands.h"
#include "finder/finder_time.h"
#include "finder/finder_walker.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace ru4tool {
namespace {

using namespace ru4::finder;

// Builds one tab-separated row per entry from the escaped folder and name bytes it last stored, so
// entryFound relies on folderBytes and entryNameBytes having been called for that entry's folder
// and name first.
class PrintingSink : public WalkSink {
public:
    // Paths are printed from the file system's bytes, escaped: a name with a line break cannot
    // split a row, one that is not UTF-8 keeps its bytes as \xNN.
    void folderEntered(const QString &) override {}
    // Returning true asks for the byte callbacks, so the path is printed from file system bytes
    // and the QString passed to folderEntered is ignored.
    bool wantsBytes() const override { return true; }
    void folderBytes(const std::string &folder) override {
        // The folder is escaped once and kept, so every entry printed in that folder reuses the
        // same text.
        folder_ = escapedName(QByteArray(folder.data(), qsizetype(folder.size())));
    }
    void entryNameBytes(const std::string &name) override {
        name_ = escapedName(QByteArray(name.data(), qsizetype(name.size())));
    }
    void entryFound(FoundEntry &&e) override {
        // Row layout: folder text, then name text with nothing added between them, a tab, the size
        // in decimal (1024 prints as 1024), a tab, the modified time's text, a tab, the attribute
        // letters, then a newline.
        line_.clear();
        line_ += folder_;
        line_ += name_;
        line_ += '\t';
        line_ += QByteArray::number(e.size);
        line_ += '\t';
        line_ += times_.text(e.modified);
        line_ += '\t';
        line_ += attributeLetters(e.attributes).toLatin1();
        line_ += '\n';
        // The row goes to stdout as raw bytes with fwrite, not through a text stream, so escaped
        // names reach the output exactly as built.
        std::fwrite(line_.constData(), 1, std::size_t(line_.size()), stdout);
        ++rows;
    }
    // The folder arrives as a QString and is escaped through its UTF-8 form, and errorNumber is
    // turned into text with strerror. Each skipped folder adds one to skipped, which makes find
    // exit with status 1.
    void folderSkipped(const QString &folder, int errorNumber) override {
        printError(QStringLiteral("cannot read folder %1: %2")
                       .arg(QString::fromUtf8(escapedName(folder.toUtf8())), QString::fromLocal8Bit(std::strerror(errorNumber))));
        ++skipped;
    }
    qint64 rows = 0;
    int skipped = 0;

private:
    // Escaped bytes of the folder being walked, set by folderBytes.
    QByteArray folder_;
    // Escaped bytes of the current entry's name, set by entryNameBytes.
    QByteArray name_;
    // Row buffer, cleared and refilled for each entry.
    QByteArray line_;
    // Turns each entry's modified time into the text of the time column.
    TimeTexts times_;
};

// "r+", "h-", "a~" (letters r a h s d n v; + required, - rejected, ~ does not matter), joined by
// commas or given one by one.
bool parseAttributes(const QStringList &values, AttributeFilter &filter) {
    // Each --attr given adds its own list, and each list is split at commas with empty pieces
    // dropped, so "r+,,h-" yields two parts.
    for (const QString &value : values)
        for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
            // Spaces around a part are trimmed, so "r+, h-" is accepted. After that the part must
            // be exactly a letter and a sign: "rh+" and "r" both fail.
            const QString p = part.trimmed();
            if (p.size() != 2)
                return false;
            Attribute a;
            // The letter is matched without regard to case (R+ equals r+), but the sign must be
            // one of + - ~.
            switch (p[0].toLower().unicode()) {
            case 'r': a = ReadOnly; break;
            case 'a': a = Archive; break;
            case 'h': a = Hidden; break;
            case 's': a = System; break;
            case 'd': a = Directory; break;
            case 'n': a = Normal; break;
            case 'v': a = VolumeID; break;
            // The first bad part stops parsing. Parts before it have already been set on the
            // filter, but the caller then exits with status 2.
            default: return false;
            }
            switch (p[1].unicode()) {
            case '+': filter.set(a, AttributeFilter::Interest::Required); break;
            case '-': filter.set(a, AttributeFilter::Interest::Rejected); break;
            case '~': filter.set(a, AttributeFilter::Interest::Ignore); break;
            default: return false;
            }
        }
    return true;
}

// Parses the options into SearchOptions, walks the roots while PrintingSink prints each match, and
// returns 0, 1 when any folder was skipped, or 2 on a usage error.
int find(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption mask(QStringLiteral("mask"), QStringLiteral("Name masks separated by ';' (default: every name)."),
                                  QStringLiteral("masks"));
    const QCommandLineOption noSubdirs(QStringLiteral("no-subdirs"), QStringLiteral("Search only the root folders themselves."));
    const QCommandLineOption hiddenDirs(QStringLiteral("hidden-dirs"), QStringLiteral("Also enter hidden sub-folders."));
    const QCommandLineOption caseSensitive(QStringLiteral("case-sensitive"), QStringLiteral("Masks match letter case."));
    const QCommandLineOption attr(QStringLiteral("attr"),
                                  QStringLiteral("Attribute filter: r a h s d n v (read-only, archive, hidden, system, "
                                                 "directory, normal, volume label), each followed by + (required), "
                                                 "- (rejected) or ~ (does not matter); e.g. r+,h~. As in the finder "
                                                 "window, hidden, system and directory entries are left out unless "
                                                 "asked for."),
                                  QStringLiteral("list"));
    const QCommandLineOption minSize(QStringLiteral("min"), QStringLiteral("Smallest size in bytes (decimal, or hexadecimal after $)."),
                                     QStringLiteral("N"));
    const QCommandLineOption maxSize(QStringLiteral("max"), QStringLiteral("Largest size in bytes (decimal, or hexadecimal after $)."),
                                     QStringLiteral("N"));
    const QCommandLineOption after(QStringLiteral("after"), QStringLiteral("Changed on or after this day (YYYY-MM-DD)."),
                                   QStringLiteral("date"));
    const QCommandLineOption before(QStringLiteral("before"), QStringLiteral("Changed on or before this day (YYYY-MM-DD)."),
                                    QStringLiteral("date"));
    parser.addOptions({mask, noSubdirs, hiddenDirs, caseSensitive, attr, minSize, maxSize, after, before});
    parser.addPositionalArgument(QStringLiteral("ROOT"), QStringLiteral("Folders to search, separated by ';'."),
                                 QStringLiteral("ROOT[;ROOT...]"));
    // parseCommandLine returns -1 to go on, or the exit status to return (0 after help, 2 on a
    // parse error). Exactly one positional argument is required.
    if (const int done = parseCommandLine(parser, QStringLiteral("find"),
                                          QStringLiteral("Prints path, size, time and attributes of every entry "
                                                         "found, tab-separated. Exit code 1 when a folder could "
                                                         "not be read. ") +
                                              QLatin1String(kEscapedNamesNote),
                                          args, 1, 1);
        done >= 0)
        return done;

    SearchOptions options;
    // All roots come in that one argument separated by ';'. They are normalised, then split into
    // the list.
    options.roots = splitList(normaliseRootList(parser.positionalArguments().first()));
    options.masks = splitList(parser.value(mask));
    options.includeSubDirectories = !parser.isSet(noSubdirs);
    options.includeHiddenSubDirs = parser.isSet(hiddenDirs);
    options.caseSensitive = parser.isSet(caseSensitive);
    // The finder window's starting filter.
    options.attributes.set(Hidden, AttributeFilter::Interest::Rejected);
    options.attributes.set(System, AttributeFilter::Interest::Rejected);
    options.attributes.set(VolumeID, AttributeFilter::Interest::Rejected);
    options.attributes.set(Directory, AttributeFilter::Interest::Rejected);
    if (!parseAttributes(parser.values(attr), options.attributes)) {
        printError(QStringLiteral("bad attribute filter: %1").arg(parser.values(attr).join(u',')));
        return 2;
    }
    // Loops over option and target pairs so --min and --max share one parsing path. An option that
    // is not given leaves its target untouched.
    for (const auto &[option, target] : {std::pair{&minSize, &options.minSize}, std::pair{&maxSize, &options.maxSize}}) {
        if (!parser.isSet(*option))
            continue;
        *target = parseSizeText(parser.value(*option));
        // A parse result that tests false is reported as not a valid integer and ends the command
        // with status 2.
        if (!*target) {
            printError(QStringLiteral("'%1' is not a valid integer value").arg(parser.value(*option)));
            return 2;
        }
    }
    for (const auto &[option, target] :
         {std::pair{&after, &options.changedAfter}, std::pair{&before, &options.changedBefore}}) {
        if (!parser.isSet(*option))
            continue;
        // Only ISO dates (YYYY-MM-DD) are accepted. Anything QDate cannot read gives status 2.
        const QDate date = QDate::fromString(parser.value(*option), Qt::ISODate);
        if (!date.isValid()) {
            printError(QStringLiteral("'%1' is not a valid date").arg(parser.value(*option)));
            return 2;
        }
        *target = date;
    }

    PrintingSink sink;
    // Nothing sets stop, so the walk always runs to its end.
    const std::atomic<bool> stop{false};
    walk(options, sink, stop);
    // Flushes the rows written with fwrite before the exit status is returned.
    std::fflush(stdout);
    return sink.skipped > 0 ? 1 : 0;
}

// Registering happens when this static object is built: command name, usage text, summary and
// handler.
const RegisterCommand findCommand({QStringLiteral("find"), QStringLiteral("[options] ROOT[;ROOT...]"),
                                   QStringLiteral("Search folders for files as the file finder does."), find});

}  // namespace
}  // namespace ru4tool
