// Pictures and embedded objects: loading by extension, the clipboard, the OLE 1 Package layout,
// the RTF round trip, other word processors' objects, and the properties dialog's actions.

#include "inserting_fixture.h"

#include "inserting/insert_object.h"
#include "inserting/insert_package.h"
#include "platform/picture/metafile.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"
#include "platform/textformat/text_properties.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// Tests inserting pictures and embedded objects, and the packaged-file object data behind them.
// The helpers build inputs and inspect results: a payload holding every byte value three times,
// images encoded in memory, the image formats found in a document, selection of the first of them,
// and object data written as RTF hex lines. Most tests drive the editor through the fixture's menu
// items. They queue the answer to the next file prompt before clicking, then check the inserted
// image format's properties, the clipboard, the saved RTF and the messages shown. The packaging,
// RTF and properties-dialog tests call the same functions directly or through the dialog's named
// buttons.
QByteArray allBytes() {
    QByteArray b;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 256; ++i)
            b.append(static_cast<char>(i));
    return b;
}

// Encodes into an in-memory buffer with the given format name; if QImage::save fails, the returned
// array stays empty.
QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

// The 40-pixel width is the display width that the icon and bitmap cases below expect.
QImage sample() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

// The image formats in a document, in order.
QList<QTextImageFormat> pictures(const QTextDocument *doc) {
    // An embedded object is stored as an image format too, so it is counted here alongside plain
    // pictures.
    QList<QTextImageFormat> found;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found << it.fragment().charFormat().toImageFormat();
    return found;
}

// Selects the first picture of the active editor.
void selectFirstPicture(RichEdit *editor) {
    // If the document holds no picture, the editor's cursor is left as it was.
    const QTextDocument *doc = editor->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                // The selection runs from the fragment's start to one character past it, which
                // covers exactly the object character.
                QTextCursor c(editor->document());
                c.setPosition(it.fragment().position());
                c.setPosition(it.fragment().position() + 1, QTextCursor::KeepAnchor);
                editor->setTextCursor(c);
                return;
            }
}

// Writes two hex digits per byte and a CRLF after every 40th byte, so each full line holds 80
// digits; for 100 bytes, breaks follow bytes 40 and 80, with none at the end.
QByteArray hex(const QByteArray &bytes) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes.mid(i, 1).toHex();
        if (i % 40 == 39)
            out += "\r\n";
    }
    return out;
}

}  // namespace

// The non-ASCII label and path check that both come back unchanged, and the 768-byte payload
// exercises every byte value.
TEST(Package, LayoutAndDamagedData) {
    const PackagedFile file{QStringLiteral("zpráva.bin"), QStringLiteral("/home/u/zpráva.bin"), allBytes()};
    const QByteArray data = packageObjectData(file);
    // OLE 1 header: version 0x0501, embedded, class "Package".
    EXPECT_TRUE(data.startsWith(QByteArray::fromHex("0105000002000000080000005061636b61676500")));
    // The stream ends with an eight-byte trailer, which the truncation loop below leaves out.
    EXPECT_TRUE(data.endsWith(QByteArray::fromHex("0105000000000000")));
    EXPECT_EQ(objectClassOf(data), "Package");
    const auto back = readPackageObjectData(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, file.label);
    EXPECT_EQ(back->originalPath, file.originalPath);
    EXPECT_EQ(back->contents, file.contents);
    // Every cut short stream is refused, none read past its end.
    const qsizetype full = data.size() - 8;  // without the trailing presentation
    // Every length from 0 to one byte short of the trailer is tried, so cuts inside the header,
    // the names and the contents are all covered; the failing length is printed.
    for (qsizetype n = 0; n < full; ++n)
        EXPECT_FALSE(readPackageObjectData(data.left(n))) << n;
    // Another class is no package.
    QByteArray other = data;
    // Overwrites the seven class-name characters that follow the first 12 header bytes with
    // another seven-letter name, so the length field stays valid and only the class differs.
    other.replace(12, 7, "Paintbr");
    EXPECT_FALSE(readPackageObjectData(other));
}

