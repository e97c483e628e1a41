// Bitmap and HTML exports, the converter lists and the clear errors of a machine without
// LibreOffice; none of these start LibreOffice.
#include "office_fixture.h"

#include "documents/document_kinds.h"
#include "office/document_export.h"
#include "office/libreoffice_converter.h"
#include "platform/richview/rich_view.h"
#include "platform/ui/progress_gauge.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ru4::test {
namespace {

using office::OfficeBridge;
using office::OfficeSetup;

// Builds "Radek 1" up to "Radek <count>"; a count of zero or less gives an empty list.
QStringList numberedLines(int count, const QString &word = QStringLiteral("Radek")) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1 %2").arg(word).arg(i);
    return lines;
}

// True at the first pixel darker than mid grey (qGray under 128) in rows top up to bottom; rows
// past the image height are skipped, so bottom may exceed it.
bool hasInk(const QImage &image, int top, int bottom) {
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// A set-up whose LibreOffice parts are all missing.
OfficeSetup missingOffice() {
    OfficeSetup s;
    // These package names are what the error text must name, as checked in
    // MissingLibreOfficeGivesAClearErrorAndChangesNothing.
    s.missingPackages = {QStringLiteral("libreoffice-writer-nogui"), QStringLiteral("python3-uno")};
    return s;
}

// A set-up that finds everything but is never started.
OfficeSetup presentOffice() {
    OfficeSetup s;
    // /bin/false as both programs, so anything that did get launched would only fail at once.
    s.python = QStringLiteral("/bin/false");
    s.soffice = QStringLiteral("/bin/false");
    s.canShowWindows = true;
    return s;
}

TEST(BitmapExport, LongDocumentGivesItsTopAtTheEditorsSize) {
    OfficeFixture f;
    f.startWithDocument();
    f.appendLines(numberedLines(300));
    QApplication::processEvents();
    RichEdit &editor = *f.editor();
    // The document must be over twice the viewport's height, so its end surely lies outside what
    // is rendered.
    ASSERT_GT(editor.document()->size().height(), editor.viewport()->height() * 2);

    const QImage top = office::renderEditorTop(editor);
    // The rendered picture has exactly the editor viewport's size, not the document's.
    EXPECT_EQ(top.size(), editor.viewport()->size());
    EXPECT_TRUE(hasInk(top, 0, 40)) << "the first lines are drawn";

    // What lies below the editor's height is not drawn; the first line is.
    QTextCursor last(editor.document()->lastBlock());
    last.movePosition(QTextCursor::EndOfBlock);
    // Text appended at the very end lies below the viewport, so the picture stays identical.
    last.insertText(QStringLiteral(" zmena"));
    EXPECT_EQ(office::renderEditorTop(editor), top);
    QTextCursor first(editor.document()->firstBlock());
    // A wide insertion into the first line changes the visible top, so the picture must differ.
    first.insertText(QStringLiteral("WWWWWWWW "));
    EXPECT_NE(office::renderEditorTop(editor), top);
}

TEST(BitmapExport, FileFormatFollowsTheNameAndTheChosenType) {
    struct Case {
        const char *typed;
        int type;
        const char *written;
        const char *format;
    };
    const Case cases[] = {
        {"obr", 2, "obr.bmp", "bmp"},          // BMP type, no extension: ".bmp"
        {"obr", 1, "obr.jpg", "jpeg"},         // the dialog's default extension
        {"obr.jpg", 1, "obr.jpg", "jpeg"},     // JPEG data under .jpg, which viewers accept
        {"obr.jpeg", 2, "obr.jpeg", "jpeg"},   // the name's extension wins over the type
        {"obr.bmp", 1, "obr.bmp", "bmp"},
    };
    for (const Case &c : cases) {
        // A fresh fixture for each case, so neither files nor queued answers carry over between
        // cases.
        OfficeFixture f;
        f.startWithDocument();
        f.appendLines(numberedLines(5));
        // Queues the save dialog's answer: the full path as typed and the chosen type index.
        f.prompts.answerFile(f.dir.file(QString::fromLatin1(c.typed)), c.type);
        ASSERT_TRUE(click(f.item("DoBMP1")));
        const QString written = f.dir.file(QString::fromLatin1(c.written));
        // On failure it reports how many prompts were shown and what the folder holds.
        ASSERT_TRUE(QFile::exists(written)) << c.typed << f.prompts.shown().size() << QDir(f.dir.path()).entryList().join(u' ').toStdString();
        const QByteArray bytes = f.dir.read(QString::fromLatin1(c.written));
        if (QByteArray(c.format) == "bmp") {
            // A BMP file begins with the bytes "BM".
            EXPECT_TRUE(bytes.startsWith("BM")) << c.typed;
            // Lossless: the file holds exactly the rendered editor.
            EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_RGB32),
                      office::renderEditorTop(*f.editor()).convertToFormat(QImage::Format_RGB32));
            // The export also keeps the same picture in JvImage1.
            EXPECT_EQ(QImage(written).convertToFormat(QImage::Format_RGB32), f.exports().JvImage1());
        } else {
            // JPEG data begins with the bytes FF D8 FF; being lossy, only its size is compared
            // below.
            EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << c.typed;
            EXPECT_EQ(QImage(written).size(), f.editor()->viewport()->size());
        }
        // A successful export shows no message.
        EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();
    }
}

