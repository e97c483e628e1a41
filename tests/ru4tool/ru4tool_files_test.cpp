// Every writer of ru4tool that saves through a temporary file and a rename refuses a target that
// exists and is no regular file (a link is followed and the same rule applies to what it names),
// with a message naming it; sources that are no regular files are not read; page exports do not
// write through a link planted at a page's name.

#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using ru4::test::TempFolder;
using ru4::test::ToolRun;

namespace {

ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}

bool isFifo(const QString &path) {
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const QByteArray kDocument = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Hello\\par}";

// A folder with a document, a picture, a pipe "pipe" and a link "link" to it.
struct Folder {
    TempFolder tmp;
    Folder() {
        tmp.write(QStringLiteral("doc.rtf"), kDocument);
        tmp.write(QStringLiteral("notes.txt"), "plain text\n");
        EXPECT_EQ(::mkfifo(QFile::encodeName(tmp.file(QStringLiteral("pipe"))).constData(), 0600), 0);
        EXPECT_TRUE(QFile::link(tmp.file(QStringLiteral("pipe")), tmp.file(QStringLiteral("link"))));
    }
};

}  // namespace

TEST(Ru4ToolFiles, WritersRefuseTargetsThatAreNoRegularFiles) {
    Folder f;
    // A picture for pdf --picture, made by the tool itself.
    ASSERT_EQ(ru4tool({"bitmap", "--width", "40", "--height", "30", "doc.rtf", "pic.bmp"}, f.tmp.path()).code, 0);
    const QStringList commands[] = {
        {"convert", "doc.rtf", "%"},
        {"convert", "doc.rtf", "%.docx"},
        {"html", "doc.rtf", "%"},
        {"bitmap", "doc.rtf", "%.bmp"},
        {"pdf", "doc.rtf", "%"},
        {"pdf", "--picture", "pic.bmp", "%"},
        {"print", "doc.rtf", "%"},
    };
    // bitmap wants a picture's extension, an office conversion a word processor's: their pipes
    // and links carry one.
    for (const char *extension : {".bmp", ".docx"}) {
        const QString pipe = f.tmp.file(QStringLiteral("pipe") + QLatin1String(extension));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(pipe, f.tmp.file(QStringLiteral("link") + QLatin1String(extension))));
    }
    for (const QStringList &command : commands) {
        for (const QString &target : {QStringLiteral("pipe"), QStringLiteral("link")}) {
            QStringList args = command;
            args.replaceInStrings(QStringLiteral("%"), target);
            const QString named = args.last();
            SCOPED_TRACE(args.join(u' ').toStdString());
            const ToolRun r = ru4tool(args, f.tmp.path());
            EXPECT_EQ(r.code, 1) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(u'"' + named + u'"')) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String("It is a pipe, not a file."))) << r.err.toStdString();
            EXPECT_TRUE(isFifo(f.tmp.file(named.startsWith(QLatin1String("link")) ? QString(named).replace(0, 4, QStringLiteral("pipe")) : named)));
            EXPECT_TRUE(QFileInfo(f.tmp.file(QStringLiteral("link"))).isSymLink());
        }
    }
    // A folder as the target is refused too; a regular file is replaced.
    QDir(f.tmp.path()).mkdir(QStringLiteral("folder"));
    const ToolRun folder = ru4tool({"convert", "doc.rtf", "folder"}, f.tmp.path());
    EXPECT_EQ(folder.code, 1);
    EXPECT_TRUE(folder.err.contains(QLatin1String("It is a folder."))) << folder.err.toStdString();
    f.tmp.write(QStringLiteral("old.pdf"), "old");
    EXPECT_EQ(ru4tool({"print", "doc.rtf", "old.pdf"}, f.tmp.path()).code, 0);
    EXPECT_TRUE(f.tmp.read(QStringLiteral("old.pdf")).startsWith("%PDF"));
    EXPECT_EQ(QDir(f.tmp.path()).entryList({QStringLiteral(".ru4-*")}, QDir::Files | QDir::Hidden).size(), 0);
}

