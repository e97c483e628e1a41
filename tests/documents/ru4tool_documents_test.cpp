// ru4tool convert and reencode, run as a user runs them.

#include "documents/compressed_document.h"
#include "platform/richview/rvf_format.h"
#include "python_zlib.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using ru4::test::TempFolder;

using ru4::test::ToolRun;

namespace {
// Every call passes bare file names, which the tests then find in the temp folder through
// tmp.file.
ru4::test::ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}
// Adds two \' escapes and a second paragraph to the bold run. The plain-text expectation in the
// first test spells the letters that the escapes become under the document's code page.
const QByteArray kRtf = "{\\rtf1\\ansi\\ansicpg1250 Hello \\b bold\\b0  \\'e8\\'e1p\\par second\\par}";
}  // namespace

TEST(Ru4ToolConvert, ChainsThroughEveryKindByExtension) {
    TempFolder tmp;
    tmp.write("in.rtf", kRtf);
    // Each step reads an earlier step's output, so the ASSERT stops the chain at the first
    // failure; a.ru4 feeds three of the outputs.
    for (const auto &[from, to] : {std::pair{"in.rtf", "a.ru4"}, {"a.ru4", "b.rvf"}, {"b.rvf", "c.rtf"},
                                   {"c.rtf", "d.qv2"}, {"a.ru4", "e.html"}, {"a.ru4", "f.txt"}}) {
        const ToolRun r = ru4tool({"convert", from, to}, tmp.path());
        ASSERT_EQ(r.code, 0) << from << " -> " << to << ": " << r.err.toStdString();
    }
    // Python's zlib acts as a reader independent of the program, showing that .ru4 output is a
    // standard zlib stream wrapping RTF.
    const auto inflated = ru4::test::pythonInflate(tmp.file("a.ru4"));
    ASSERT_TRUE(inflated.has_value());
    EXPECT_TRUE(inflated->startsWith("{\\rtf1"));
    EXPECT_TRUE(inflated->contains("\\b bold"));
    EXPECT_TRUE(ru4::rvf::decode(tmp.read(tmp.file("b.rvf"))).rtf.has_value());
    EXPECT_TRUE(tmp.read(tmp.file("c.rtf")).contains("\\b bold"));
    // ".qv2" is written as plain text, like every other extension that is not a document kind;
    // a document that was not read from plain text is written as UTF-8 without a mark.
    const QByteArray plain = QStringLiteral("Hello bold čáp\r\nsecond").toUtf8();
    EXPECT_EQ(tmp.read(tmp.file("d.qv2")), plain);
    EXPECT_EQ(tmp.read(tmp.file("e.html")), plain);
    EXPECT_EQ(tmp.read(tmp.file("f.txt")), plain);
    // Plain text read by its byte-order mark.
    tmp.write("u.txt", "\xEF\xBB\xBF" + QStringLiteral("žluť").toUtf8());
    // A UTF-8 file with a mark goes through RTF and comes back as UTF-8 without the mark, because
    // RTF keeps no plain-text origin.
    ASSERT_EQ(ru4tool({"convert", "u.txt", "u.rtf"}, tmp.path()).code, 0);
    ASSERT_EQ(ru4tool({"convert", "u.rtf", "u2.txt"}, tmp.path()).code, 0);
    EXPECT_EQ(tmp.read(tmp.file("u2.txt")), QStringLiteral("žluť").toUtf8());
}

TEST(Ru4ToolConvert, BadInputExitsNonZeroAndLeavesNoOutput) {
    TempFolder tmp;
    tmp.write("bad.ru4", "\x78\xda garbage");
    // The first ten bytes of a valid stream, so the data is cut off rather than garbled.
    tmp.write("cut.ru4", ru4::CompressStream(kRtf).left(10));
    tmp.write("bad.rvf", kRtf);
    tmp.write("ok.rtf", kRtf);
    const QString existing = tmp.write("existing.txt", "keep me");
    QDir(tmp.path()).mkdir("folder.rtf");
    struct Case {
        QStringList args;
        int code;
        const char *message;
        const char *out;
    };
    // Usage errors exit with 2 and failed work with 1. The out entry names a path that must not
    // exist afterwards: "x" is never created, and "folder.rtf/x" shows nothing was written into
    // the folder.
    const Case cases[] = {
        {{"convert", "bad.ru4", "o1.rtf"}, 1, "not a valid compressed document", "o1.rtf"},
        {{"convert", "cut.ru4", "o2.rtf"}, 1, "not a valid compressed document", "o2.rtf"},
        {{"convert", "bad.rvf", "o3.rtf"}, 1, "rich view document", "o3.rtf"},
        {{"convert", "missing.rtf", "o4.rtf"}, 1, "missing.rtf", "o4.rtf"},
        {{"convert", "folder.rtf", "o5.txt"}, 1, "folder", "o5.txt"},
        {{"convert", "ok.rtf", "no/such/dir/o6.txt"}, 1, "o6.txt", "no/such/dir/o6.txt"},
        {{"convert", "ok.rtf", "folder.rtf"}, 1, "folder", "folder.rtf/x"},
        {{"convert", "bad.ru4", "existing.txt"}, 1, "compressed", "existing.txt"},
        {{"convert", "ok.rtf"}, 2, "wrong number of arguments", "x"},
        {{"reencode", "missing.txt", "utf8"}, 1, "missing.txt", "missing.txt"},
        {{"reencode", "ok.rtf", "koi8"}, 2, "unknown encoding", "x"},
    };
    for (const Case &c : cases) {
        const ToolRun r = ru4tool(c.args, tmp.path());
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        // existing.txt exists beforehand, so it is checked by its unchanged content instead.
        if (QLatin1String(c.out) != QLatin1String("existing.txt")) {
            EXPECT_FALSE(QFileInfo(tmp.file(c.out)).isFile()) << c.out;
        }
    }
    EXPECT_EQ(tmp.read(existing), "keep me");
    EXPECT_EQ(tmp.read(tmp.file("ok.rtf")), kRtf);
    // Only the five files written at the start remain, hidden ones included, so no case left
    // output or temporary files behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

// One file is re-encoded three times in a row. The encoding names match without regard to case,
// and the last step restores the original bytes, without a mark.
TEST(Ru4ToolReencode, WritesTheMarksAndReadsThemBack) {
    TempFolder tmp;
    const QString path = tmp.write("t.txt", "P\xf8\xedli\x9a");
    ASSERT_EQ(ru4tool({"reencode", "t.txt", "utf8"}, tmp.path()).code, 0);
    EXPECT_EQ(tmp.read(path), "\xEF\xBB\xBF" + QStringLiteral("Příliš").toUtf8());
    ASSERT_EQ(ru4tool({"reencode", "t.txt", "UTF16"}, tmp.path()).code, 0);
    // The mark FF FE followed by 'P' and a zero byte: little-endian UTF-16 with its mark.
    EXPECT_TRUE(tmp.read(path).startsWith(QByteArray("\xFF\xFEP\x00", 4)));
    ASSERT_EQ(ru4tool({"reencode", "t.txt", "ansi"}, tmp.path()).code, 0);
    EXPECT_EQ(tmp.read(path), "P\xf8\xedli\x9a");
}
