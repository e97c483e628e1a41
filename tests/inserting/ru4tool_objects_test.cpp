// ru4tool objects and extract-object, run as a user runs them.

#include "inserting/insert_object.h"
#include "platform/picture/metafile.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "platform/textformat/text_properties.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextImageFormat>

#include <cstring>
#include <sys/stat.h>

using ru4::test::TempFolder;
using ru4::test::ToolRun;

namespace {
// Runs the built ru4tool with args. The tests pass bare names such as doc.rtf, which they wrote
// into folder, so folder is where those names are found.
ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}
}  // namespace

TEST(Ru4ToolObjects, ListsAndExtractsEmbeddedFiles) {
    TempFolder tmp;
    QByteArray bytes;
    // 7 shares no factor with 256, so the first 256 values of i*7 land on every byte value once,
    // zero included. Past 255 a value wraps: i = 37 gives 259, stored as the byte 3. Zero recurs
    // at i = 256, 512 and 768.
    for (int i = 0; i < 1000; ++i)
        bytes.append(static_cast<char>(i * 7));
    const QString source = tmp.write("data.bin", bytes);
    ru4::RichEdit editor;
    editor.replaceSelection("a ");
    // Two objects: data.bin packaged from the file, then a new text object with no path, which the
    // listing shows as an empty Dokument.txt.
    ru4::embedObject(editor, {ru4::InsertObjectChoice::Kind::FromFile, source, false});
    ru4::embedObject(editor, {ru4::InsertObjectChoice::Kind::NewText, {}, false});
    tmp.write("doc.rtf", ru4::rtf::save(editor.document()));
    // The listing and extraction below read the converted .ru4 copy, not the RTF.
    ASSERT_EQ(ru4tool({"convert", "doc.rtf", "doc.ru4"}, tmp.path()).code, 0);

    const ToolRun list = ru4tool({"objects", "doc.ru4"}, tmp.path());
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    // Each row holds, separated by tabs: the number counted from 1, the class, the content size in
    // bytes and the label.
    EXPECT_EQ(list.out, QStringLiteral("1\tPackage\t1000\tdata.bin\n2\tPackage\t0\tDokument.txt\n"));

    const ToolRun extract = ru4tool({"extract-object", "doc.ru4", "1", "copy.bin"}, tmp.path());
    ASSERT_EQ(extract.code, 0) << extract.err.toStdString();
    EXPECT_EQ(tmp.read("copy.bin"), bytes);

    // An object number past the count and a missing file both end with code 1. A word where a
    // number belongs ends with code 2.
    const struct {
        QStringList args;
        int code;
        const char *error;
    } bad[] = {
        {{"extract-object", "doc.ru4", "3", "x"}, 1, "has 2 embedded objects"},
        {{"extract-object", "doc.ru4", "zero", "x"}, 2, "is not an object number"},
        {{"objects", "missing.rtf"}, 1, "missing.rtf"},
    };
    for (const auto &b : bad) {
        const ToolRun r = ru4tool(b.args, tmp.path());
        EXPECT_EQ(r.code, b.code) << b.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(b.error))) << r.err.toStdString();
    }
}