TEST(BitmapExport, DialogTypeChangeAndCancel) {
    OfficeFixture f;
    f.startWithDocument();
    FileDialogRequest &dialog = f.exports().saveDialog4();
    // The filter alternates description and pattern, so index 1 is JPG and index 2 BMP.
    EXPECT_EQ(dialog.filter, QStringLiteral("JPG|*.jpg;*.jpeg|BMP|*.bmp"));
    EXPECT_EQ(dialog.defaultExtension, QStringLiteral("jpg"));
    // Switching the type in the dialog switches the extension added to a bare name.
    dialog.typeChanged(2, {});
    EXPECT_EQ(dialog.defaultExtension, QStringLiteral("bmp"));
    dialog.typeChanged(1, {});
    EXPECT_EQ(dialog.defaultExtension, QStringLiteral("jpg"));

    // No answer means the dialog was cancelled; no picture of either extension, upper case
    // included, may appear.
    f.prompts.answerFile(std::nullopt);
    ASSERT_TRUE(click(f.item("DoBMP1")));
    EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.bmp")}).isEmpty());
}

TEST(HtmlExport, WritesTextFontsColoursAndAlignmentInUtf8) {
    OfficeFixture f;
    f.startWithDocument();
    f.appendLines({QStringLiteral("Příliš žluťoučký kůň <a> & \"b\""), QStringLiteral("Na střed"), QStringLiteral("Červený")});
    f.makeBold(QStringLiteral("žluťoučký"));
    // Block number 1 is the second appended line, "Na střed", which gets centred.
    QTextCursor centre(f.editor()->document()->findBlockByNumber(1));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centre.mergeBlockFormat(centred);
    QTextCursor red = f.editor()->document()->find(QStringLiteral("Červený"));
    QTextCharFormat redFormat;
    redFormat.setForeground(QColor(255, 0, 0));
    redFormat.setFontFamilies({QStringLiteral("DejaVu Serif")});
    redFormat.setFontPointSize(14);
    red.mergeCharFormat(redFormat);
    f.editor()->setModified(false);

    f.prompts.answerFile(f.dir.file("stranka"), 1);
    ASSERT_TRUE(click(f.item("DoHTML1")));
    ASSERT_EQ(f.prompts.shown().size(), 1);
    const FileDialogRequest &asked = f.prompts.shown().first().request;
    EXPECT_EQ(asked.title, QStringLiteral("Where to save exported HTML?"));
    EXPECT_EQ(asked.filter, QStringLiteral("HTML documents|*.html;*.htm"));
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("html"));
    // An untitled document offers no file name.
    EXPECT_TRUE(asked.fileName.isEmpty());
    // An untitled document: the dialog starts in the user's documents folder, not the program's.
    EXPECT_FALSE(asked.initialDir.isEmpty());
    EXPECT_NE(QDir(asked.initialDir), QDir(f.dir.path()));

    const QString html = QString::fromUtf8(f.dir.read("stranka.html"));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // An untitled document gives an empty title element.
    EXPECT_TRUE(html.contains(QStringLiteral("<title></title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Příliš ")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;a&gt; &amp; &quot;b&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold\">žluťoučký</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("text-align:center\">Na střed</p>")));
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:'DejaVu Serif';font-size:14pt;color:#ff0000\">Červený")));
    EXPECT_TRUE(f.prompts.messages().isEmpty());

    // tidy is optional here; without it the HTML check is skipped rather than failed.
    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    if (tidy.isEmpty())
        GTEST_SKIP() << "tidy is not installed";
    QProcess check;
    check.start(tidy, {QStringLiteral("-e"), QStringLiteral("-q"), f.dir.file("stranka.html")});
    ASSERT_TRUE(check.waitForFinished(30000));
    // tidy exits with 2 on errors, so 0 or 1 (warnings at most) passes.
    EXPECT_LT(check.exitCode(), 2) << check.readAllStandardError().toStdString();  // 2: errors
}

