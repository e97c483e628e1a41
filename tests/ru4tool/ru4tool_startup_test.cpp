/*
 * Tests how ru4tool picks between a console and a GUI application, and how the quick program
 * behaves when run as its own process. ru4tool() starts the binary in a temporary folder and
 * returns its exit code and both outputs. When LD_DEBUG=libs is set, the dynamic loader's messages
 * on standard error let a test see which shared libraries were loaded. metafileWithText,
 * rtfWithPicture and utf16WithMark build input documents in memory, and TempFolder writes them to
 * disk before each check.
 */
#include "documents/compressed_document.h"
#include "platform/picture/metafile.h"
#include "ru4tool/application_choice.h"
#include "support/temp_folder.h"

#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <gtest/gtest.h>

using ru4::test::TempFolder;

namespace {

// Result of one run; code stays -1 when the program did not exit normally.
struct ToolRun {
    int code = -1;
    QString out, err;
};

// Runs the quick ru4tool; with libraries set, the dynamic loader names every library it loads
// on the error output.
ToolRun ru4tool(const QStringList &args, const QString &folder, bool libraries = false) {
    QProcess p;
    p.setWorkingDirectory(folder);
    // Starts from the caller's whole environment, so a traced run differs from a plain one only by
    // LD_DEBUG.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (libraries)
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RU4TOOL_PATH), args);
    // Waits at most 60 seconds; whatever the program wrote up to then is read afterwards.
    p.waitForFinished(60000);
    // A crash maps to -1, so checks against 0 or 2 fail instead of reading a leftover exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A Windows metafile that holds a line of text, drawn with a font.
QByteArray metafileWithText() {
    // A 200×80 picture at 96 dpi with a line of text inside a frame, used as the metafile payload
    // of the RTF inputs below.
    return ru4::picture::writeMetafile(
        [](QPainter &p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(20);
            p.setFont(font);
            p.drawText(QPointF(10, 40), QStringLiteral("Metafile text"));
            p.drawRect(QRect(5, 5, 180, 60));
        },
        QSize(200, 80), 96, ru4::picture::MetafileKind::Wmf);
}

// Puts one \pict group between "Before" and "After" paragraphs; kindWord becomes the picture's
// control word and data is written as hex digits, so the bytes 0x01 0x02 appear as "0102". The
// size words are fixed whatever the data.
QByteArray rtfWithPicture(const QByteArray &kindWord, const QByteArray &data) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before\\par{\\pict\\" + kindWord +
           "\\picw5292\\pich2117\\picwgoal3000\\pichgoal1200 " + data.toHex() + "}\\par After\\par}";
}

// After the two mark bytes each ASCII byte is followed by a zero byte, so "ab" becomes the mark,
// then 'a', 0, 'b', 0.
QByteArray utf16WithMark(const QByteArray &ascii) {
    QByteArray out("\xFF\xFE", 2);
    for (const char c : ascii)
        out.append(c).append('\0');
    return out;
}

// ---- Which application ----------------------------------------------------------------