TEST(EmbeddedObject, FileSurvivesTheRtfRoundTripByteForByte) {
    TempFolder dir;
    const QString path = dir.write("data.bin", allBytes());
    RichEdit editor;
    editor.replaceSelection("before ");
    // The object is placed between two pieces of text to check that the surrounding text survives
    // around it.
    embedObject(editor, {InsertObjectChoice::Kind::FromFile, path, false});
    editor.replaceSelection(" after");
    const QByteArray saved = rtf::save(editor.document());
    EXPECT_TRUE(saved.contains("{\\object\\objemb{\\*\\objclass Package}")) << saved.left(400).toStdString();
    EXPECT_TRUE(saved.contains("{\\result {\\pict"));

    RichEdit reread;
    rtf::load(reread.document(), saved);
    // The whole object reads back as a single U+FFFC character between the two texts.
    EXPECT_EQ(reread.document()->toPlainText(), QStringLiteral("before \uFFFC after"));
    selectFirstPicture(&reread);
    // selectedObject reads the object under the selection, which is why the picture is selected
    // first.
    const auto object = selectedObject(reread);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->className, "Package");
    ASSERT_TRUE(object->file);
    EXPECT_EQ(object->file->label, "data.bin");
    EXPECT_EQ(object->file->contents, allBytes());
    // And once more: the object data is written back as it was read.
    EXPECT_EQ(rtf::save(reread.document()), saved);
}

TEST(EmbeddedObject, OtherWordProcessorsObjectsAreKept) {
    const QByteArray packaged = packageObjectData({QStringLiteral("a.txt"), QStringLiteral("C:\\a.txt"), "hello"});
    // The second object's bytes are used only as an opaque payload that must come back unchanged.
    const QByteArray sheet = QByteArray::fromHex("01050000020000000c000000457863656c2e536865657400000000000000000004000000") +
                             QByteArray("\xd0\xcf\x11\xe0", 4);
    // The first object has its class before its size and a metafile result group; the second has
    // its class after its size and no result group, yet both must become objects.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A"
                           "{\\object\\objemb{\\*\\objclass Package}\\objw1440\\objh720{\\*\\objdata " +
                           hex(packaged) +
                           "}{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 0100090000}}}"
                           " B{\\object\\objemb\\objw2000\\objh1000{\\*\\objclass Excel.Sheet.8}{\\*\\objdata " +
                           hex(sheet) + "}} C\\par}";
    RichEdit editor;
    rtf::load(editor.document(), rtf);
    EXPECT_EQ(editor.document()->toPlainText(), QStringLiteral("A\uFFFC B\uFFFC C"));
    const QList<QTextImageFormat> found = pictures(editor.document());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].property(text::ObjectDataProperty).toByteArray(), packaged);
    // The kind comes from the \wmetafile8 keyword in the result group.
    EXPECT_EQ(found[0].stringProperty(text::PictureKindProperty), "wmf");
    EXPECT_EQ(found[1].property(text::ObjectDataProperty).toByteArray(), sheet);
    EXPECT_EQ(found[1].stringProperty(text::ObjectClassProperty), "Excel.Sheet.8");
    // At 20 twips per point, 2000 twips gives 100 points.
    EXPECT_NEAR(found[1].width(), text::pointsToUnits(100), 0.5);  // \objw2000 twips

    const QByteArray saved = rtf::save(editor.document());
    // The first object's class and size keywords are written back in their original order.
    EXPECT_TRUE(saved.contains("{\\object\\objemb{\\*\\objclass Package}\\objw1440\\objh720{\\*\\objdata"));
    EXPECT_TRUE(saved.contains("{\\*\\objclass Excel.Sheet.8}"));
    EXPECT_TRUE(saved.contains("\\wmetafile8"));
    RichEdit again;
    rtf::load(again.document(), saved);
    const QList<QTextImageFormat> kept = pictures(again.document());
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].property(text::ObjectDataProperty).toByteArray(), packaged);
    EXPECT_EQ(kept[1].property(text::ObjectDataProperty).toByteArray(), sheet);
}