TEST(HtmlExport, CancelWritesNothingAndNoTabDoesNothing) {
    OfficeFixture f;
    f.startWithDocument();
    f.appendLines({QStringLiteral("text")});
    f.prompts.answerFile(std::nullopt);
    ASSERT_TRUE(click(f.item("DoHTML1")));
    // Both upper and lower case extensions are checked, so no file of either name was written.
    EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.HTML"), QStringLiteral("*.html")}).isEmpty());

    f.tabs().destroyActive();
    f.prompts.clear();
    // The handler is called directly after the last tab is gone; it must return without asking
    // anything.
    f.exports().DoHTML1Click();
    EXPECT_TRUE(f.prompts.shown().isEmpty());
}

TEST(OfficeConverters, ListsFollowTheProgramsOwnTypes) {
    OfficeFixture f;
    f.start();
    // The test's program folder has no helper: the lists are empty.
    EXPECT_EQ(f.form->files().openDialog1().filter, QString::fromLatin1(kOpenFilter));
    EXPECT_EQ(f.form->files().saveDialog5().filter, QString::fromLatin1(kSaveFilter));

    f.exports().useBridge(std::make_shared<OfficeBridge>(presentOffice()));
    const QStringList open = f.form->files().openDialog1().filter.split(u'|');
    const QStringList save = f.form->files().saveDialog5().filter.split(u'|');
    // Type 9 is the first converter type of the open dialog, type 24 the first of the second
    // save dialog.
    ASSERT_EQ(open.size(), 2 * (8 + 7));
    EXPECT_EQ(open[2 * 8], QStringLiteral("Word 97-2003"));
    EXPECT_EQ(open[2 * 8 + 1], QStringLiteral("*.doc"));
    EXPECT_EQ(open[2 * 9 + 1], QStringLiteral("*.docx;*.docm"));
    EXPECT_EQ(open.mid(2 * 10 + 1).join(u' '),
              QStringLiteral("*.odt WordPerfect *.wpd Works *.wps StarWriter *.sdw RTF (Word) *.rtf"));
    // The save dialog has 23 own types and 3 converter ones, 52 entries in all.
    ASSERT_EQ(save.size(), 2 * (23 + 3));
    EXPECT_EQ(save.mid(2 * 23).join(u'|'), QStringLiteral("Word 97-2003|*.doc|Word|*.docx|OpenDocument|*.odt"));

    f.exports().useBridge(std::make_shared<OfficeBridge>(missingOffice()));
    // A bridge whose parts are missing brings the built-in open filter back.
    EXPECT_EQ(f.form->files().openDialog1().filter, QString::fromLatin1(kOpenFilter));
}

TEST(OfficeExports, MissingLibreOfficeGivesAClearErrorAndChangesNothing) {
    OfficeFixture f;
    f.startWithDocument();
    f.appendLines({QStringLiteral("Text zůstává")});
    f.exports().useBridge(std::make_shared<OfficeBridge>(missingOffice()));
    // Marked saved so the loop can check that a failed export leaves the flag untouched.
    f.tabs().setSaved(f.tabs().activeTab(), true);
    for (const char *command : {"DoOpenOffice1", "Dowordu1"}) {
        f.prompts.clear();
        ASSERT_TRUE(click(f.item(command)));
        ASSERT_EQ(f.prompts.messages().size(), 1) << command;
        const QString shown = f.prompts.messages().first();
        EXPECT_TRUE(shown.contains(QStringLiteral("install libreoffice-writer-nogui and python3-uno"))) << shown.toStdString();
        EXPECT_EQ(f.editor()->document()->toPlainText(), QStringLiteral("Text zůstává"));
        // A failed export leaves no selection behind.
        EXPECT_FALSE(f.editor()->textCursor().hasSelection()) << command;
        EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab())) << command;
    }
    // Neither failed export ever started the office.
    EXPECT_FALSE(f.exports().bridge()->running());


    // An office without window system support cannot show the exported document.
    OfficeSetup noWindows = presentOffice();
    // Everything is found but windows cannot be shown, so opening in the office gets its own
    // message, here in the built-in Czech text.
    noWindows.canShowWindows = false;
    f.exports().useBridge(std::make_shared<OfficeBridge>(noWindows));
    f.prompts.clear();
    ASSERT_TRUE(click(f.item("DoOpenOffice1")));
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages().first().contains(QString::fromUtf8("nainstalujte libreoffice-writer")));

    // Without a document tab the word processor export does nothing at all.
    f.tabs().destroyActive();
    f.prompts.clear();
    f.exports().Dowordu1Click();
    EXPECT_TRUE(f.prompts.shown().isEmpty());
}

