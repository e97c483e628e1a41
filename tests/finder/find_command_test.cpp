/*
 * Runs `ru4tool find` as a child process in a temporary folder and checks what it prints and how
 * it exits. The checks cover row format, mask, subfolder, case and size filters, attribute
 * filters, rejected arguments, link loops, unreadable folders and the escaping of names. `find`
 * adds the subcommand, and `paths` reduces each printed row to its path relative to the folder, so
 * most checks compare plain lists of names in print order.
 */
#include "finder_tree.h"
#include "support/run_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ru4::test::makeFile;
using ru4::test::makeFolder;
using ru4::test::runTool;
using ru4::test::TempFolder;
using ru4::test::ToolRun;

namespace {

// Arguments go to the program as a list, not through a shell, so text such as "$2" arrives
// literally.
ToolRun find(const QStringList &args, const QString &folder) {
    return runTool(QStringLiteral(RU4TOOL_PATH), QStringList{QStringLiteral("find")} + args, folder);
}

// The first column of every printed row, relative to the folder.
QStringList paths(const ToolRun &run, const TempFolder &dir) {
    QStringList out;
    // Every row is expected to start with the full folder path. Cutting its length plus one for
    // the slash leaves, for example, "sub/d.TXT". A row without a tab yields the whole line.
    for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
        out << line.section(u'\t', 0, 0).mid(dir.path().size() + 1);
    return out;
}

TEST(FindCommand, PrintsPathSizeTimeAndAttributesTabSeparated) {
    TempFolder dir;
    const QDateTime when(QDate(2022, 1, 2), QTime(3, 4, 5));
    makeFile(dir, QStringLiteral("a.txt"), 42, when);
    makeFile(dir, QStringLiteral("b.rtf"));
    makeFile(dir, QStringLiteral("c.doc"));
    makeFile(dir, QStringLiteral("sub/d.TXT"));

    // Masks are separated by semicolons. sub/d.TXT is listed, so by default the search enters
    // subfolders and ignores case. c.doc matches neither mask.
    const ToolRun all = find({QStringLiteral("--mask"), QStringLiteral("*.txt;*.rtf"), dir.path()}, dir.path());
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(paths(all, dir), QStringList({"a.txt", "b.rtf", "sub/d.TXT"}));
    // The row for a.txt carries its 42 bytes and the time it was given. That time was set from a
    // local QDateTime, so the printed local time comes back the same.
    EXPECT_EQ(all.out.split(u'\n').first(),
              dir.path() + QStringLiteral("/a.txt\t42\t2022-01-02 03:04:05\t-a--"));

    // The root ends in "/./sub/..", yet paths() still strips the plain folder prefix, so the
    // printed root is normalised. b.rtf, at 1 byte, falls below --min, while a.txt, at 42 bytes,
    // stays. sub/d.TXT is left out by --no-subdirs.
    const ToolRun flat = find({QStringLiteral("--mask"), QStringLiteral("*.txt;*.rtf"), QStringLiteral("--no-subdirs"),
                               QStringLiteral("--case-sensitive"), QStringLiteral("--min"), QStringLiteral("$2"),
                               dir.path() + QStringLiteral("/./sub/..")},
                              dir.path());
    EXPECT_EQ(flat.code, 0);
    EXPECT_EQ(paths(flat, dir), QStringList({"a.txt"}));
}

TEST(FindCommand, AttributeFilterAndBadArguments) {
    TempFolder dir;
    const QString ro = makeFile(dir, QStringLiteral("ro.txt"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    makeFile(dir, QStringLiteral("rw.txt"));
    makeFolder(dir, QStringLiteral("folder.txt"));
    // "r+" asks for read-only entries, so only ro.txt (mode 0444) is listed.
    EXPECT_EQ(paths(find({QStringLiteral("--attr"), QStringLiteral("r+"), dir.path()}, dir.path()), dir),
              QStringList({"ro.txt"}));
    // Filters are joined by commas. This one takes writable entries whether or not they are
    // folders, so ro.txt drops out and folder.txt is listed ahead of rw.txt.
    EXPECT_EQ(paths(find({QStringLiteral("--attr"), QStringLiteral("r-,d~"), dir.path()}, dir.path()), dir),
              QStringList({"folder.txt", "rw.txt"}));

    const struct {
        QStringList args;
        const char *error;
    } bad[] = {
        {{QStringLiteral("--min"), QStringLiteral("12x")}, "'12x' is not a valid integer value"},
        {{QStringLiteral("--after"), QStringLiteral("yesterday")}, "'yesterday' is not a valid date"},
        {{QStringLiteral("--attr"), QStringLiteral("q+")}, "bad attribute filter"},
    };
    for (const auto &b : bad) {
        const ToolRun run = find(b.args + QStringList{dir.path()}, dir.path());
        // Each malformed value is a usage error: exit code 2, a message naming the value, and no
        // rows.
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(b.error))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(FindCommand, ALinkLoopEnds) {
    TempFolder dir;
    makeFile(dir, QStringLiteral("a/b/x.txt"));
    // The link points two levels up, back at the root. The walk lists the link itself but does not
    // enter it again, so it ends with four rows.
    ASSERT_EQ(::symlink("../..", QFile::encodeName(dir.file(QStringLiteral("a/b/loop"))).constData()), 0);
    const ToolRun run = find({QStringLiteral("--attr"), QStringLiteral("d~"), dir.path()}, dir.path());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(paths(run, dir), QStringList({"a", "a/b", "a/b/loop", "a/b/x.txt"}));
}

TEST(FindCommand, AnUnreadableFolderIsSkippedAndCounted) {
    TempFolder dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    makeFile(dir, QStringLiteral("open/a.txt"));
    makeFile(dir, QStringLiteral("closed/b.txt"));
    makeFile(dir, QStringLiteral("z.txt"));
    // Files and folders alike are given 0755. Then "closed" alone loses every permission.
    for (const char *name : {"open", "open/a.txt", "closed", "closed/b.txt", "z.txt"})
        ::chmod(QFile::encodeName(dir.file(QString::fromLatin1(name))).constData(), 0755);
    ::chmod(QFile::encodeName(dir.file(QStringLiteral("closed"))).constData(), 0);

    // Permissions do not stop the superuser: the search then runs as nobody.
    QString program = QStringLiteral(RU4TOOL_PATH);
    QStringList args = {QStringLiteral("find"), dir.path()};
    // Root can read any folder, so the search is started through setpriv as uid and gid 65534 with
    // no extra groups.
    if (::geteuid() == 0) {
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), program} +
               args;
        program = QStringLiteral("setpriv");
    }
    const ToolRun run = runTool(program, args, dir.path());
    ::chmod(QFile::encodeName(dir.file(QStringLiteral("closed"))).constData(), 0755);
    // If setpriv could not start the search at all, the test is skipped instead of failing.
    if (::geteuid() == 0 && run.code != 1 && run.out.isEmpty())
        GTEST_SKIP() << "cannot run as another user here: " << run.err.toStdString();
    // A skipped folder turns the exit code into 1. The files still found are printed, z.txt ahead
    // of open/a.txt, and the skipped path appears on standard error with a trailing slash.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(paths(run, dir), QStringList({"z.txt", "open/a.txt"}));
    EXPECT_TRUE(run.err.contains(dir.file(QStringLiteral("closed/")))) << run.err.toStdString();
}

}  // namespace

namespace {
// Creates an empty file whose name is the given bytes.
void makeRawFile(const TempFolder &dir, const QByteArray &name) {
    // The name is appended as raw bytes, so names that are not valid UTF-8 reach the file system
    // unchanged. O_EXCL makes a repeated name fail the assertion.
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}
}  // namespace

// Names are printed escaped, as ls prints them: a line break cannot split a row, an escape
// sequence cannot reach the terminal, and bytes that are not UTF-8 keep their values.
TEST(FindCommand, PrintsNamesEscaped) {
    TempFolder dir;
    const struct {
        QByteArray name;
        const char *shown;
    } cases[] = {
        {"a\nfake\t0\t2020-01-01 00:00:00\t----", "a\\nfake\\t0\\t2020-01-01 00:00:00\\t----"},
        {"b\x1b]0;owned\x07", "b\\x1b]0;owned\\x07"},
        {"c\xff\xfe.txt", "c\\xff\\xfe.txt"},
        {"d back\\slash\r", "d back\\\\slash\\r"},
        {"e \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88", "e \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88"},
        {"f \xc2\x9b" "2J \xe2\x80\xae" "cod.exe", "f \\xc2\\x9b2J \\xe2\\x80\\xaecod.exe"},
    };
    // The names begin with a to f, so the expected rows below follow the order of this table.
    for (const auto &c : cases)
        makeRawFile(dir, c.name);
    const ToolRun run = find({dir.path()}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList rows = run.out.split(u'\n', Qt::SkipEmptyParts);
    // A row per file shows that a line break inside a name did not split its row.
    ASSERT_EQ(rows.size(), std::size(cases)) << run.out.toStdString();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Exactly three tabs mean the tabs inside a name were escaped and did not add columns.
        EXPECT_EQ(rows[i].count(u'\t'), 3) << rows[i].toStdString();
        EXPECT_EQ(rows[i].section(u'\t', 0, 0), dir.path() + u'/' + QString::fromUtf8(cases[i].shown));
    }
    // Invalid bytes are shown as escapes, never as the replacement character.
    EXPECT_FALSE(run.out.contains(QChar(0xfffd)));
    const ToolRun help = runTool(QStringLiteral(RU4TOOL_PATH), {QStringLiteral("help"), QStringLiteral("find")}, dir.path());
    EXPECT_TRUE(help.out.contains(QLatin1String("as ls prints them"))) << help.out.toStdString();
}
