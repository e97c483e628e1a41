/*
 * Tests the finder's walk over real temporary folder trees, along with its helpers: mask matching,
 * path and root-list normalisation, size text parsing, attribute letters and filters, size and
 * date limits, links, the order of reports when folders are read on several threads, and stopping.
 * Each walk test builds a tree in a TempFolder and fills SearchOptions. It then runs walk, mostly
 * through walkWith, which pairs a RecordingSink with a stop flag that is never set and keeps
 * walk's return value. relative cuts the temp folder prefix so that expectations read as short
 * paths. The stop tests pass their own sink, which sets the shared atomic flag from inside
 * entryFound.
 */
#include "finder_tree.h"

#include "platform/files/archive_attribute.h"
#include "finder/finder_walker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace ru4::finder;
using ru4::test::makeFile;
using ru4::test::makeFolder;
using ru4::test::RecordingSink;
using ru4::test::TempFolder;
using ru4::test::windowFilter;

namespace {

// What one walk produced: everything the sink recorded, plus walk's return value, which the stop
// tests expect to be false and the others true.
struct Walked {
    RecordingSink sink;
    bool complete = false;
};

// The stop flag stays false for the whole walk, so any false result here comes from the walk
// itself. Options are taken by value so callers can pass a filled local without sharing it.
Walked walkWith(SearchOptions options) {
    Walked w;
    const std::atomic<bool> stop{false};
    w.complete = walk(options, w.sink, stop);
    return w;
}

// Drops the folder path and the slash after it from each path, e.g. "<dir>/sub/d.txt" becomes
// "sub/d.txt". Each path is assumed to start with the folder path.
QStringList relative(const TempFolder &dir, const QStringList &paths) {
    QStringList out;
    for (const QString &p : paths)
        out << p.mid(dir.path().size() + 1);
    return out;
}

// ---- Masks ------------------------------------------------------------------------------------

struct MaskCase {
    // Semicolon-separated mask text as a user would type it; splitList turns it into the list
    // given to MaskList.
    const char *masks;
    const char *name;
    bool caseSensitive;
    // Expected result, checked against both the byte overload and the QString overload of matches.
    bool matches;
};

class MaskTable : public ::testing::TestWithParam<MaskCase> {};

// Both overloads must agree: the byte form gets the UTF-8 name with an explicit length, the
// QString form the decoded name.
TEST_P(MaskTable, MatchesAsFileMasksDo) {
    const MaskCase &c = GetParam();
    const MaskList list(splitList(QString::fromUtf8(c.masks)), c.caseSensitive);
    const QByteArray name(c.name);
    EXPECT_EQ(list.matches(name.constData(), std::size_t(name.size())), c.matches) << c.masks << " / " << c.name;
    EXPECT_EQ(list.matches(QString::fromUtf8(c.name)), c.matches) << c.masks << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskTable,
    ::testing::Values(MaskCase{"*.txt;*.rtf", "a.txt", false, true}, MaskCase{"*.txt;*.rtf", "b.RTF", false, true},
                      MaskCase{"*.txt;*.rtf", "b.RTF", true, false}, MaskCase{"*.txt;*.rtf", "c.txt.bak", false, false},
                      MaskCase{"*.txt", ".txt", false, true}, MaskCase{"*.*", "noextension", false, true},
                      MaskCase{"a?c", "abc", false, true}, MaskCase{"a?c", "abbc", false, false},
                      MaskCase{"*a*b*c", "xxaxbxbxc", false, true}, MaskCase{"*a*b*c", "xxaxbxbx", false, false},
                      MaskCase{"", "anything", false, true}, MaskCase{";;", "anything", false, true},
                      MaskCase{"*.TXT", "žluťoučký.txt", false, true}, MaskCase{"Ž*", "žena", false, true},
                      MaskCase{"Ž*", "žena", true, false}, MaskCase{"?.txt", "ž.txt", false, true},
                      MaskCase{"??.txt", "ž.txt", false, false}, MaskCase{"ž*", "zena", false, false}));

// ---- Paths and sizes ----------------------------------------------------------------------

TEST(FinderPaths, RootsAreNormalisedWithoutLookingAtTheDisk) {
    // At the root, ".." stays at "/" for absolute paths, but it is kept for relative ones
    // ("a/../.." gives ".."). A relative path that cancels out completely becomes ".".
    const struct {
        const char *in, *out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"}, {"/a/b/../../..", "/"}, {"/..", "/"},      {"//a///b/", "/a/b"},
        {"a/../..", ".."},       {"./a", "a"},           {"a/..", "."},     {"/", "/"},
        {"../x/./y/..", "../x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalisePath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // Entries are split on ';' and the spaces around them dropped. Empty entries are removed, and
    // each remaining entry is normalised before they are joined back with ';'.
    EXPECT_EQ(normaliseRootList(QStringLiteral("/x/./y; /a/../b;;")), QStringLiteral("/x/y;/b"));
}

// A size is decimal, or hexadecimal after '$', and must fit a signed 64-bit value, so 2^63 fails
// in both forms. Spaces around the number are allowed and spaces inside are not. A minus sign is
// accepted in decimal but not after '$'.
TEST(FinderSizes, DecimalOrDollarHexadecimalIn64Bits) {
    const qint64 max = std::numeric_limits<qint64>::max();
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"0", 0},
        {"$7FFFFFFFFFFFFFFF", max},
        {"$ff", 255},
        {" 12 ", 12},
        {"-5", -5},
        {"9223372036854775807", max},
        {"9223372036854775808", std::nullopt},
        {"$8000000000000000", std::nullopt},
        {"$FFFFFFFFFFFFFFFF", std::nullopt},
        {"$", std::nullopt},
        {"$-1", std::nullopt},
        {"12x", std::nullopt},
        {"", std::nullopt},
        {"1 000", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseSizeText(QString::fromLatin1(c.text)), c.value) << c.text;
}

// ---- The walk -----------------------------------------------------------------------------

struct TreeCase {
    // Used by the name generator below as the suffix of each instance's test name.
    const char *label;
    bool subdirs;
    bool hiddenDirs;
    bool caseSensitive;
    QStringList expected;
};

class WalkTable : public ::testing::TestWithParam<TreeCase> {};

// The tree mixes matching and non-matching extensions, upper-case extensions, a hidden folder
// ".hid" and a dot-named file inside sub. "sub/.h.txt" is in no expected list, so under
// windowFilter that file is never listed, whatever the folder options.
TEST_P(WalkTable, ListsWhatTheMasksAndFolderRulesAllow) {
    TempFolder dir;
    for (const char *name : {"a.txt", "b.rtf", "c.doc", "E.TXT", "sub/d.txt", "sub/deeper/e.rtf", "sub/f.log",
                             ".hid/g.txt", "sub/.h.txt", "z/y.RTF"})
        makeFile(dir, QString::fromLatin1(name));
    const TreeCase &c = GetParam();
    SearchOptions o;
    o.roots = {dir.path()};
    o.masks = splitList(QStringLiteral("*.txt;*.rtf"));
    o.includeSubDirectories = c.subdirs;
    o.includeHiddenSubDirs = c.hiddenDirs;
    o.caseSensitive = c.caseSensitive;
    o.attributes = windowFilter();
    const Walked w = walkWith(o);
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(relative(dir, w.sink.paths), c.expected);
    // Every folder here is readable and every root exists, so nothing may be reported as skipped.
    EXPECT_TRUE(w.sink.skipped.isEmpty());
}

// The lists show the order: a folder's files by byte order of name ("E.TXT" before "a.txt"), then
// its subfolders in the same order (".hid" before "sub"). Case-sensitive matching drops "E.TXT"
// and "z/y.RTF".
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTable,
    ::testing::Values(
        TreeCase{"WithSubfolders", true, false, false,
                 {"E.TXT", "a.txt", "b.rtf", "sub/d.txt", "sub/deeper/e.rtf", "z/y.RTF"}},
        TreeCase{"WithoutSubfolders", false, false, false, {"E.TXT", "a.txt", "b.rtf"}},
        TreeCase{"WithHiddenSubfolders", true, true, false,
                 {"E.TXT", "a.txt", "b.rtf", ".hid/g.txt", "sub/d.txt", "sub/deeper/e.rtf", "z/y.RTF"}},
        TreeCase{"CaseSensitive", true, false, true, {"a.txt", "b.rtf", "sub/d.txt", "sub/deeper/e.rtf"}}),
    [](const ::testing::TestParamInfo<TreeCase> &info) { return std::string(info.param.label); });

// The root is the folder x itself. It is reported as entered, with a trailing slash, and its file
// path is built from that folder path.
TEST(FinderWalk, FolderPathsEndInASlashAndComeBeforeTheirFiles) {
    TempFolder dir;
    makeFile(dir, QStringLiteral("x/one.txt"));
    SearchOptions o;
    o.roots = {dir.path() + QStringLiteral("/x")};
    const Walked w = walkWith(o);
    EXPECT_EQ(w.sink.folders, QStringList{dir.path() + QStringLiteral("/x/")});
    EXPECT_EQ(w.sink.paths, QStringList{dir.path() + QStringLiteral("/x/one.txt")});
}

// Builds one of each kind: a read-only file, a dot-named file, a folder, a FIFO, and a file whose
// archive mark is cleared through extended attributes. clear returns false where these are not
// supported, and then the stored.txt checks are skipped. The expectations show four letter
// positions, in the order r, a, h, s, with '-' for an attribute that is absent.
TEST(FinderWalk, AttributesOfFilesFoldersAndOthers) {
    TempFolder dir;
    const QString ro = makeFile(dir, QStringLiteral("ro.txt"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    makeFile(dir, QStringLiteral(".hidden"));
    makeFolder(dir, QStringLiteral("folder"));
    const QString fifo = dir.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString backedUp = makeFile(dir, QStringLiteral("stored.txt"), 10);
    const bool xattrs = ru4::archive_attribute::clear(backedUp);

    SearchOptions o;
    o.roots = {dir.path()};
    const Walked w = walkWith(o);  // every attribute ignored: everything is listed
    // Keyed by name, so these checks do not depend on the order of the entries.
    std::map<QString, QString> letters;
    std::map<QString, std::uint8_t> attributes;
    for (const FoundEntry &e : w.sink.entries) {
        letters[e.name] = attributeLetters(e.attributes);
        attributes[e.name] = e.attributes;
    }
    EXPECT_EQ(letters[QStringLiteral("ro.txt")], QStringLiteral("ra--"));
    EXPECT_EQ(letters[QStringLiteral(".hidden")], QStringLiteral("-ah-"));
    // A FIFO is reported as system only, without the archive letter that the regular files carry.
    EXPECT_EQ(letters[QStringLiteral("pipe")], QStringLiteral("---s"));
    EXPECT_EQ(attributes[QStringLiteral("folder")], Directory);
    EXPECT_EQ(attributes[QStringLiteral("ro.txt")], ReadOnly | Archive);
    if (xattrs) {
        // Stored by a backup and unchanged since: no attribute at all, so "normal".
        EXPECT_EQ(attributes[QStringLiteral("stored.txt")], Normal);
        EXPECT_EQ(letters[QStringLiteral("stored.txt")], QStringLiteral("----"));
    }
    EXPECT_EQ(attributeLetters(Archive), QStringLiteral("-a--"));
}

// Compares each entry of a detailsOnDemand walk with the same entry from an ordinary walk of the
// same folder. The check relies on both walks listing the four entries (three files and sub, not
// walked into) in the same order. Each entry must arrive with Status pending, and resolveDetails
// must then fill in the same attributes, size and modification time.
TEST(FinderWalk, DetailsLeftForLaterEndAsReadAtOnce) {
    TempFolder dir;
    makeFile(dir, QStringLiteral("new.txt"), 5, QDateTime(QDate(2019, 1, 2), QTime(3, 4)));
    const QString stored = makeFile(dir, QStringLiteral("stored.txt"), 9);
    ru4::archive_attribute::clear(stored);
    const QString ro = makeFile(dir, QStringLiteral("ro.txt"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    makeFolder(dir, QStringLiteral("sub"));
    // Runs a details-on-demand walk with one option changed and returns the pending state of the
    // first entry listed.
    const auto pendingAfter = [&](auto adjust) {
        SearchOptions o;
        o.roots = {dir.path()};
        o.detailsOnDemand = true;
        adjust(o);
        return walkWith(o).sink.entries.front().pending;
    };
    SearchOptions o;
    o.roots = {dir.path()};
    o.includeSubDirectories = false;
    const Walked now = walkWith(o);
    o.detailsOnDemand = true;
    Walked later = walkWith(o);
    ASSERT_EQ(later.sink.entries.size(), 4u);
    for (std::size_t i = 0; i < later.sink.entries.size(); ++i) {
        FoundEntry &e = later.sink.entries[i];
        const FoundEntry &want = now.sink.entries[i];
        EXPECT_EQ(e.pending, FoundEntry::Pending::Status) << e.name.toStdString();
        EXPECT_EQ(want.pending, FoundEntry::Pending::None);
        // paths and entries are recorded in step, so index i gives the full path of entry i.
        resolveDetails(e, later.sink.paths[int(i)]);
        EXPECT_EQ(e.pending, FoundEntry::Pending::None);
        EXPECT_EQ(e.attributes, want.attributes) << e.name.toStdString();
        EXPECT_EQ(e.size, want.size) << e.name.toStdString();
        EXPECT_EQ(e.modified, want.modified) << e.name.toStdString();
    }
    // What a filter asks about is read during the walk.
    EXPECT_EQ(pendingAfter([](SearchOptions &o) { o.minSize = 1; }), FoundEntry::Pending::Archive);
    EXPECT_EQ(pendingAfter([](SearchOptions &o) { o.attributes.set(ReadOnly, AttributeFilter::Interest::Rejected); }),
              FoundEntry::Pending::Archive);
    // Ignoring Archive gives the same pending state as no filter at all, while a size limit or a
    // ReadOnly rule leaves only Archive pending.
    EXPECT_EQ(pendingAfter([](SearchOptions &o) { o.attributes.set(Archive, AttributeFilter::Interest::Ignore); }),
              FoundEntry::Pending::Status);
    // A filter on Normal leaves nothing pending, so that case reads every detail during the walk.
    EXPECT_EQ(pendingAfter([](SearchOptions &o) { o.attributes.set(Normal, AttributeFilter::Interest::Rejected); }),
              FoundEntry::Pending::None);
}

// Required keeps only entries with the attribute, Rejected keeps only those without it, and Ignore
// keeps both. The folder folder.txt matches the mask, so it is listed exactly when Directory is
// not rejected.
TEST(FinderWalk, AttributeFilterRequiresRejectsOrIgnores) {
    TempFolder dir;
    const QString ro = makeFile(dir, QStringLiteral("ro.txt"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    makeFile(dir, QStringLiteral("rw.txt"));
    makeFolder(dir, QStringLiteral("folder.txt"));
    const struct {
        AttributeFilter::Interest readOnly, directory;
        QStringList names;
    } cases[] = {
        {AttributeFilter::Interest::Required, AttributeFilter::Interest::Rejected, {"ro.txt"}},
        {AttributeFilter::Interest::Rejected, AttributeFilter::Interest::Rejected, {"rw.txt"}},
        {AttributeFilter::Interest::Ignore, AttributeFilter::Interest::Rejected, {"ro.txt", "rw.txt"}},
        {AttributeFilter::Interest::Ignore, AttributeFilter::Interest::Required, {"folder.txt"}},
        {AttributeFilter::Interest::Ignore, AttributeFilter::Interest::Ignore, {"folder.txt", "ro.txt", "rw.txt"}},
    };
    for (const auto &c : cases) {
        SearchOptions o;
        o.roots = {dir.path()};
        o.masks = {QStringLiteral("*.txt")};
        o.attributes.set(ReadOnly, c.readOnly);
        o.attributes.set(Directory, c.directory);
        const Walked w = walkWith(o);
        QStringList names;
        for (const FoundEntry &e : w.sink.entries)
            names << e.name;
        EXPECT_EQ(names, c.names);
    }
}

// The files sit at the first second of the day, its last second, and midnight of the next day.
// Both size limits include their ends. changedBefore(day) includes 23:59:59 of that day but not
// the next midnight, and changedAfter(day + 1) includes that midnight. Results come in byte order
// of name.
TEST(FinderWalk, SizeAndDateLimitsIncludeTheirEnds) {
    TempFolder dir;
    const QDate day(2020, 5, 10);
    makeFile(dir, QStringLiteral("small.txt"), 10, QDateTime(day, QTime(0, 0)));
    makeFile(dir, QStringLiteral("middle.txt"), 100, QDateTime(day, QTime(23, 59, 59)));
    makeFile(dir, QStringLiteral("large.txt"), 1000, QDateTime(day.addDays(1), QTime(0, 0)));
    const auto names = [&](auto adjust) {
        SearchOptions o;
        o.roots = {dir.path()};
        adjust(o);
        QStringList out;
        for (const FoundEntry &e : walkWith(o).sink.entries)
            out << e.name;
        return out;
    };
    EXPECT_EQ(names([](SearchOptions &o) { o.minSize = 100; }), QStringList({"large.txt", "middle.txt"}));
    EXPECT_EQ(names([](SearchOptions &o) { o.maxSize = 100; }), QStringList({"middle.txt", "small.txt"}));
    EXPECT_EQ(names([&](SearchOptions &o) { o.changedBefore = day; }), QStringList({"middle.txt", "small.txt"}));
    EXPECT_EQ(names([&](SearchOptions &o) { o.changedAfter = day.addDays(1); }), QStringList({"large.txt"}));
    EXPECT_EQ(names([&](SearchOptions &o) {
                  o.changedAfter = day;
                  o.changedBefore = day;
                  o.minSize = 50;
              }),
              QStringList({"middle.txt"}));
}

// inner/up links to "..", which is top. Walking through it would never end, so links are listed
// but never entered, and only top and inner are reported as folders.
TEST(FinderWalk, LinksAreListedButNeverEnteredSoALoopEnds) {
    TempFolder dir;
    makeFile(dir, QStringLiteral("top/inner/file.txt"), 7);
    // inner/up points back at top: following it would never end.
    ASSERT_EQ(::symlink("..", QFile::encodeName(dir.file(QStringLiteral("top/inner/up"))).constData()), 0);
    ASSERT_EQ(::symlink("file.txt", QFile::encodeName(dir.file(QStringLiteral("top/inner/alias.txt"))).constData()), 0);
    ASSERT_EQ(::symlink("missing", QFile::encodeName(dir.file(QStringLiteral("top/inner/broken"))).constData()), 0);
    SearchOptions o;
    o.roots = {dir.file(QStringLiteral("top"))};
    const Walked w = walkWith(o);
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(w.sink.folders.size(), 2);
    std::map<QString, const FoundEntry *> byName;
    for (const FoundEntry &e : w.sink.entries)
        byName[e.name] = &e;
    ASSERT_EQ(byName.size(), 5u);  // inner, alias.txt, broken, file.txt, up
    // up carries Directory, which shows the attributes come from the link's target. alias.txt gets
    // the target's size of 7. The broken link, with no target, is marked System.
    EXPECT_EQ(byName[QStringLiteral("up")]->attributes & Directory, Directory);
    EXPECT_EQ(byName[QStringLiteral("alias.txt")]->size, 7);
    EXPECT_EQ(byName[QStringLiteral("broken")]->attributes & System, System);
}

TEST(FinderWalk, AFolderReachedTwiceIsWalkedOnceAndAMissingRootIsSkipped) {
    TempFolder dir;
    makeFile(dir, QStringLiteral("a/b/one.txt"));
    SearchOptions o;
    // a/b lies inside a, so walking a already covers it, and the second root must not report
    // one.txt again. The missing root is reported through folderSkipped with a trailing slash
    // instead of ending the walk.
    o.roots = {dir.file(QStringLiteral("a")), dir.file(QStringLiteral("a/b")), dir.file(QStringLiteral("nothere"))};
    o.attributes = windowFilter();
    const Walked w = walkWith(o);
    EXPECT_EQ(w.sink.paths, QStringList{dir.file(QStringLiteral("a/b/one.txt"))});
    EXPECT_EQ(w.sink.skipped, QStringList{dir.file(QStringLiteral("nothere/"))});
}

// The walk reads folders on several threads; what it reports must still come in the order of
// a single depth-first walk: each folder entered before its entries, its entries in byte order
// of their names, then its sub-folders, each walked whole before the next.
void expectedWalk(const QByteArray &folder, QStringList &events) {
    // Builds the expected events on one thread with QDir. Hidden and system entries are included,
    // since the walk under test runs with hidden subfolders on. Subfolders get an F line among the
    // entries before their own D block.
    events << QStringLiteral("D ") + QFile::decodeName(folder);
    QDir d(QFile::decodeName(folder));
    QList<QByteArray> names;
    for (const QString &n : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names << QFile::encodeName(n);
    // QByteArray compares raw bytes, so "Zebra.txt" comes before lower-case names and "žluva.txt"
    // comes last, because its UTF-8 lead byte is above ASCII.
    std::sort(names.begin(), names.end());  // bytes, as the walk sorts
    for (const QByteArray &n : names)
        events << QStringLiteral("F ") + QFile::decodeName(folder + n);
    for (const QByteArray &n : names)
        if (QFileInfo(QFile::decodeName(folder + n)).isDir())
            expectedWalk(folder + n + '/', events);
}

// Folder d{a} gets (a % 4) * 3 subfolders, and subfolder b holds (a * 7 + b) % 30 files. For
// example, d1 has S0, S1 and S2 with 7, 8 and 9 files, while d0, d4 and d8 stay empty. f % 3 picks
// the 'a' or 'B' prefix, so the upper-case names sort before the lower-case ones.
TEST(FinderWalk, ManyFoldersComeInDepthFirstNameOrder) {
    TempFolder dir;
    // Uneven folders, so that the threads finish them out of order: some deep, some wide,
    // names whose byte order differs from their letter order, and empty folders.
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < (a % 4) * 3; ++b)
            for (int f = 0; f < (a * 7 + b) % 30; ++f)
                makeFile(dir, QStringLiteral("d%1/S%2/%3-%4.txt").arg(a).arg(b).arg(f % 3 ? u'a' : u'B').arg(f));
    // Twenty nested chains under deep/, each level holding both n/ and an x.txt, one level deeper
    // each time, down to a depth of 20.
    for (int depth = 1; depth <= 20; ++depth)
        makeFile(dir, QStringLiteral("deep/") + QStringLiteral("n/").repeated(depth) + QStringLiteral("x.txt"));
    makeFolder(dir, QStringLiteral("empty/inner"));
    makeFile(dir, QStringLiteral("\u017eluva.txt"));
    makeFile(dir, QStringLiteral("Zebra.txt"));

    QStringList expected;
    expectedWalk(QFile::encodeName(dir.path()) + '/', expected);

    // The sink builds each file's full path from the last folder entered, which works only because
    // entries must come right after their own folder's event.
    struct EventSink : WalkSink {
        QString folder;
        QStringList events;
        void folderEntered(const QString &f) override {
            folder = f;
            events << QStringLiteral("D ") + f;
        }
        void entryFound(FoundEntry &&e) override { events << QStringLiteral("F ") + folder + e.name; }
        void folderSkipped(const QString &f, int) override { events << QStringLiteral("S ") + f; }
    };
    SearchOptions o;
    o.roots = {dir.path()};
    o.includeHiddenSubDirs = true;
    for (int run = 0; run < 5; ++run) {  // each run may split the work differently
        EventSink sink;
        const std::atomic<bool> stop{false};
        ASSERT_TRUE(walk(o, sink, stop));
        ASSERT_EQ(sink.events, expected) << "run " << run;
    }
}

TEST(FinderWalk, StopWhileFoldersAreBeingReadEndsPromptly) {
    TempFolder dir;
    // 40 folders with 4 subfolders each, 5 files in each subfolder (f % 4 picks the subfolder),
    // 800 files in all, so other threads are still reading when the stop comes.
    for (int a = 0; a < 40; ++a)
        for (int f = 0; f < 20; ++f)
            makeFile(dir, QStringLiteral("d%1/e%2/f%3.txt").arg(a).arg(f % 4).arg(f));
    struct StopAfter : RecordingSink {
        std::atomic<bool> *stop = nullptr;
        // Counts down the entries and raises the flag on the one that brings it to zero. Later
        // entries push it below zero, so the flag is never set twice.
        int left = 0;
        void entryFound(FoundEntry &&e) override {
            RecordingSink::entryFound(std::move(e));
            if (--left == 0)
                *stop = true;
        }
    };
    SearchOptions o;
    o.roots = {dir.path()};
    o.attributes = windowFilter();
    for (int after : {1, 7, 150}) {
        StopAfter sink;
        std::atomic<bool> stop{false};
        sink.stop = &stop;
        sink.left = after;
        EXPECT_FALSE(walk(o, sink, stop));
        // Rows already read by other threads are not reported after the stop.
        EXPECT_EQ(sink.paths.size(), after) << after;
    }
}

// Five folders with one file each. The sink raises stop on the first file, so walk must return
// false with exactly that one entry recorded.
TEST(FinderWalk, StopEndsTheWalkUnfinished) {
    TempFolder dir;
    for (int i = 0; i < 5; ++i)
        makeFile(dir, QStringLiteral("f%1/x.txt").arg(i));
    struct StoppingSink : RecordingSink {
        std::atomic<bool> *stop = nullptr;
        void entryFound(FoundEntry &&e) override {
            RecordingSink::entryFound(std::move(e));
            *stop = true;
        }
    } sink;
    std::atomic<bool> stop{false};
    sink.stop = &stop;
    SearchOptions o;
    o.roots = {dir.path()};
    o.attributes = windowFilter();
    EXPECT_FALSE(walk(o, sink, stop));
    EXPECT_EQ(sink.paths.size(), 1);
}

}  // namespace
