/*
 * Runs the command-line tool's spell command as a separate process on a temporary document and
 * word list. It checks the words printed to standard output, the exit code and the error output.
 * The list is checked first on its own with --no-system, and then, if a Czech system dictionary is
 * installed, together with that dictionary. Bad arguments and missing files must give a nonzero
 * code and only error output.
 */
#include "platform/codepage/codepage.h"
#include "proofing/system_dictionary.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using ru4::test::runTool;
using ru4::test::TempFolder;

namespace {
// The macro supplies the path of the built tool executable.
const QString kTool = QStringLiteral(RU4TOOL_PATH);
}

TEST(SpellTool, PrintsTheWordsTheCheckerStopsAtInDocumentOrder) {
    TempFolder dir;
    // A plain-text document in the ANSI code page and a word list that knows Praha.
    const QString doc = dir.write("doc.txt", ru4::codepage::toAnsi(QString::fromUtf8(
                                                 "Praha hradem abc123def\r\ndon't žluťoučký praha hradm\r\n")));
    const QString list = dir.write("list.dic", "\r\nQV\r\npraha\r\n");
    // Praha is skipped in both cases because the list holds it in lower case. Every other run of
    // letters is printed in the order it appears.
    const auto listOnly = runTool(kTool, {"spell", doc, "--lang", "cz", "--list", list, "--no-system"}, dir.path());
    EXPECT_EQ(listOnly.code, 0) << listOnly.err.toStdString();
    EXPECT_EQ(listOnly.out, QString::fromUtf8("hradem\nabc\ndef\ndon\nt\nžluťoučký\nhradm\n"));
    // Checking the document must leave the word list file byte for byte unchanged.
    EXPECT_EQ(dir.read("list.dic"), "\r\nQV\r\npraha\r\n");  // nothing written

    if (ru4::proofing::SystemDictionary::find("cz").isEmpty())
        GTEST_SKIP() << "no cs_CZ dictionary installed";
    const auto withSystem = runTool(kTool, {"spell", doc, "--lang", "cz", "--list", list}, dir.path());
    EXPECT_EQ(withSystem.code, 0) << withSystem.err.toStdString();
    // The system dictionary also knows hradem, don and žluťoučký, so only these words remain.
    EXPECT_EQ(withSystem.out, QString::fromUtf8("abc\ndef\nt\nhradm\n"));
}

TEST(SpellTool, ReportsBadInput) {
    TempFolder dir;
    const QString doc = dir.write("doc.txt", "abc");
    struct Case {
        QStringList args;
        int code;
    };
    // Missing files end with code 1. A code that leaves the list folder, or a missing document
    // argument, ends with code 2.
    const Case cases[] = {
        {{"spell", dir.file("missing.txt"), "--list", dir.write("l.dic", "")}, 1},
        {{"spell", doc, "--list", dir.file("missing.dic")}, 1},
        {{"spell", doc, "--lang", "../x"}, 2},
        {{"spell"}, 2},
    };
    for (const Case &c : cases) {
        const auto run = runTool(kTool, c.args, dir.path());
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        // A failed run prints nothing to standard output and reports its reason on standard error.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
}
