// The export menu of the print preview through the real main window: pages as metafiles,
// pages as a PDF, a picture as a PDF, the progress bar, the temporary files, the shell showing the
// PDF, and the failures that must write nothing.

#include "documents/app_paths.h"
#include "output/page_exports.h"
#include "output_fixture.h"
#include "pdf_facts.h"
#include "platform/picture/metafile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace ru4;
using ru4::test::OutputFixture;
using ru4::test::PdfFacts;
using ru4::test::readPdf;

namespace {

// The five export commands in the order PopupMenu1 must list them. The menu test compares them
// index by index, and the cancel test runs each one.
const char *const kExportItems[] = {"Ulozitoznacenejakoobrazek1", "Ulozitvsejakoobrazek1", "UlozitoznacenyjakoPDF1",
                                    "UlozitvsejakoPDF2", "PDF1"};

// A main window whose preview shows a document of `pages` pages.
struct ExportFixture : OutputFixture {
    // Starts the program, opens a new untitled document, fills it with `pages` page-broken
    // paragraphs, then opens the preview with Nahled1. Every helper below searches the preview
    // window, so it needs this constructor to have run.
    explicit ExportFixture(int pages = 3) {
        start();
        newDocument();
        fillPages(pages);
        click(item("Nahled1"));
    }
    // Finds the action by object name among the preview window's children.
    QAction *exportItem(const char *name) const { return form6()->findChild<QAction *>(QString::fromLatin1(name)); }
    QProgressBar *gauge() const { return form6()->findChild<QProgressBar *>(QStringLiteral("Gauge1")); }
    // Runs an export command as the menu does.
    void run(const char *name) { exportItem(name)->trigger(); }
    // Lists plain files only, sorted by name, so that before and after lists compare in a stable
    // order.
    QStringList files(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

// A placeable metafile is recognised only by its four fixed leading bytes.
bool isPlaceableWmf(const QByteArray &data) { return data.startsWith(QByteArray::fromHex("d7cdc69a")); }
bool isEmf(const QByteArray &data) {
    // An EMF is recognised by its fixed first four bytes and by the text at offset 40. The size
    // test keeps both ranges inside the data.
    return data.size() > 44 && data.left(4) == QByteArray::fromHex("01000000") && data.mid(40, 4) == " EMF";
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so comparisons fail instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The private folders the PDF exports leave behind in the run's temporary folder.
QStringList exportTemporaries() {
    // Matches files and folders named pdf-*, excluding . and .., so an empty list means every PDF
    // export removed its private folder.
    return QDir(AppPaths::temporaryDir()).entryList({QStringLiteral("pdf-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

// A picture of four coloured quarters: red top left, green top right, blue bottom left, yellow
// bottom right.
QImage quarters(int width, int height) {
    // For odd sizes the right and bottom parts take the extra pixel. For example, width 5 gives a
    // left part 5/2 = 2 wide and a right part 5 − 2 = 3 wide.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

QString savePicture(const OutputFixture &f, const QString &name, const QImage &image, const char *format) {
    const QString path = f.dir.file(name);
    // A failed save is reported as a non-fatal expectation; the path is returned either way.
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

TEST(PageExports, MenuHasTheFiveCommandsInOrderWithTheirTexts) {
    ExportFixture f;
    auto *menu = f.form6()->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_TRUE(menu);
    const QList<QAction *> actions = menu->actions();
    // Exactly five actions, no more.
    ASSERT_EQ(actions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(kExportItems[i]));
        EXPECT_FALSE(actions[i]->text().isEmpty()) << kExportItems[i];
    }
    // The fourth action is also checked against its exact text.
    EXPECT_EQ(actions[3]->text(), QStringLiteral("uložit vše jako PDF"));
    // Button1 must pop up the menu. The menu is hidden again afterwards.
    f.form6()->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST(PageExports, AllPagesAsPicturesWritesNumberedPlaceableMetafilesInTheChosenFolder) {
    ExportFixture f;
    ASSERT_EQ(f.preview()->pageCount(), 3);
    const QString folder = f.dir.file(QStringLiteral("D"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A stale 2.WMF is written first. The file list and the byte comparison below then show that
    // it was overwritten in place, with no extra copy kept beside it.
    QFile old(folder + QStringLiteral("/2.WMF"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of the same name");
    old.close();
    // Queues the answer for the next file dialog the command opens.
    f.prompts.answerFile(folder + QStringLiteral("/chosen.wmf"));
    f.run("Ulozitvsejakoobrazek1");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    ASSERT_EQ(f.prompts.shown().size(), 1);
    // A single dialog was shown, with the WMF filter and default extension.
    EXPECT_EQ(f.prompts.shown()[0].request.filter, QStringLiteral("WMF|*.wmf"));
    EXPECT_EQ(f.prompts.shown()[0].request.defaultExtension, QStringLiteral("wmf"));
    // The chosen name serves only for its folder.
    EXPECT_EQ(f.files(folder), (QStringList{"1.WMF", "2.WMF", "3.WMF"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QByteArray data = readFile(QStringLiteral("%1/%2.WMF").arg(folder).arg(i + 1));
        EXPECT_TRUE(isPlaceableWmf(data));
        // Page i + 1 of the preview, in order.
        EXPECT_EQ(data, f.preview()->page(i).metafile(picture::MetafileKind::Wmf));
    }
    // The gauge is back at zero after the export.
    EXPECT_EQ(f.gauge()->value(), 0);
}

TEST(PageExports, SelectedPageAsPictureTakesTheKindOfItsExtension) {
    ExportFixture f;
    // Selects index 1, the second page.
    f.preview()->setSelectedPage(1);
    struct Case {
        const char *name;
        bool wmf;
    };
    // Only an extension equal to wmf, in any letter case, gives a WMF. For example, PAGE.WmF gives
    // a WMF, while .emf, .png and no extension all give an EMF.
    for (const Case &c : {Case{"page.emf", false}, Case{"page.wmf", true}, Case{"PAGE.WmF", true},
                          Case{"page.png", false}, Case{"page", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir.file(QString::fromLatin1(c.name));
        f.prompts.answerFile(path);
        f.run("Ulozitoznacenejakoobrazek1");
        const QByteArray data = readFile(path);
        EXPECT_EQ(isPlaceableWmf(data), c.wmf);
        EXPECT_EQ(isEmf(data), !c.wmf);
        EXPECT_EQ(data, f.preview()->page(1).metafile(c.wmf ? picture::MetafileKind::Wmf : picture::MetafileKind::Emf));
        // Removed so that each case starts from an absent file.
        QFile::remove(path);
    }
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
}

TEST(PageExports, AllPagesAsPdfGivesA4PagesWithNamedImagesAndNoTemporaryFile) {
    ExportFixture f;
    // Snapshot of the program folder, so that afterwards all.pdf must be the only new file.
    const QStringList programFolderBefore = f.files(f.dir.path());
    QList<int> progress;
    // Records every value the gauge takes during the export.
    QObject::connect(f.gauge(), &QProgressBar::valueChanged, [&](int value) { progress << value; });
    const QString pdf = f.dir.file(QStringLiteral("all.pdf"));
    f.prompts.answerFile(pdf);
    f.run("UlozitvsejakoPDF2");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    EXPECT_EQ(f.prompts.shown()[0].request.filter, QStringLiteral("PDF|*.pdf"));

    const PdfFacts facts = readPdf(pdf);
    ASSERT_TRUE(facts.error.isEmpty()) << facts.error.toStdString();
    ASSERT_EQ(facts.pages.size(), 3u);
    QSet<QByteArray> distinct;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &page = facts.pages[size_t(i)];
        // 595 by 842 points is the A4 media box.
        EXPECT_EQ(page.mediaBox, QRectF(0, 0, 595, 842));
        const QString name = QStringLiteral("/img%1").arg(i + 1);
        ASSERT_EQ(page.images.size(), 1u);
        ASSERT_EQ(page.images.count(name), 1u);
        const auto &image = page.images.at(name);
        // Each page's content draws its single image stretched over the whole page.
        EXPECT_EQ(page.content, QStringLiteral("q 595 0 0 842 0 0 cm %1 Do Q").arg(name));
        EXPECT_EQ(image.filter, QStringLiteral("/FlateDecode"));
        // The page metafile rasterised at 300 pixels per inch (an A4 page), and a page of black
        // text in black and white: one bit a pixel.
        EXPECT_NEAR(image.width, 2480, 1);
        EXPECT_NEAR(image.height, 3508, 1);
        EXPECT_EQ(image.colorSpace, QStringLiteral("/DeviceGray"));
        EXPECT_EQ(image.bits, 1);
        // Each page image stays under 150 KiB as stored.
        EXPECT_LT(image.raw.size(), 150 * 1024);
        const QImage pixels = ru4::test::imagePixels(image);
        ASSERT_FALSE(pixels.isNull());
        const PagePicture &shown = f.preview()->page(i);
        // The decoded pixels must equal what pagePdfPicture makes from the same page's EMF and
        // device, converted to RGB32 so that both sides have one format.
        EXPECT_EQ(pixels, pagePdfPicture(shown.metafile(picture::MetafileKind::Emf), shown.device())
                              .image.convertToFormat(QImage::Format_RGB32));
        // Ink where the page has text: the top-left text area holds black pixels.
        bool inked = false;
        // Scans the top quarter and left half for any pixel whose red channel is 0; both loops
        // stop at the first one found.
        for (int y = 0; y < pixels.height() / 4 && !inked; ++y)
            for (int x = 0; x < pixels.width() / 2 && !inked; ++x)
                inked = qRed(pixels.pixel(x, y)) == 0;
        EXPECT_TRUE(inked);
        distinct.insert(image.decoded);
    }
    // Three distinct decoded streams show that no page reused another page's picture.
    EXPECT_EQ(distinct.size(), 3) << "each page has its own picture";
    EXPECT_TRUE(ru4::test::qpdfChecks(pdf));
    EXPECT_EQ(ru4::test::pdfimagesList(pdf).size(), 3) << ru4::test::pdfimagesList(pdf).join('|').toStdString();

    // No pdf-* leftovers in the temporary folder.
    EXPECT_TRUE(exportTemporaries().isEmpty()) << exportTemporaries().join('|').toStdString();
    QStringList after = f.files(f.dir.path());
    after.removeAll(QStringLiteral("all.pdf"));
    EXPECT_EQ(after, programFolderBefore);
    EXPECT_EQ(f.shell->opened, QStringList{pdf});
    EXPECT_EQ(f.gauge()->maximum(), 3);
    // One step per page and then a reset: for three pages the values are 1, 2, 3, 0, with maximum
    // 3.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 0}));
}

TEST(PageExports, SelectedPageAsPdfHoldsThatPageAlone) {
    ExportFixture f;
    // Index 2 is the third page. In the output it is the only page, and its image is still named
    // /img1.
    f.preview()->setSelectedPage(2);
    const QString pdf = f.dir.file(QStringLiteral("one.pdf"));
    f.prompts.answerFile(pdf);
    f.run("UlozitoznacenyjakoPDF1");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    const PdfFacts facts = readPdf(pdf);
    ASSERT_EQ(facts.pages.size(), 1u);
    ASSERT_EQ(facts.pages[0].images.count(QStringLiteral("/img1")), 1u);
    const PagePicture &page = f.preview()->page(2);
    EXPECT_EQ(ru4::test::imagePixels(facts.pages[0].images.at(QStringLiteral("/img1"))),
              pagePdfPicture(page.metafile(picture::MetafileKind::Emf), page.device())
                  .image.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(exportTemporaries().isEmpty());
    EXPECT_EQ(f.shell->opened, QStringList{pdf});
}

TEST(PageExports, SelectedPageCommandsWithoutASelectedPageShowTheErrorAndWriteNothing) {
    ExportFixture f;
    // -1 means that no page is selected.
    ASSERT_EQ(f.preview()->selectedPage(), -1);
    const QStringList before = f.files(f.dir.path());
    for (const char *name : {"Ulozitoznacenejakoobrazek1", "UlozitoznacenyjakoPDF1"}) {
        SCOPED_TRACE(name);
        f.prompts.clear();
        f.run(name);
        // The error, and no file dialog before it.
        ASSERT_EQ(f.prompts.shown().size(), 1);
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Není vybrána žádná stránka")));
        // The program folder is unchanged.
        EXPECT_EQ(f.files(f.dir.path()), before);
    }
    EXPECT_TRUE(f.shell->opened.isEmpty());
}

TEST(PageExports, APreviewWithoutPagesWritesNothing) {
    // fillPages(0) inserts nothing, so the preview has no pages.
    ExportFixture f(0);
    ASSERT_EQ(f.preview()->pageCount(), 0);
    const QStringList before = f.files(f.dir.path());
    // Both all-pages commands must refuse an empty preview before asking for a file name.
    for (const char *name : {"Ulozitvsejakoobrazek1", "UlozitvsejakoPDF2"}) {
        SCOPED_TRACE(name);
        f.prompts.clear();
        f.run(name);
        // The error, and no file dialog before it.
        ASSERT_EQ(f.prompts.shown().size(), 1);
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Náhled nemá žádné stránky")));
        EXPECT_EQ(f.files(f.dir.path()), before);
    }
    EXPECT_TRUE(f.shell->opened.isEmpty());
}

TEST(PageExports, CancelledDialogsWriteNothing) {
    ExportFixture f;
    f.preview()->setSelectedPage(0);
    const QStringList before = f.files(f.dir.path());
    for (const char *name : kExportItems) {
        SCOPED_TRACE(name);
        // A nullopt answer cancels the dialog. For PDF1 it cancels the first dialog, the picture
        // to open.
        f.prompts.answerFile(std::nullopt);
        f.run(name);
    }
    // Picture to PDF: a picture chosen, the PDF's name not.
    f.prompts.answerFile(savePicture(f, QStringLiteral("p.png"), quarters(20, 10), "PNG"));
    f.prompts.answerFile(std::nullopt);
    f.run("PDF1");
    QStringList after = f.files(f.dir.path());
    // p.png was written by the test itself, so it is ignored in the comparison.
    after.removeAll(QStringLiteral("p.png"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    EXPECT_TRUE(f.shell->opened.isEmpty());
}

TEST(PageExports, LandscapePictureFillsThePortraitPage) {
    ExportFixture f(1);
    const QString picture = savePicture(f, QStringLiteral("wide.png"), quarters(400, 200), "PNG");
    const QString pdf = f.dir.file(QStringLiteral("wide.pdf"));
    f.prompts.answerFile(picture);
    f.prompts.answerFile(pdf);
    f.run("PDF1");
    // The first dialog is an open dialog, and its filter lists tiff among the picture kinds.
    EXPECT_EQ(f.prompts.shown()[0].kind, QStringLiteral("open"));
    EXPECT_TRUE(f.prompts.shown()[0].request.filter.contains(QStringLiteral("*.tiff;")));
    const PdfFacts facts = readPdf(pdf);
    ASSERT_EQ(facts.pages.size(), 1u);
    EXPECT_EQ(facts.pages[0].mediaBox, QRectF(0, 0, 595, 842));
    // The same full-page content as the page exports: the 400 by 200 picture is stretched onto 595
    // by 842 rather than kept at its own proportions.
    EXPECT_EQ(facts.pages[0].content, QStringLiteral("q 595 0 0 842 0 0 cm /img1 Do Q"));
    // Rendered by poppler, each corner of the page shows the picture's corner: the picture is
    // stretched over the whole page, upright.
    const QString png = f.dir.file(QStringLiteral("rendered"));
    // pdftoppm renders at 36 dpi. That gives 595 × 36 / 72 = 297.5, rounded to 298, and 842 / 2 =
    // 421. With -singlefile the output is png plus ".png".
    ASSERT_FALSE(ru4::test::toolOutput(QStringLiteral("pdftoppm"),
                                    {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png})
                     .isNull());
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_EQ(page.size(), QSize(298, 421));
    // Each sample sits just inside a corner, so it shows that picture corner's colour.
    EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(page.width() - 3, 2), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(2, page.height() - 3), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(page.width() - 3, page.height() - 3), QColor(Qt::yellow));
    EXPECT_EQ(f.shell->opened, QStringList{pdf});
}

TEST(PageExports, PictureToPdfTwiceGivesTwoPdfsEachWithItsOwnPicture) {
    ExportFixture f(1);
    const QImage first = quarters(64, 48);
    // The second picture is tall and mirrored, so its size and content differ from the first
    // one's.
    QImage second = quarters(30, 90).mirrored(true, false);
    const QString one = savePicture(f, QStringLiteral("one.bmp"), first, "BMP");
    const QString jpeg = f.dir.file(QStringLiteral("two.jpg"));
    ASSERT_TRUE(second.save(jpeg, "JPG", 90));
    const QString pdf1 = f.dir.file(QStringLiteral("1.pdf")), pdf2 = f.dir.file(QStringLiteral("2.pdf"));
    f.prompts.answerFile(one);
    f.prompts.answerFile(pdf1);
    f.run("PDF1");
    f.prompts.answerFile(jpeg);
    f.prompts.answerFile(pdf2);
    f.run("PDF1");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    const PdfFacts a = readPdf(pdf1), b = readPdf(pdf2);
    ASSERT_EQ(a.pages.size(), 1u);
    ASSERT_EQ(b.pages.size(), 1u);
    const auto &imageA = a.pages[0].images.at(QStringLiteral("/img1"));
    const auto &imageB = b.pages[0].images.at(QStringLiteral("/img1"));
    // BMP pixels pass through unchanged, so the stored image equals the original exactly.
    EXPECT_EQ(ru4::test::imagePixels(imageA), first);
    // The JPEG keeps its own bytes.
    EXPECT_EQ(imageB.filter, QStringLiteral("/DCTDecode"));
    // The JPEG stream is the file's own bytes, not re-encoded.
    EXPECT_EQ(imageB.raw, readFile(jpeg));
    EXPECT_EQ(QSize(imageB.width, imageB.height), QSize(30, 90));
    // Each PDF is opened, in the order written.
    EXPECT_EQ(f.shell->opened, (QStringList{pdf1, pdf2}));
    // The gauge is back at zero after both exports.
    EXPECT_EQ(f.gauge()->value(), 0);
}

TEST(PageExports, PictureKindsLoadAtTheirOwnSize) {
    ExportFixture f(1);
    const QImage image = quarters(40, 24);
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QImage transparent(32, 32, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QPainter(&transparent).fillRect(8, 8, 16, 16, Qt::blue);
    struct Case {
        QString name;
        QImage picture;
        const char *format;  // nullptr: a metafile written by the picture layer; "": the fixture itself
        QString filter;
        QString colorSpace;
        bool softMask;
    };
    const QString flate = QStringLiteral("/FlateDecode"), rgb = QStringLiteral("/DeviceRGB");
    const std::vector<Case> cases = {
        {"p.bmp", image, "BMP", flate, rgb, false},
        {"p.png", image, "PNG", flate, rgb, false},
        {"t.png", transparent, "PNG", flate, rgb, true},
        {"quarters.gif", QImage(QStringLiteral(RU4_TEST_DATA_DIR "/quarters.gif")), "", flate, rgb, false},
        {"cmyk.jpg", QImage(QStringLiteral(RU4_TEST_DATA_DIR "/cmyk.jpg")), "", QStringLiteral("/DCTDecode"),
         QStringLiteral("/DeviceCMYK"), false},
        {"p.ico", transparent, "ICO", flate, rgb, true},
        {"p.tif", image, "TIFF", flate, rgb, false},
        {"g.jpeg", gray, "JPEG", QStringLiteral("/DCTDecode"), QStringLiteral("/DeviceGray"), false},
        {"p.jfif", image, "JPEG", QStringLiteral("/DCTDecode"), rgb, false},
        {"p.wmf", image, nullptr, flate, rgb, false},
        {"p.emf", image, nullptr, flate, rgb, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = f.dir.file(c.name);
        // An empty format copies a ready-made file from the test data folder. The picture loaded
        // from that file gives the expected size.
        if (c.format && !*c.format) {
            ASSERT_FALSE(c.picture.isNull());
            ASSERT_TRUE(QFile::copy(QStringLiteral(RU4_TEST_DATA_DIR "/") + c.name, path));
        } else if (c.format) {
            // A format name writes the case's picture with QImageWriter.
            QImageWriter writer(path, c.format);
            ASSERT_TRUE(writer.write(c.picture)) << writer.errorString().toStdString();
        } else {
            // nullptr makes a 40 by 24 metafile that draws the picture. Its kind is chosen from
            // the file name, so p.wmf gives a WMF and p.emf gives an EMF.
            const QByteArray data = picture::writeMetafile(
                [&](QPainter &p) { p.drawImage(QRect(0, 0, 40, 24), c.picture); }, QSize(40, 24), 96,
                picture::kindForFileName(path));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(data);
        }
        const QString pdf = path + QStringLiteral(".pdf");
        f.prompts.answerFile(path);
        f.prompts.answerFile(pdf);
        f.run("PDF1");
        EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
        // Cleared so that each case's message check sees only its own prompts.
        f.prompts.clear();
        const PdfFacts facts = readPdf(pdf);
        ASSERT_EQ(facts.pages.size(), 1u);
        ASSERT_EQ(facts.pages[0].images.count(QStringLiteral("/img1")), 1u);
        const auto &stored = facts.pages[0].images.at(QStringLiteral("/img1"));
        // Stored at the picture's own pixel size; the metafile cases expect 40 by 24, the size
        // they were drawn at.
        EXPECT_EQ(QSize(stored.width, stored.height), c.picture.size());
        EXPECT_EQ(stored.filter, c.filter);
        EXPECT_EQ(stored.colorSpace, c.colorSpace);
        // A soft mask appears only for the pictures with transparency, t.png and p.ico.
        EXPECT_EQ(stored.softMask, c.softMask);
        EXPECT_TRUE(ru4::test::qpdfChecks(pdf));
    }
}

TEST(PageExports, UndecodablePictureShowsTheErrorAndKeepsTheOldPdf) {
    ExportFixture f(1);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        quarters(50, 50).save(&buffer, "PNG");
    }
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case's bytes cannot be decoded: bytes that are no picture, a constant byte run, the
    // first half of a valid PNG, a JPEG header alone, and an empty GIF.
    for (const Case &c : {Case{"a.psd", "8BPS this is no picture Qt decodes"}, Case{"b.pcx", QByteArray(300, '\x0a')},
                          Case{"c.png", png.left(png.size() / 2)}, Case{"d.wmf", "not a metafile at all"},
                          Case{"e.jpg", QByteArray::fromHex("ffd8ffe000104a464946")}, Case{"f.gif", ""}}) {
        SCOPED_TRACE(c.name);
        const QString picture = f.dir.write(QString::fromLatin1(c.name), c.bytes);
        // kept.pdf is rewritten with known text in every case, and that text must survive the
        // failed export.
        const QString pdf = f.dir.write(QStringLiteral("kept.pdf"), "the PDF written before");
        f.prompts.clear();
        f.prompts.answerFile(picture);
        f.prompts.answerFile(pdf);
        f.run("PDF1");
        ASSERT_EQ(f.prompts.messages().size(), 1);
        // The message names the picture that failed.
        EXPECT_TRUE(f.prompts.messages()[0].contains(picture)) << f.prompts.messages()[0].toStdString();
        EXPECT_EQ(readFile(pdf), "the PDF written before");
        EXPECT_EQ(f.gauge()->value(), 0);
    }
    EXPECT_TRUE(f.shell->opened.isEmpty());
    // Keeps every name containing kept.pdf, so a partial file named after it would also appear in
    // the list.
    QStringList left = f.files(f.dir.path()).filter(QStringLiteral("kept.pdf"));
    EXPECT_EQ(left, QStringList{"kept.pdf"}) << "no partial file beside it";
}

TEST(PageExports, FailedPdfExportRemovesItsTemporaryFilesAndShowsTheError) {
    ExportFixture f;
    // The folder does not exist, so the PDF cannot be written there.
    const QString pdf = f.dir.file(QStringLiteral("no/such/folder/all.pdf"));
    f.prompts.answerFile(pdf);
    f.run("UlozitvsejakoPDF2");
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains(pdf)) << f.prompts.messages()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(exportTemporaries().isEmpty()) << exportTemporaries().join('|').toStdString();
    EXPECT_TRUE(f.shell->opened.isEmpty());
    // Even after a failure the gauge is back at zero.
    EXPECT_EQ(f.gauge()->value(), 0);
}

}  // namespace

TEST(PageExports, APdfPageIsBlackAndWhiteGrayOrColourAsItsContent) {
    struct Case {
        const char *label;
        std::function<void(QTextCursor &)> write;
        const char *colorSpace;
        int bits;
    };
    // Content decides the stored colour: black text alone gives 1-bit gray, a gray-shaded
    // background gives 8-bit gray, and red text gives 8-bit RGB.
    const Case cases[] = {
        {"black text", [](QTextCursor &c) { c.insertText(QStringLiteral("Černý text na bílém papíře.")); },
         "/DeviceGray", 1},
        {"gray shading",
         [](QTextCursor &c) {
             QTextBlockFormat shaded;
             shaded.setBackground(QColor(160, 160, 160));
             // Twenty paragraphs with a 160 gray background put plenty of gray onto the page.
             for (int i = 0; i < 20; ++i) {
                 c.insertBlock(shaded);
                 c.insertText(QStringLiteral("Řádek ve stínovaném odstavci."));
             }
         },
         "/DeviceGray", 8},
        {"red text",
         [](QTextCursor &c) {
             QTextCharFormat red;
             red.setForeground(QColor(220, 0, 0));
             c.insertText(QStringLiteral("Červený text."), red);
         },
         "/DeviceRGB", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh fixture for each case, so every case starts from its own new document and writes
        // its own page.pdf.
        OutputFixture f;
        f.start();
        f.newDocument();
        QTextCursor cursor(f.editor()->document());
        c.write(cursor);
        click(f.item("Nahled1"));
        const QString pdf = f.dir.file(QStringLiteral("page.pdf"));
        f.prompts.answerFile(pdf);
        f.form6()->findChild<QAction *>(QStringLiteral("UlozitvsejakoPDF2"))->trigger();
        EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
        const PdfFacts facts = readPdf(pdf);
        ASSERT_EQ(facts.pages.size(), 1u);
        ASSERT_EQ(facts.pages[0].images.count(QStringLiteral("/img1")), 1u);
        const auto &image = facts.pages[0].images.at(QStringLiteral("/img1"));
        EXPECT_EQ(image.colorSpace, QString::fromLatin1(c.colorSpace));
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_NEAR(image.width, 2480, 1);
        EXPECT_FALSE(ru4::test::imagePixels(image).isNull());
        EXPECT_TRUE(ru4::test::qpdfChecks(pdf));
    }
}

TEST(PageExports, AFullTextPageStaysSmall) {
    OutputFixture f;
    f.start();
    f.newDocument();
    QTextCursor cursor(f.editor()->document());
    // Sixty lines of accented text fill the page with black type.
    for (int i = 0; i < 60; ++i)
        cursor.insertText(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, řádek %1 dokumentu.\n").arg(i));
    click(f.item("Nahled1"));
    const QString pdf = f.dir.file(QStringLiteral("text.pdf"));
    f.prompts.answerFile(pdf);
    f.form6()->findChild<QAction *>(QStringLiteral("UlozitvsejakoPDF2"))->trigger();
    const PdfFacts facts = readPdf(pdf);
    ASSERT_GE(facts.pages.size(), 1u);
    // Text alone keeps the first page at 1 bit per pixel.
    EXPECT_EQ(facts.pages[0].images.at(QStringLiteral("/img1")).bits, 1);
    // The whole file divided by its page count must stay under 150 KiB a page.
    EXPECT_LT(QFileInfo(pdf).size() / qint64(facts.pages.size()), 150 * 1024);
}

TEST(PageExports, SaveDialogsStartInTheDocumentsFolderWithLowerCaseExtensions) {
    OutputFixture f;
    f.start();
    const QString document = f.dir.write(QStringLiteral("docs/letter.txt"), "Dopis");
    // Opening a file in docs makes that folder the document's folder.
    f.form->files().openHandedOverPath(document);
    click(f.item("Nahled1"));
    f.preview()->setSelectedPage(0);
    struct Case {
        const char *command;
        const char *extension;
    };
    for (const Case &c : {Case{"Ulozitoznacenejakoobrazek1", "wmf"}, Case{"Ulozitvsejakoobrazek1", "wmf"},
                          Case{"UlozitoznacenyjakoPDF1", "pdf"}, Case{"UlozitvsejakoPDF2", "pdf"}}) {
        f.prompts.clear();
        f.prompts.answerFile(std::nullopt);
        f.form6()->findChild<QAction *>(QString::fromLatin1(c.command))->trigger();
        ASSERT_FALSE(f.prompts.shown().isEmpty()) << c.command;
        const FileDialogRequest &asked = f.prompts.shown().last().request;
        // Each save dialog starts in the open document's folder and offers a lower-case extension.
        EXPECT_EQ(asked.initialDir, QFileInfo(document).absolutePath()) << c.command;
        EXPECT_EQ(asked.defaultExtension, QString::fromLatin1(c.extension)) << c.command;
    }
    // An untitled document: the user's documents folder (or home), never the program's.
    f.newDocument();
    // Typing gives the preview a page; an empty preview would show its error before any dialog.
    f.type(QStringLiteral("nový"));
    click(f.item("Nahled1"));
    f.prompts.clear();
    f.prompts.answerFile(std::nullopt);
    f.form6()->findChild<QAction *>(QStringLiteral("UlozitvsejakoPDF2"))->trigger();
    ASSERT_FALSE(f.prompts.shown().isEmpty());
    const QString start = f.prompts.shown().last().request.initialDir;
    EXPECT_FALSE(start.isEmpty());
    // Not the program folder, and it must be an existing folder.
    EXPECT_NE(QDir(start), QDir(f.dir.path()));
    EXPECT_TRUE(QFileInfo(start).isDir()) << start.toStdString();
}

TEST(PageExports, WithoutADesktopOpenerTheUserIsToldWhereThePdfIs) {
    for (const bool opener : {true, false}) {
        ExportFixture f(2);
        // Without a desktop opener, the shell still records the open, and the user is also told
        // where the file is.
        f.shell->desktopOpener = opener;
        const QString pdf = f.dir.file(QStringLiteral("out.pdf"));
        f.prompts.answerFile(pdf);
        f.run("UlozitvsejakoPDF2");
        EXPECT_EQ(f.shell->opened, QStringList{pdf});
        if (opener) {
            EXPECT_TRUE(f.prompts.messages().isEmpty());
        } else {
            ASSERT_EQ(f.prompts.messages().size(), 1);
            EXPECT_TRUE(f.prompts.messages()[0].startsWith(QStringLiteral("PDF je uložen")));
            // The message starts with its fixed text and ends with the PDF's absolute path.
            EXPECT_TRUE(f.prompts.messages()[0].endsWith(QFileInfo(pdf).absoluteFilePath()));
        }
    }
}

// The preview's exports refuse a target that is no regular file (a pipe, or a link to one), with
// a message naming it, and leave it as it was.
TEST(PageExports, ExportsRefuseATargetThatIsNoRegularFile) {
    ExportFixture f;
    f.preview()->setSelectedPage(1);
    const QString pipe = f.dir.file(QStringLiteral("pipe"));
    // A named pipe with mode 0600 serves as the target.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = f.dir.file(QStringLiteral("link.wmf"));
    // link.wmf is a symbolic link to the pipe, so both a direct pipe and one reached through a
    // link are tried.
    ASSERT_TRUE(QFile::link(pipe, link));
    for (const char *name : {"Ulozitoznacenejakoobrazek1", "UlozitoznacenyjakoPDF1", "UlozitvsejakoPDF2"}) {
        for (const QString &target : {pipe, link}) {
            SCOPED_TRACE(std::string(name) + " " + target.toStdString());
            f.prompts.clear();
            f.prompts.answerFile(target);
            f.run(name);
            ASSERT_EQ(f.prompts.messages().size(), 1);
            // The message quotes the target between „ and “.
            EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("„") + target + QString::fromUtf8("“")))
                << f.prompts.messages()[0].toStdString();
            EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("Je to roura, ne soubor.")));
            struct stat st{};
            // lstat looks at the pipe itself rather than following a link, showing that it is
            // still a FIFO after the refusal.
            ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        }
    }
    // A refused export opens nothing.
    EXPECT_TRUE(f.shell->opened.isEmpty());
}