// Skipped when no soffice executable is on the path.
TEST(EmbeddedObject, LibreOfficeReadsOurObject) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    TempFolder dir;
    const QString source = dir.write("notes.txt", "embedded text for the test\n");
    RichEdit editor;
    editor.replaceSelection("x ");
    embedObject(editor, {InsertObjectChoice::Kind::FromFile, source, true});
    const QString rtfPath = dir.write("object.rtf", rtf::save(editor.document()));
    QProcess lo;
    // The user profile is kept inside the temporary folder, and the command converts the saved RTF
    // to an .odt file in the same folder.
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("odt"),
                       QStringLiteral("--outdir"), dir.path(), rtfPath});
    // The conversion may take up to 180 seconds.
    ASSERT_TRUE(lo.waitForFinished(180000)) << "LibreOffice did not finish";
    ASSERT_TRUE(QFile::exists(dir.file("object.odt"))) << lo.readAllStandardError().toStdString();
    QProcess unzip;
    // The inline script opens the .odt archive and prints True when some entry named Obj…, other
    // than ObjectReplacements, contains the embedded file's text.
    unzip.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                "print(any(n.startswith('Obj') and not n.startswith('ObjectReplacements') and "
                                "b'embedded text for the test' in z.read(n) for n in z.namelist()))"),
                 dir.file("object.odt")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    // LibreOffice keeps the object as an embedded object of its own, holding the file's bytes.
    EXPECT_EQ(listing.trimmed(), QStringLiteral("True"));
}

TEST(InsertPicture, LoadedByExtensionAndPastedThroughTheClipboard) {
    InsertingFixture f;
    f.open();
    const QByteArray jpeg = encoded(sample(), "JPEG");
    // The upper-case .JPG extension checks that the extension is matched regardless of case.
    const QString jpegPath = f.dir.write("photo.JPG", jpeg);
    f.prompts.answerFile(jpegPath);
    click(f.item("Obrazek1"));
    ASSERT_EQ(f.prompts.shown().size(), 1);
    // The first type lists every kind that can be inserted, PNG and icons included.
    const QString filter = f.prompts.shown()[0].request.filter;
    EXPECT_TRUE(filter.startsWith("All (*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
                                  "*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"))
        << filter.toStdString();
    EXPECT_TRUE(filter.contains("PNG Image (*.png)|*.png|")) << filter.toStdString();
    // The picture replaces the selected XYZ after "abc ".
    EXPECT_EQ(f.text(), QStringLiteral("abc \uFFFC"));
    QList<QTextImageFormat> found = pictures(f.editor()->document());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].stringProperty(text::PictureKindProperty), "jpeg");
    EXPECT_EQ(found[0].property(text::PictureSourceProperty).toByteArray(), jpeg);
    // The insertion leaves both RTF and an image on the clipboard, and the RTF carries the JPEG as
    // \jpegblip.
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip && rtf::hasRtf(*clip) && clip->hasImage());
    EXPECT_TRUE(rtf::rtfOf(*clip).contains("\\jpegblip"));
    EXPECT_TRUE(rtf::save(f.editor()->document()).contains("\\jpegblip"));

    // A GIF, an icon and a bitmap are kept as PNG; the document shows them at their size.
    const struct {
        const char *name;
        QByteArray bytes;
        double width;
    } others[] = {
        {"dot.gif", QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b"), 1},
        {"small.ico", encoded(sample(), "ICO"), 40},
        {"plain.bmp", encoded(sample(), "BMP"), 40},
    };
    // A PNG keeps its own bytes.
    f.prompts.answerFile(f.dir.write(QStringLiteral("shot.png"), encoded(sample(), "PNG")));
    click(f.item("Obrazek1"));
    found = pictures(f.editor()->document());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.back().stringProperty(text::PictureKindProperty), "png");
    EXPECT_EQ(found.back().property(text::PictureSourceProperty).toByteArray(), encoded(sample(), "PNG"));
    for (const auto &o : others) {
        f.prompts.answerFile(f.dir.write(QString::fromLatin1(o.name), o.bytes));
        click(f.item("Obrazek1"));
        found = pictures(f.editor()->document());
        ASSERT_FALSE(found.isEmpty()) << o.name;
        EXPECT_EQ(found.back().stringProperty(text::PictureKindProperty), "png") << o.name;
        EXPECT_NEAR(found.back().width(), o.width, 0.5) << o.name;
    }
    // The five pictures are the JPEG, the PNG, and then the GIF, icon and bitmap.
    EXPECT_EQ(pictures(f.editor()->document()).size(), 5);
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
}

