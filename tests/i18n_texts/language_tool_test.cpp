// ru4tool lang-check: what it lists and its exit status.
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds the path of a language file in the source tree's data folder, so the cases read the real
// shipped files rather than copies.
QString shipped(const char *name) { return QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(name); }

TEST(LangCheckCommand, ExitsZeroOneOrTwoAndListsWhatIsWrong)
{
    ru4::test::TempFolder dir;
    QFile gbFile(shipped("gb.ini"));
    ASSERT_TRUE(gbFile.open(QIODevice::ReadOnly));
    QByteArray broken = gbFile.readAll();
    ASSERT_TRUE(broken.contains("\r\nkonec="));
    // Renaming the key makes the copy lack a key the reference has and carry one it doesn't know,
    // which yields both a "missing" and an "unused" line.
    broken.replace("\r\nkonec=", "\r\nkonecc=");
    ASSERT_TRUE(broken.contains("\r\nobjektbajtu=%1 bytes\r\n"));
    // Dropping %1 from the value makes its placeholders differ from the reference's, and the tool
    // reports both texts.
    broken.replace("\r\nobjektbajtu=%1 bytes\r\n", "\r\nobjektbajtu=bytes\r\n");
    const QString brokenPath = dir.write(QStringLiteral("broken.ini"), broken);

    struct Case {
        QStringList args;
        int code;
        QStringList out;  // lines expected on stdout
    };
    // Exit 0 means nothing is wrong, 1 means problems are listed on stdout, and 2 covers a missing
    // file, a missing reference or no file argument at all, with an explanation on stderr.
    const Case cases[] = {
        {{"lang-check", shipped("gb.ini")}, 0, {}},
        {{"lang-check", "--reference", shipped("sk.ini"), shipped("cz.ini")}, 0, {}},
        {{"lang-check", brokenPath},
         1,
         {"missing\tNASTAVENI/konec", "unused\tNASTAVENI/konecc",
          "placeholders\tNASTAVENI/objektbajtu\thas \"\", the reference \"%1\""}},
        {{"lang-check", dir.file(QStringLiteral("none.ini"))}, 2, {}},
        {{"lang-check", "--reference", dir.file(QStringLiteral("none.ini")), shipped("gb.ini")}, 2, {}},
        {{"lang-check"}, 2, {}},
    };
    for (const Case &c : cases) {
        const ru4::test::ToolRun run = ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), c.args, dir.path());
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        // SkipEmptyParts drops the empty piece after the final newline, so an empty expectation
        // matches output that has no lines.
        EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts), c.out) << run.out.toStdString();
        if (c.code == 2)
            EXPECT_FALSE(run.err.isEmpty());
    }
}

}  // namespace