// A source that is a pipe is refused at once instead of blocking for a writer.
TEST(Ru4ToolFiles, SourcesThatAreNoRegularFilesAreNotRead) {
    Folder f;
    QByteArray key(32, '\x01');
    f.tmp.write(QStringLiteral("key.pub"), key);
    f.tmp.write(QStringLiteral("file.sig"), QByteArray(64, '\x02'));
    f.tmp.write(QStringLiteral("file"), "content");
    const struct {
        QStringList args;
        const char *named;
    } cases[] = {
        {{"reencode", "pipe", "utf8"}, "pipe"},
        {{"reencode", "link", "utf16"}, "link"},
        {{"verify", "-k", "pipe", "file"}, "pipe"},
        {{"verify", "-k", "key.pub", "-s", "link", "file"}, "link"},
        {{"verify", "-k", "key.pub", "-s", "file.sig", "pipe"}, "pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = ru4tool(c.args, f.tmp.path());
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(u'"' + QLatin1String(c.named) + u'"')) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("It is a pipe, not a file."))) << r.err.toStdString();
        EXPECT_TRUE(isFifo(f.tmp.file(QStringLiteral("pipe"))));
    }
}

// Page pictures replace a link planted at a page's name instead of writing through it.
TEST(Ru4ToolFiles, PagesDoNotWriteThroughAPlantedLink) {
    Folder f;
    const QString victim = f.tmp.write(QStringLiteral("victim.txt"), "keep me");
    QDir(f.tmp.path()).mkdir(QStringLiteral("pages"));
    ASSERT_TRUE(QFile::link(victim, f.tmp.file(QStringLiteral("pages/1.WMF"))));
    ASSERT_TRUE(QFile::link(victim, f.tmp.file(QStringLiteral("pages/1.EMF"))));
    for (const QStringList &args : {QStringList{"pages", "doc.rtf", "pages"}, QStringList{"pages", "--emf", "doc.rtf", "pages"}}) {
        const ToolRun r = ru4tool(args, f.tmp.path());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    EXPECT_EQ(f.tmp.read(QStringLiteral("victim.txt")), "keep me");
    for (const char *page : {"pages/1.WMF", "pages/1.EMF"}) {
        const QFileInfo written(f.tmp.file(QLatin1String(page)));
        EXPECT_FALSE(written.isSymLink()) << page;
        EXPECT_TRUE(written.isFile()) << page;
        EXPECT_GT(written.size(), 100) << page;
    }
    // A link planted at a page's name that points to a pipe is refused, the pipe kept.
    QFile::remove(f.tmp.file(QStringLiteral("pages/1.WMF")));
    ASSERT_TRUE(QFile::link(f.tmp.file(QStringLiteral("pipe")), f.tmp.file(QStringLiteral("pages/1.WMF"))));
    const ToolRun refused = ru4tool({"pages", "doc.rtf", "pages"}, f.tmp.path());
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("It is a pipe, not a file."))) << refused.err.toStdString();
    EXPECT_TRUE(isFifo(f.tmp.file(QStringLiteral("pipe"))));
}

// A write that fails (here past the file size limit, as on a full disk) names the system's
// reason and leaves the file as it was.
TEST(Ru4ToolFiles, FailedWritesNameTheSystemsReason) {
    TempFolder tmp;
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "P\xc5\x99\xc3\xadli\xc5\xa1 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88\n";
    tmp.write(QStringLiteral("text.txt"), text);
    tmp.write(QStringLiteral("doc.rtf"), "{\\rtf1 " + QByteArray(1000000, 'x') + "}");
    const struct {
        QStringList args;
        const char *named;
    } cases[] = {
        {{"reencode", "text.txt", "utf16"}, "text.txt"},
        {{"convert", "doc.rtf", "text.txt"}, "text.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun r = ru4::test::runToolWithFileLimit(QStringLiteral(RU4TOOL_PATH), c.args, tmp.path(), text.size() + 1000);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("Unknown error"))) << r.err.toStdString();
        EXPECT_EQ(tmp.read(QStringLiteral("text.txt")), text);
    }
}