TEST(InsertPicture, MetafilesKeepTheirBytesAndAreDrawn) {
    InsertingFixture f;
    f.open();
    // Draws a red rectangle spanning x 10–90 and y 10–50 on a 200×100 canvas.
    const auto paint = [](QPainter &p) {
        p.fillRect(QRect(10, 10, 80, 40), Qt::red);
        p.drawText(QPoint(20, 80), QStringLiteral("metafile"));
    };
    const QByteArray wmf = picture::writeMetafile(paint, QSize(200, 100), 96, picture::MetafileKind::Wmf);
    const QByteArray emf = picture::writeMetafile(paint, QSize(200, 100), 96, picture::MetafileKind::Emf);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *kind;
        QByteArray stored;  // RTF carries a Windows metafile without its placeable header
        const char *word;
    } cases[] = {
        {"drawing.wmf", wmf, "wmf", wmf.mid(22), "\\wmetafile8"},
        {"drawing.EMF", emf, "emf", emf, "\\emfblip"},
    };
    for (const auto &c : cases) {
        f.prompts.answerFile(f.dir.write(QString::fromLatin1(c.name), c.bytes));
        click(f.item("Obrazek1"));
        const QList<QTextImageFormat> found = pictures(f.editor()->document());
        ASSERT_FALSE(found.isEmpty()) << c.name;
        EXPECT_EQ(found.back().stringProperty(text::PictureKindProperty), c.kind);
        EXPECT_EQ(found.back().property(text::PictureSourceProperty).toByteArray(), c.stored) << c.name;
        // Drawn, not a placeholder: the red rectangle is in the picture shown.
        const QImage shown = f.editor()->document()->resource(QTextDocument::ImageResource, QUrl(found.back().name())).value<QImage>();
        ASSERT_FALSE(shown.isNull()) << c.name;
        // On a 200×100 picture, the sampled point (50, 25) lies inside the red rectangle; the
        // quarter position stays inside it under proportional scaling.
        EXPECT_EQ(shown.pixelColor(shown.width() / 4, shown.height() / 4), QColor(Qt::red)) << c.name;
        // Saved and read again, the metafile keeps its bytes.
        const QByteArray saved = rtf::save(f.editor()->document());
        EXPECT_TRUE(saved.contains(c.word)) << c.name;
        QTextDocument again;
        rtf::load(&again, saved);
        const QList<QTextImageFormat> back = pictures(&again);
        ASSERT_FALSE(back.isEmpty()) << c.name;
        EXPECT_EQ(back.back().property(text::PictureSourceProperty).toByteArray(), c.stored) << c.name;
    }
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
}

// Each case queues a path, clicks Insert picture and expects exactly one message containing the
// quoted text.
TEST(InsertPicture, BadFilesAndCancelInsertNothing) {
    InsertingFixture f;
    f.open();
    const QString broken = f.dir.write("broken.gif", "GIF89a but not really");
    const QString text = f.dir.write("notes.txt", "hello");
    const QString pipe = f.dir.file("pipe.gif");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);  // no writer: a read would wait
    const struct {
        QString path;
        QString message;
    } cases[] = {
        // The window shows the built-in Czech texts, with the file's name.
        {broken, "„" + broken + "“ nelze přečíst"},
        {text, "Neznámá přípona souboru obrázku (.txt)"},
        {f.dir.file("fake.wmf"), "„" + f.dir.file("fake.wmf") + "“ nelze přečíst. Není to metasoubor."},
        {f.dir.file("missing.bmp"), "„" + f.dir.file("missing.bmp") + "“ nelze otevřít."},
        {pipe, "„" + pipe + "“ nelze otevřít."},
    };
    // fake.wmf is written only here, while missing.bmp is never created.
    f.dir.write("fake.wmf", "not a metafile at all");
    for (const auto &c : cases) {
        // Clearing the prompts before each case lets every case see only its own single message.
        f.prompts.clear();
        f.prompts.answerFile(c.path);
        click(f.item("Obrazek1"));
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages()[0].contains(c.message)) << f.prompts.messages()[0].toStdString();
    }
    // A cancelled file prompt inserts nothing, so the text stays "abc XYZ".
    f.prompts.answerFile(std::nullopt);
    click(f.item("Obrazek1"));
    EXPECT_EQ(f.text(), "abc XYZ");
}