TEST(ApplicationChoice, ConversionsThatMeetMetafilesGetTheGuiApplication) {
    TempFolder dir;
    const QByteArray wmf = metafileWithText();
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A");
    // mayHold is the expected answer per file. The rows show the answer follows the picture
    // control word, not the picture bytes: utf16.rtf carries only "0102" as data and still counts,
    // the pngblip picture does not, a .txt that names \wmetafile8 does not, and an .rvf counts
    // whatever it holds.
    const struct {
        const char *name;
        QByteArray bytes;
        bool mayHold;
    } cases[] = {
        {"plain.rtf", "{\\rtf1\\ansi Hello\\par}", false},
        {"wmf.rtf", rtfWithPicture("wmetafile8", wmf), true},
        {"emf.rtf", rtfWithPicture("emfblip", QByteArray(40, '\1')), true},
        {"png.rtf", rtfWithPicture("pngblip", png), false},
        {"utf16.rtf", utf16WithMark(rtfWithPicture("wmetafile8", "0102")), true},
        {"utf16plain.rtf", utf16WithMark("{\\rtf1\\ansi Hello\\par}"), false},
        {"wmf.ru4", ru4::CompressStream(rtfWithPicture("wmetafile8", wmf)), true},
        {"plain.ru4", ru4::CompressStream("{\\rtf1\\ansi Hello\\par}"), false},
        {"broken.ru4", "not a packed document", false},
        {"words.txt", "a text that names \\wmetafile8 but holds no picture", false},
        {"any.rvf", "-", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ru4tool::mayHoldMetafilePictures(dir.write(QString::fromLatin1(c.name), c.bytes)), c.mayHold)
            << c.name;
    // A file that does not exist gives false rather than an error.
    EXPECT_FALSE(ru4tool::mayHoldMetafilePictures(dir.file(QStringLiteral("missing.rtf"))));

    const QString withPicture = dir.file(QStringLiteral("wmf.rtf"));
    const QString plain = dir.file(QStringLiteral("plain.rtf"));
    // A Command with only its name and gui flag set.
    const auto command = [](const char *name, bool gui) {
        ru4tool::Command c;
        c.name = QString::fromLatin1(name);
        c.gui = gui;
        return c;
    };
    // For convert the input decides: the RTF with a metafile needs the GUI application, the plain
    // one does not.
    EXPECT_TRUE(ru4tool::needsGuiApplication(command("convert", false), {withPicture, QStringLiteral("out.txt")}));
    EXPECT_FALSE(ru4tool::needsGuiApplication(command("convert", false), {plain, QStringLiteral("out.txt")}));
    // A command flagged gui needs it even for a plain input.
    EXPECT_TRUE(ru4tool::needsGuiApplication(command("pdf", true), {plain, QStringLiteral("out.pdf")}));
    // find and reencode never need it, even when their first argument holds a metafile.
    EXPECT_FALSE(ru4tool::needsGuiApplication(command("find", false), {withPicture}));
    EXPECT_FALSE(ru4tool::needsGuiApplication(command("reencode", false), {withPicture, QStringLiteral("utf8")}));
}

// ---- The quick program ------------------------------------------------------------------

TEST(QuickTool, ConvertsADocumentWithAMetafileThatHoldsText) {
    TempFolder dir;
    dir.write(QStringLiteral("in.rtf"), rtfWithPicture("wmetafile8", metafileWithText()));
    // Traced, so the error output can afterwards be searched for the offscreen platform plugin.
    const ToolRun toText = ru4tool({QStringLiteral("convert"), QStringLiteral("in.rtf"), QStringLiteral("out.txt")},
                               dir.path(), true);
    // Only the last 2000 characters of the long loader trace are shown on failure.
    ASSERT_EQ(toText.code, 0) << toText.err.right(2000).toStdString();
    const QByteArray text = dir.read(QStringLiteral("out.txt"));
    EXPECT_TRUE(text.contains("Before")) << text.constData();
    EXPECT_TRUE(text.contains("After")) << text.constData();
    // The picture was drawn on the offscreen platform.
    EXPECT_TRUE(toText.err.contains(QLatin1String("libqoffscreen"))) << "no GUI application";

    // Packs to .ru4 and unpacks back to RTF, untraced, to check the picture survives both steps.
    const ToolRun packed = ru4tool({QStringLiteral("convert"), QStringLiteral("in.rtf"), QStringLiteral("out.ru4")}, dir.path());
    ASSERT_EQ(packed.code, 0) << packed.err.toStdString();
    const ToolRun back = ru4tool({QStringLiteral("convert"), QStringLiteral("out.ru4"), QStringLiteral("back.rtf")}, dir.path());
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_TRUE(dir.read(QStringLiteral("back.rtf")).contains("\\wmetafile")) << "the picture kept";
}

// The quick commands load neither the widgets, nor the GUI platform, nor the network library.
TEST(QuickTool, QuickCommandsLoadOnlyWhatTheyUse) {
    TempFolder dir;
    dir.write(QStringLiteral("in.rtf"), "{\\rtf1\\ansi Hello {\\b world}\\par}");
    dir.write(QStringLiteral("notes.txt"), "plain words");
    // Each entry is one quick command; the files written above give the conversions and reencode
    // something to read.
    const QStringList commands[] = {
        {QStringLiteral("--version")},
        {QStringLiteral("convert"), QStringLiteral("in.rtf"), QStringLiteral("out.txt")},
        {QStringLiteral("convert"), QStringLiteral("in.rtf"), QStringLiteral("out.ru4")},
        {QStringLiteral("reencode"), QStringLiteral("notes.txt"), QStringLiteral("utf8")},
        {QStringLiteral("find"), QStringLiteral("--mask"), QStringLiteral("*.txt"), dir.path()},
        {QStringLiteral("help"), QStringLiteral("pack")},
    };
    for (const QStringList &args : commands) {
        const ToolRun run = ru4tool(args, dir.path(), true);
        EXPECT_EQ(run.code, 0) << args.join(u' ').toStdString() << run.err.right(2000).toStdString();
        // The loader trace names every library it loads, so a missing name means that library was
        // never loaded.
        for (const char *library : {"libQt6Widgets", "libqoffscreen", "libcurl"})
            EXPECT_FALSE(run.err.contains(QLatin1String(library))) << args.join(u' ').toStdString() << ": " << library;
    }
    // RU4_VERSION is a string literal, joined to "ru4tool " at compile time.
    EXPECT_EQ(ru4tool({QStringLiteral("--version")}, dir.path()).out.trimmed(), QStringLiteral("ru4tool " RU4_VERSION));
    EXPECT_EQ(dir.read(QStringLiteral("out.txt")).trimmed(), QByteArray("Hello world"));
    // After reencode the file still holds its words.
    EXPECT_TRUE(dir.read(QStringLiteral("notes.txt")).contains("plain words"));
}

// What the quick program does not hold, the full one beside it answers.
TEST(QuickTool, HandsOtherCommandsToTheFullTool) {
    TempFolder dir;
    dir.write(QStringLiteral("in.rtf"), "{\\rtf1\\ansi Hello {\\b world}\\par}");
    // Without an argument, help lists the commands; each line starts with two spaces, the name and
    // a space, which is what the check matches.
    const ToolRun list = ru4tool({QStringLiteral("help")}, dir.path());
    EXPECT_EQ(list.code, 0);
    for (const char *command : {"convert", "find", "pack", "pdf", "html", "objects", "spell"})
        EXPECT_TRUE(list.out.contains(QStringLiteral("  %1 ").arg(QLatin1String(command)))) << command;

    const ToolRun help = ru4tool({QStringLiteral("help"), QStringLiteral("html")}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(QLatin1String("Usage: ru4tool html"))) << help.out.toStdString();

    // html succeeds and writes its output, so the command reached the full tool.
    const ToolRun html = ru4tool({QStringLiteral("html"), QStringLiteral("in.rtf"), QStringLiteral("out.html")}, dir.path());
    EXPECT_EQ(html.code, 0) << html.err.toStdString();
    EXPECT_TRUE(dir.read(QStringLiteral("out.html")).contains("world"));

    // An unknown name gives exit code 2 and names the command on the error output.
    const ToolRun unknown = ru4tool({QStringLiteral("no-such-command")}, dir.path());
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("unknown command: no-such-command"))) << unknown.err.toStdString();
    EXPECT_EQ(ru4tool({}, dir.path()).code, 2);  // the usage, as ever
}

}  // namespace