// A target that is no regular file (a pipe, or a link to one) is refused before the office is
// asked, with the reason, and stays as it was.
TEST(OfficeExports, ATargetThatIsNoRegularFileIsRefused) {
    ru4::test::TempFolder dir;
    const QString pipe = dir.file(QStringLiteral("pipe.docx"));
    // A named pipe readable and writable only by the owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.file(QStringLiteral("link.docx"));
    // A symbolic link to the pipe; both must be refused for the same reason.
    ASSERT_TRUE(QFile::link(pipe, link));
    office::LibreOfficeConverter converter(std::make_shared<OfficeBridge>(presentOffice()));
    RichViewEdit view;
    for (const QString &target : {pipe, link}) {
        SCOPED_TRACE(target.toStdString());
        // exportFile reports the refusal by returning false, with the reason kept in lastProblem.
        EXPECT_FALSE(converter.exportFile(view, target, 0));
        EXPECT_TRUE(converter.lastProblem().contains(QLatin1String("It is a pipe, not a file.")))
            << converter.lastProblem().toStdString();
        struct stat st{};
        // lstat does not follow links, so this confirms the pipe itself is still a FIFO and was
        // not replaced.
        ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // The link also stays a link rather than being overwritten by a regular file.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST(OfficeExports, ConversionProgressTurnsTheBarFromGreenToRed) {
    OfficeFixture f;
    f.start();
    ProgressGauge *gauge = f.form->findChild<ProgressGauge *>(QStringLiteral("Gauge1"));
    ASSERT_NE(gauge, nullptr);
    // With a maximum of 100 the gauge value equals the percent handed in.
    gauge->setMaximum(100);
    const struct {
        int percent;
        QColor colour;
    } cases[] = {{0, QColor(0, 255, 0)}, {20, QColor(51, 204, 0)}, {100, QColor(255, 0, 0)}};
    for (const auto &c : cases) {
        f.exports().MyConversionProgress(c.percent);
        EXPECT_EQ(gauge->value(), c.percent);
        EXPECT_EQ(gauge->barColor(), c.colour) << c.percent;
    }
}

TEST(Ru4toolExports, HtmlAndBitmap) {
    TempFolder dir;
    // A minimal RTF: "den" in bold, then a centred paragraph "Stred"; \fs24 is in half points, so
    // 12pt.
    const QString in = dir.write("vstup.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Dobry {\\b den}\\par\\qc Stred\\par}");
    ToolRun html = runTool(QStringLiteral(RU4TOOL_PATH), {QStringLiteral("html"), in, dir.file("out.html")}, dir.path());
    ASSERT_EQ(html.code, 0) << html.err.toStdString();
    const QString page = QString::fromUtf8(dir.read("out.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("font-weight:bold\">den</span>")));
    // The centred paragraph carries the RTF font and its size converted to points.
    EXPECT_TRUE(page.contains(QStringLiteral("text-align:center\"><span style=\"font-family:'DejaVu Sans';font-size:12pt\">Stred")));

    const struct {
        const char *name;
        const char *magic;
    } pictures[] = {{"a.bmp", "BM"}, {"a.jpg", "\xFF\xD8\xFF"}, {"a.jpeg", "\xFF\xD8\xFF"}};
    for (const auto &p : pictures) {
        ToolRun r = runTool(QStringLiteral(RU4TOOL_PATH),
                            {QStringLiteral("bitmap"), in, dir.file(QString::fromLatin1(p.name)), QStringLiteral("--width"),
                             QStringLiteral("320"), QStringLiteral("--height"), QStringLiteral("40")},
                            dir.path());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(dir.read(QString::fromLatin1(p.name)).startsWith(p.magic)) << p.name;
        const QImage image(dir.file(QString::fromLatin1(p.name)));
        EXPECT_EQ(image.size(), QSize(320, 40));
        EXPECT_TRUE(hasInk(image, 0, 40)) << p.name;
    }
    ToolRun wrong = runTool(QStringLiteral(RU4TOOL_PATH), {QStringLiteral("bitmap"), in, dir.file("a.png")}, dir.path());
    // Exit code 2 for an extension other than .bmp, .jpg or .jpeg, with the accepted ones named in
    // the error.
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral(".bmp, .jpg or .jpeg")));
    // The refused target is never written.
    EXPECT_FALSE(QFile::exists(dir.file("a.png")));
}

}  // namespace
}  // namespace ru4::test