TEST(InsertObject, DialogEmbedsAFileAndPropertiesOpenACopy) {
    InsertingFixture f;
    f.open();
    const QString source = f.dir.write("report.pdf", "%PDF-1.4 not much of a report");
    // withModal runs the click and hands the modal widget that appears to the second lambda; its
    // result tells whether a modal appeared.
    const bool appeared = InsertingFixture::withModal([&] { click(f.item("Objekt1")); },
                                                      [&](QWidget *w) {
                                                          auto *dialog = qobject_cast<TInsertObjectDialog *>(w);
                                                          ASSERT_TRUE(dialog);
                                                          dialog->createFromFile()->setChecked(true);
                                                          dialog->fileField()->setText(source);
                                                          // The OK button is expected to be enabled once the
                                                          // create-from-file choice has a path.
                                                          ASSERT_TRUE(dialog->okButton()->isEnabled());
                                                          dialog->okButton()->click();
                                                      });
    ASSERT_TRUE(appeared);
    EXPECT_EQ(f.text(), QStringLiteral("abc \uFFFC"));

    // Nothing selected, or more than the object: no properties.
    f.editor()->setSelStart(0);
    EXPECT_FALSE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); }, [](QWidget *) {}));
    // Selecting from 3 with length 2 covers the space and the object, which is more than the
    // object alone.
    f.editor()->setSelStart(3);
    f.editor()->setSelLength(2);
    EXPECT_FALSE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); }, [](QWidget *) {}));

    selectFirstPicture(f.editor());
    QString title, size;
    const QString copy = f.dir.file("copy.pdf");
    // This answer is queued for the file prompt raised by the Save Copy button.
    f.prompts.answerFile(copy);
    ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); },
                                            [&](QWidget *w) {
                                                title = w->windowTitle();
                                                size = w->findChild<QLabel *>("SizeField")->text();
                                                w->findChild<QPushButton *>("OpenBtn")->click();
                                                w->findChild<QPushButton *>("SaveBtn")->click();
                                            }));
    EXPECT_EQ(title, "Vlastnosti objektu report.pdf");
    // "%PDF-1.4 not much of a report" is 29 bytes.
    EXPECT_EQ(size, QString::fromUtf8("29 bajtů"));
    ASSERT_EQ(f.shell->opened.size(), 1);
    const QString opened = f.shell->opened[0];
    // What is opened is a copy named after the label, placed outside the test folder, never the
    // source file.
    EXPECT_TRUE(opened.endsWith("/report.pdf"));
    EXPECT_FALSE(opened.startsWith(f.dir.path()));
    QFile openedFile(opened);
    ASSERT_TRUE(openedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(openedFile.readAll(), "%PDF-1.4 not much of a report");
    // The copy must have no owner execute permission and no group or other read permission.
    EXPECT_EQ(openedFile.permissions() & (QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions{});
    EXPECT_EQ(f.dir.read("copy.pdf"), "%PDF-1.4 not much of a report");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
}

TEST(InsertObject, ProgramsAreNeverOpenedAndNewObjectsAreBlank) {
    InsertingFixture f;
    f.open();
    const QString script = f.dir.write("setup.sh", "#!/bin/sh\necho hi\n");
    embedObject(*f.editor(), {InsertObjectChoice::Kind::FromFile, script, false});
    selectFirstPicture(f.editor());
    // Open on a shell-script object opens nothing and shows one refusal message.
    InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); },
                                [&](QWidget *w) { w->findChild<QPushButton *>("OpenBtn")->click(); });
    EXPECT_TRUE(f.shell->opened.isEmpty());
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Programy se z dokumentu nespouštějí")));

    // Create new: a blank picture shown as itself, an empty text document as its icon.
    RichEdit editor;
    // The third field is false for both new objects.
    embedObject(editor, {InsertObjectChoice::Kind::NewPicture, {}, false});
    embedObject(editor, {InsertObjectChoice::Kind::NewText, {}, false});
    const QList<QTextImageFormat> found = pictures(editor.document());
    ASSERT_EQ(found.size(), 2);
    const auto picture = readPackageObjectData(found[0].property(text::ObjectDataProperty).toByteArray());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->label, QStringLiteral("Obrázek.png"));
    const QImage blank = QImage::fromData(picture->contents);
    // The new picture is a 320×240 image, white both at the corner and at the centre.
    EXPECT_EQ(blank.size(), QSize(320, 240));
    EXPECT_EQ(blank.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(blank.pixel(160, 120), qRgb(255, 255, 255));
    EXPECT_NEAR(found[0].width(), 320, 0.5);  // shown as itself
    const auto textFile = readPackageObjectData(found[1].property(text::ObjectDataProperty).toByteArray());
    ASSERT_TRUE(textFile);
    EXPECT_EQ(textFile->label, QStringLiteral("Dokument.txt"));
    EXPECT_TRUE(textFile->contents.isEmpty());
}