namespace {
// A document holding the packaged files as embedded objects.
QByteArray documentWithPackages(const QList<ru4::PackagedFile> &files) {
    ru4::RichEdit editor;
    for (const ru4::PackagedFile &file : files) {
        QTextImageFormat format;
        format.setName(QStringLiteral("rtfimage://%1.object").arg(&file - files.constData()));
        QImage shown(16, 16, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        // The gray 16x16 image is registered under that name so the object has a picture to show.
        // The object's own data travels in the two properties set next.
        editor.document()->addResource(QTextDocument::ImageResource, QUrl(format.name()), shown);
        format.setWidth(16);
        format.setHeight(16);
        format.setProperty(ru4::text::ObjectDataProperty, ru4::packageObjectData(file));
        format.setProperty(ru4::text::ObjectClassProperty, QStringLiteral("Package"));
        QTextCursor cursor = editor.textCursor();
        cursor.insertImage(format);
    }
    return ru4::rtf::save(editor.document());
}
}  // namespace

// Labels come from the document: printed escaped, they add no rows and send the terminal nothing.
TEST(Ru4ToolObjects, ListsLabelsEscaped) {
    TempFolder tmp;
    // The first label's newline and tabs would forge a second row. The second label holds escape
    // and bell control bytes, and the third a backslash and a non-ASCII letter. The sizes 5, 1 and
    // 0 are the lengths of "12345", "x" and the empty content.
    tmp.write("doc.rtf", documentWithPackages({{QStringLiteral("a.txt\n2\tPackage\t5\tfake.txt"), {}, "12345"},
                                               {QStringLiteral("b\x1b]0;title\x07.txt"), {}, "x"},
                                               {QStringLiteral("c\\d \u017e.txt"), {}, ""}}));
    const ToolRun list = ru4tool({"objects", "doc.rtf"}, tmp.path());
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    // Control characters are written as \n, \t or \x followed by two hex digits. A backslash is
    // doubled, and ž passes unchanged.
    EXPECT_EQ(list.out, QStringLiteral("1\tPackage\t5\ta.txt\\n2\\tPackage\\t5\\tfake.txt\n"
                                       "2\tPackage\t1\tb\\x1b]0;title\\x07.txt\n"
                                       "3\tPackage\t0\tc\\\\d \u017e.txt\n"));
    const ToolRun help = ru4tool({"help", "objects"}, tmp.path());
    EXPECT_TRUE(help.out.contains(QLatin1String("as ls prints them"))) << help.out.toStdString();
}

// A failed write leaves the old file whole and names the system's reason; a target that is no
// regular file is refused before anything is written.
TEST(Ru4ToolObjects, ExtractKeepsTheOldFileWhenAWriteFailsAndRefusesNonFiles) {
    TempFolder tmp;
    const QByteArray big(200000, 'b');
    tmp.write("doc.rtf", documentWithPackages({{QStringLiteral("big.bin"), {}, big}}));
    tmp.write("old.bin", "the old file");
    // The file limit of 100000 sits below the object's 200000 bytes, so the write must fail part
    // way through.
    const ToolRun full = ru4::test::runToolWithFileLimit(QStringLiteral(RU4TOOL_PATH), {"extract-object", "doc.rtf", "1", "old.bin"}, tmp.path(), 100000);
    EXPECT_EQ(full.code, 1) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << full.err.toStdString();
    EXPECT_TRUE(full.err.contains(QLatin1String("old.bin"))) << full.err.toStdString();
    EXPECT_EQ(tmp.read("old.bin"), "the old file");
    // Only doc.rtf and old.bin remain. Hidden files are counted too, so a dot-named leftover would
    // also fail this check.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary file left

    const QString pipe = tmp.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, tmp.file("to-pipe")));
    // The link is judged by what it points to: both names are refused as a pipe, and each message
    // quotes the name as it was given.
    for (const char *target : {"pipe", "to-pipe"}) {
        const ToolRun r = ru4tool({"extract-object", "doc.rtf", "1", target}, tmp.path());
        EXPECT_EQ(r.code, 1) << target;
        EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\"").arg(QLatin1String(target)))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("It is a pipe, not a file."))) << r.err.toStdString();
    }
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    // The pipe is still a FIFO afterwards, so refusing it did not replace it with a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Written through a temporary file, the copy is whole.
    const ToolRun ok = ru4tool({"extract-object", "doc.rtf", "1", "old.bin"}, tmp.path());
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(tmp.read("old.bin"), big);
}

// Documents from word processors carry metafile pictures with text. The commands that only read
// a document draw none of its pictures, so they run without a GUI application and its fonts.
TEST(Ru4ToolObjects, CommandsReadDocumentsWithMetafileText) {
    TempFolder tmp;
    const QByteArray emf = ru4::picture::writeMetafile(
        [](QPainter &p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(20);
            p.setFont(font);
            p.drawText(QPointF(5, 30), QStringLiteral("Text in a picture"));
        },
        QSize(200, 50), 96, ru4::picture::MetafileKind::Emf);
    const QByteArray wmf = ru4::picture::writeMetafile(
        [](QPainter &p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(20);
            p.setFont(font);
            p.drawText(QPointF(5, 30), QStringLiteral("Text in a picture"));
        },
        QSize(200, 50), 96, ru4::picture::MetafileKind::Wmf);
    QByteArray rtf = documentWithPackages({{QStringLiteral("a.txt"), {}, "abc"}});
    rtf.truncate(rtf.lastIndexOf('}'));  // before the document's closing brace
    // picwgoal and pichgoal are in twips: 3000 / 1440 × 96 = 200 and 750 / 1440 × 96 = 50 pixels,
    // the size the metafiles were drawn at.
    rtf += "\\par Slovo {\\pict\\emfblip\\picwgoal3000\\pichgoal750 " + emf.toHex() + "}{\\pict\\wmetafile8\\picwgoal3000\\pichgoal750 " +
           wmf.mid(22).toHex() + "}}";
    tmp.write("doc.rtf", rtf);
    // The dictionary lists the document's one plain word for the spell run.
    tmp.write("words.dic", "Slovo\r\n");
    const QStringList commands[] = {
        {"convert", "doc.rtf", "copy.ru4"},
        {"convert", "doc.rtf", "copy.txt"},
        {"objects", "doc.rtf"},
        {"extract-object", "doc.rtf", "1", "a.txt"},
        {"spell", "--list", "words.dic", "--no-system", "doc.rtf"},
    };
    for (const QStringList &args : commands) {
        const ToolRun r = ru4tool(args, tmp.path());
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        // A message naming QGuiApplication on stderr is taken as a sign that the command needed a
        // GUI application.
        EXPECT_FALSE(r.err.contains(QLatin1String("QGuiApplication"))) << r.err.toStdString();
    }
    // The pictures travel as they were.
    ASSERT_EQ(ru4tool({"convert", "copy.ru4", "back.rtf"}, tmp.path()).code, 0);
    // Removing CRLF undoes any line wrapping of the hex, and lowering the case matches toHex,
    // which writes lowercase digits. The first 200 bytes of each picture become 400 hex
    // characters.
    const QByteArray back = tmp.read("back.rtf").replace("\r\n", "").toLower();
    EXPECT_TRUE(back.contains(emf.left(200).toHex()));
    EXPECT_TRUE(back.contains(wmf.mid(22, 200).toHex()));
}
