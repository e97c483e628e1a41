// Reading the library server's replies.
#include "online/library_reply.h"
#include "online/update_check.h"

#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::library;

// parseReply splits the body at each ";knihyxo;" separator and keeps empty fields. The first field
// is the status, and the reply succeeds only when that field is exactly "nacteno", in lower case.
// "nacteno;knihyxo;" gives {"nacteno", ""}, and an empty body gives one empty field. A trailing
// ";knihyx" is not a full separator, so it stays inside the last field.
TEST(LibraryReply, FieldsAreSplitAtEverySeparatorAndTheStatusIsTheFirst) {
    const struct {
        QByteArray body;
        QStringList fields;
        bool ok;
    } cases[] = {
        {"nacteno", {"nacteno"}, true},
        {"nacteno;knihyxo;", {"nacteno", ""}, true},
        {"nacteno;knihyxo;12", {"nacteno", "12"}, true},
        {"Nacteno;knihyxo;12", {"Nacteno", "12"}, false},
        {"", {""}, false},
        {";knihyxo;;knihyxo;", {"", "", ""}, false},
        {"nacteno;knihyxo;\xc8" "apek;knihyx", {"nacteno", QStringLiteral("Čapek;knihyx")}, true},
    };
    for (const auto &c : cases) {
        const Reply r = parseReply(c.body);
        EXPECT_EQ(r.fields, c.fields) << c.body.constData();
        EXPECT_EQ(r.succeeded(), c.ok) << c.body.constData();
    }
}

// A work list is a count, then that many ids, then four columns of that many fields each. Fields
// after the last column are ignored. With count 2, the ids are 7 and 8, the columns are a,b then
// c,d then e,f then 10,-3, and "extra" is dropped.
TEST(LibraryReply, WorkListsReadTheirBlocksWithBoundsChecks) {
    const WorkList two = workList(parseReply("nacteno;knihyxo;2;knihyxo;7;knihyxo;8;knihyxo;a;knihyxo;b;knihyxo;c;knihyxo;"
                                             "d;knihyxo;e;knihyxo;f;knihyxo;10;knihyxo;-3;knihyxo;extra"));
    EXPECT_EQ(two.ids, QStringList({"7", "8"}));
    EXPECT_EQ(two.columns[0], QStringList({"a", "b"}));
    EXPECT_EQ(two.columns[2], QStringList({"e", "f"}));
    EXPECT_EQ(two.columns[3], QStringList({"10", "-3"}));
    EXPECT_TRUE(workList(parseReply("nacteno;knihyxo;0")).ids.isEmpty());

    // Refused cases: a missing or empty count, too few fields for the rows, a last column that is
    // not a bare integer ("12 Kc", " 12"), and counts that are negative, written in exponent form
    // or huge, whether or not they fit in 64 bits.
    const QByteArray bad[] = {
        "nacteno",                                                // no count
        "nacteno;knihyxo;",                                       // empty count
        "nacteno;knihyxo;1",                                      // no fields for the row
        "nacteno;knihyxo;1;knihyxo;7;knihyxo;a;knihyxo;b;knihyxo;c",  // one field short
        "nacteno;knihyxo;1;knihyxo;7;knihyxo;a;knihyxo;b;knihyxo;c;knihyxo;12 Kc",
        "nacteno;knihyxo;1;knihyxo;7;knihyxo;a;knihyxo;b;knihyxo;c;knihyxo; 12",
        "nacteno;knihyxo;-1",
        "nacteno;knihyxo;1e3",
        "nacteno;knihyxo;4611686018427387904",
        "nacteno;knihyxo;99999999999999999999999",
    };
    for (const QByteArray &body : bad)
        EXPECT_THROW(workList(parseReply(body)), BadReply) << body.constData();
}

TEST(LibraryReply, NamedListsPairIdentifiersWithNames) {
    // A named list is a count, that many ids, then that many names. One name short is refused.
    const NamedList list = namedList(parseReply("nacteno;knihyxo;2;knihyxo;3;knihyxo;4;knihyxo;A;knihyxo;B"));
    EXPECT_EQ(list.ids, QStringList({"3", "4"}));
    EXPECT_EQ(list.names, QStringList({"A", "B"}));
    EXPECT_THROW(namedList(parseReply("nacteno;knihyxo;2;knihyxo;3;knihyxo;4;knihyxo;A")), BadReply);
}

TEST(LibraryReply, IdentifiersThatCouldNameAnotherFileAreRefused) {
    // Identifiers with spaces, non-ASCII letters or a leading ".." followed by more text pass
    // through unchanged. Empty names, "." and "..", slashes of either kind, newlines and DEL are
    // refused.
    for (const char *good : {"7", "abc-12", "dílo 5", "..x"})
        EXPECT_EQ(fileIdentifier(QString::fromUtf8(good)), QString::fromUtf8(good));
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b", "a\nb", "a\x7f"})
        EXPECT_THROW(fileIdentifier(QString::fromUtf8(bad)), BadReply) << bad;
}

TEST(UpdateVersion, OnlyTheSameCaptionOrItWithOneLineBreakIsTheRunningBuild) {
    const struct {
        QByteArray reply;
        bool same;
    } cases[] = {
        {"RU4 0.873", true},      {"RU4 0.873\r\n", true}, {"RU4 0.873\n", true},     {"RU4 0.873\r", true},
        {"RU4 0.873\r\n\r\n", false}, {"ru4 0.873", false},  {"RU4 0.874", false},     {" RU4 0.873", false},
        {"", false},              {"<html>RU4 0.873</html>", false},
    };
    // Only the exact caption matches, optionally followed by a single \r\n, \n or \r. The
    // comparison is case-sensitive, and a leading space or a second line break is refused.
    for (const auto &c : cases)
        EXPECT_EQ(sameVersion(c.reply, QStringLiteral("RU4 0.873")), c.same) << c.reply.toStdString();
}

TEST(LibraryReply, AnyMixOfCountsAndFieldsIsReadOrRefusedNeverOverrun) {
    // Replies put together from counts, numbers and separators in every order: each is either
    // read within its fields or refused as a bad reply.
    const QByteArray tokens[] = {"nacteno", ";knihyxo;", "0", "1", "2", "5", "-1", "x", "", "99999999999", ";knihyxo"};
    quint32 seed = 12345;
    // A fixed seed makes the 5000 bodies the same on every run, so a failure can be reproduced.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int read = 0, refused = 0;
    for (int i = 0; i < 5000; ++i) {
        // Every body starts with a successful status and a separator, so both readers get past the
        // status and into the counts.
        QByteArray body = "nacteno;knihyxo;";
        const int parts = static_cast<int>(next() % 24);
        for (int p = 0; p < parts; ++p)
            body += tokens[next() % std::size(tokens)];
        const Reply reply = parseReply(body);
        // Both readers run on every reply, which gives 10000 attempts. The two lower bounds below
        // show that both the read and the refused paths were reached.
        for (const bool works : {true, false}) {
            try {
                if (works) {
                    const WorkList list = workList(reply);
                    for (const QStringList &column : list.columns)
                        EXPECT_EQ(column.size(), list.ids.size());
                } else {
                    const NamedList list = namedList(reply);
                    EXPECT_EQ(list.names.size(), list.ids.size());
                }
                ++read;
            } catch (const BadReply &) {
                ++refused;
            }
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}
