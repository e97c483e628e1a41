// ru4tool's bundle commands, run as a user runs them.

#include "archive_test_util.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace ru4::test;

using ru4::test::ToolRun;

namespace {
ru4::test::ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}
}  // namespace

TEST(Ru4Tool, PackInfoUnpackRoundTrip) {
    TempFolder tmp;
    const QByteArray text = textBytes(40000), noise = randomBytes(70000, 1);
    const QString a = tmp.write(QStringLiteral("src/a.txt"), text);
    const QString b = tmp.write(QStringLiteral("src/deep/b.bin"), noise);
    // With -m 30000 no piece of the bundle may pass 30000 bytes, and the 70000 random bytes cannot
    // shrink below that, so packing must spill into a second piece, bundle.002. The test expects
    // src/deep/b.bin to be packed along with a.txt when /s is given.
    ToolRun r = ru4tool({"pack", "-t", "Titulek", "-m", "30000", "bundle.qvz", "src/*", "/s"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.file(QStringLiteral("bundle.002"))));

    r = ru4tool({"info", "bundle.qvz"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Title: Titulek")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Files: 2")));
    // Each entry appears under the path that write returned, followed by a tab, so the test
    // matches whole paths rather than bare names.
    EXPECT_TRUE(r.out.contains(a + QLatin1Char('\t')));
    EXPECT_TRUE(r.out.contains(b + QLatin1Char('\t')));

    // A plain unpack places each file by its name alone, so b.bin lands in out, not in out/deep.
    r = ru4tool({"unpack", "bundle.qvz", "out"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(tmp.read(tmp.file(QStringLiteral("out/a.txt"))), text);
    EXPECT_EQ(tmp.read(tmp.file(QStringLiteral("out/b.bin"))), noise);

    // With --full-path the whole stored path is rebuilt under full, so b's absolute path is
    // appended to that folder to find the file.
    r = ru4tool({"unpack", "--full-path", "--mode", "no-overwrite", "bundle.qvz", "full"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(tmp.read(tmp.file(QStringLiteral("full")) + b), noise);
}

TEST(Ru4Tool, ErrorsPrintTheTextAndExitNonZero) {
    TempFolder tmp;
    // bad.qvz is built with the archive test helpers so that its one entry, /x, cannot be
    // restored; only the unpack case below reaches its contents.
    tmp.write(QStringLiteral("bad.qvz"), counted("") + le32(1) + le32(1) + counted("/x") + le32(0) + "XXXX");
    struct Case {
        QStringList args;
        int code;
        const char *message;
    };
    // Exit code 1 marks a run that failed while working, and 2 marks a command line the tool
    // refuses before doing any work; -m 100 is refused with a max-size message before the bundle
    // is read.
    const QList<Case> cases = {
        {{"unpack", "missing.qvz"}, 1, "no such bundle"},
        {{"unpack", "bad.qvz", "out"}, 1, "Cannot read file"},  // the segment of a restored entry
        {{"unpack", "--mode", "sometimes", "bad.qvz"}, 2, "unknown mode"},
        {{"pack", "-m", "100", "x.qvz", "bad.qvz"}, 2, "max-size"},
        {{"pack", "x.qvz"}, 2, "wrong number of arguments"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ToolRun r = ru4tool(c.args, tmp.path());
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
}

TEST(Ru4Tool, HelpNamesTheCommand) {
    TempFolder tmp;
    // Both spellings, help <command> and <command> --help, must print the usage line of that
    // command and exit 0.
    for (const QStringList &args : {QStringList{"help", "pack"}, QStringList{"unpack", "--help"}, QStringList{"help", "convert"}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun r = ru4tool(args, tmp.path());
        EXPECT_EQ(r.code, 0);
        // The command named is the second word after help and the first word otherwise.
        const QString command = args[0] == QLatin1String("help") ? args[1] : args[0];
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: ru4tool %1 [options]").arg(command))) << r.out.toStdString();
    }
}