// The program check looks at the name that is written and opened, not at the raw label: a
// trailing blank or non-breaking space is trimmed on the way to the file name.
TEST(InsertObject, AProgramLabelWithATrailingBlankIsNotOpened) {
    // Each label ends in a different mix of non-breaking space, space and tab.
    const QString labels[] = {QStringLiteral("evil.desktop\u00a0"), QStringLiteral("evil.desktop "),
                              QStringLiteral("run.sh\t"), QStringLiteral("C:\\folder\\setup.exe\u00a0 ")};
    for (const QString &label : labels) {
        SCOPED_TRACE(label.toStdString());
        InsertingFixture f;
        f.open();
        // The label also serves as the original path, and the contents are plain text, so only the
        // name marks it as a program.
        const PackagedFile file{label, label, "harmless words\n"};
        // The format is built by hand so that the label can keep trailing whitespace that a file
        // from disk would not have.
        QTextImageFormat format;
        format.setName(QStringLiteral("rtfimage://package.object"));
        format.setWidth(16);
        format.setHeight(16);
        format.setProperty(text::ObjectDataProperty, packageObjectData(file));
        format.setProperty(text::ObjectClassProperty, QStringLiteral("Package"));
        QTextCursor cursor = f.editor()->textCursor();
        cursor.insertImage(format);
        selectFirstPicture(f.editor());
        ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); },
                                                [&](QWidget *w) { w->findChild<QPushButton *>("OpenBtn")->click(); }));
        EXPECT_TRUE(f.shell->opened.isEmpty()) << f.shell->opened.join('|').toStdString();
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Programy se z dokumentu nespouštějí")));
    }
}

// Save Copy writes through a temporary file: a target that is no regular file is refused with a
// message naming it and left as it was.
TEST(InsertObject, SaveCopyRefusesATargetThatIsNoRegularFile) {
    InsertingFixture f;
    f.open();
    const QString source = f.dir.write("notes.txt", "some notes");
    embedObject(*f.editor(), {InsertObjectChoice::Kind::FromFile, source, false});
    const QString pipe = f.dir.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = f.dir.file("link");
    // A symbolic link to the pipe must be refused the same way as the pipe itself.
    ASSERT_TRUE(QFile::link(pipe, link));
    for (const QString &target : {pipe, link}) {
        f.prompts.clear();
        f.prompts.answerFile(target);
        selectFirstPicture(f.editor());
        ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); },
                                                [&](QWidget *w) { w->findChild<QPushButton *>("SaveBtn")->click(); }));
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages()[0].contains(target)) << f.prompts.messages()[0].toStdString();
        EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Je to roura, ne soubor."))) << f.prompts.messages()[0].toStdString();
        // After the refusal the pipe is still a FIFO and the link is still a link, so neither was
        // replaced.
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}
