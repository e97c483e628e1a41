// Printing through QPrinter to a PDF file: the document's pages and text arrive, the job is
// titled by the tab, and a cancelled print dialog prints nothing; page pictures carry the
// headers and footers in the margins.

#include "output_fixture.h"

#include "output/page_pictures.h"
#include "platform/rtf/rtf.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QRegularExpression>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace ru4;
using ru4::test::OutputFixture;

namespace {

QString runTool(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Printing, PrintsEveryPageWithItsTextToThePrinterChosen) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(3, QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"));
    const QString pdf = f.dir.file("out.pdf");
    f.prompts.answerPrint([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    click(f.item("PrintBtn"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = runTool(pdfinfo, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << info.toStdString();
    EXPECT_TRUE(info.contains(f.tabs().caption(f.tabs().activeTab()))) << "the job's title";
    const QString text = runTool(pdftotext, {pdf, QStringLiteral("-")});
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 %1").arg(i)))
            << text.toStdString();
    // Pages in order: page 1's text before page 3's.
    EXPECT_LT(text.indexOf(QStringLiteral("k\u016f\u0148 1")), text.indexOf(QStringLiteral("k\u016f\u0148 3")));
}

// The print dialog's range and copies, as the dialog leaves them on the printer.
TEST(Printing, PrintsTheRangeAndCopiesChosenInTheDialog) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(6, QStringLiteral("Strana"));
    struct Case {
        int from, to, copies;
        bool collate;
        QList<int> pages;  // the document's pages in the order printed
    };
    const Case cases[] = {
        {3, 5, 1, true, {3, 4, 5}},
        {2, 3, 2, true, {2, 3, 2, 3}},
        {2, 3, 2, false, {2, 2, 3, 3}},
        {0, 0, 1, true, {1, 2, 3, 4, 5, 6}},  // all pages
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(run);
        const QString pdf = f.dir.file(QStringLiteral("out%1.pdf").arg(run++));
        f.prompts.answerPrint([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
            printer.setFromTo(c.from, c.to);
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(c.collate);
            return true;
        });
        click(f.item("tisk1"));
        ASSERT_TRUE(QFile::exists(pdf));
        const QString info = runTool(pdfinfo, {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.pages.size()))))
            << info.toStdString();
        QList<int> printed;
        for (int page = 1; page <= c.pages.size(); ++page) {
            const QString text =
                runTool(pdftotext, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                                    QStringLiteral("-")});
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Strana (\\d+)")).match(text);
            printed << (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        EXPECT_EQ(printed, c.pages);
    }
}

// Printing into a file that is no regular file (a pipe) is refused with a message naming it,
// and the pipe stays.
TEST(Printing, PrintingIntoAPipeIsRefused) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.type(QStringLiteral("text"));
    const QString pipe = f.dir.file(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    f.prompts.answerPrint([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pipe);
        return true;
    });
    click(f.item("tisk1"));
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains(QString::fromUtf8("„") + pipe + QString::fromUtf8("“")))
        << f.prompts.messages()[0].toStdString();
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Printing, CancelledDialogPrintsNothing) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.type(QStringLiteral("text"));
    click(f.item("tisk1"));  // no answer: cancelled
    ASSERT_FALSE(f.prompts.shown().isEmpty());
    EXPECT_EQ(f.prompts.shown().last().kind, "print");
    EXPECT_TRUE(QDir(f.dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

}  // namespace

// The left and top edge, in points, of the first word pdftotext finds on the first page.
std::optional<QPointF> firstWordAt(const QString &pdftotext, const QString &pdf) {
    const QString xhtml = runTool(pdftotext, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""))
                                          .match(xhtml);
    if (!m.hasMatch())
        return std::nullopt;
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

TEST(PageSetUp, NewDocumentsPrintAndPreviewWithMarginsOfTwoAndAHalfCentimetres) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    OutputFixture f;
    f.start();
    const QMarginsF set = f.form6()->printer().pageLayout().margins(QPageLayout::Millimeter);
    for (qreal m : {set.left(), set.top(), set.right(), set.bottom()})
        EXPECT_NEAR(m, 25.0, 0.1);
    // The preview before any device is chosen: 2.5 cm at 300 dpi.
    EXPECT_EQ(f.form6()->device().margins, QMargins(295, 295, 295, 295));

    f.newDocument();
    f.type(QStringLiteral("Slovo na začátku stránky"));
    const QString pdf = f.dir.file(QStringLiteral("margins.pdf"));
    f.prompts.answerPrint([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    click(f.item("tisk1"));
    const std::optional<QPointF> at = firstWordAt(pdftotext, pdf);
    ASSERT_TRUE(at);
    // 2.5 cm is 70.9 points; the first line's top lies a little below the margin.
    EXPECT_NEAR(at->x(), 70.9, 3.0);
    EXPECT_GE(at->y(), 70.0);
    EXPECT_LT(at->y(), 90.0);

    // Printed through ru4tool the same way.
    const QString document = f.dir.write(QStringLiteral("doc.txt"), "Slovo");
    const QString toolPdf = f.dir.file(QStringLiteral("tool.pdf"));
    QProcess tool;
    tool.start(QStringLiteral(RU4TOOL_PATH), {QStringLiteral("print"), document, toolPdf});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const std::optional<QPointF> toolAt = firstWordAt(pdftotext, toolPdf);
    ASSERT_TRUE(toolAt);
    EXPECT_NEAR(toolAt->x(), 70.9, 3.0);
}

TEST(PageSetUp, MarginsTheUserSetsAreKeptForTheNextStart) {
    OutputFixture f;
    f.start();
    f.newDocument();  // the page set-up is offered with a document
    f.prompts.answerPageSetup([](QPrinter &printer) {
        printer.setPageMargins(QMarginsF(10, 15, 20, 30), QPageLayout::Millimeter);
        return true;
    });
    click(f.item("Nastavenitisku1"));
    IniFile settings(f.settingsPath());
    EXPECT_EQ(settings.readInteger("NASTAVENI", "okrajvlevo", -1), 100);
    EXPECT_EQ(settings.readInteger("NASTAVENI", "okrajnahore", -1), 150);
    EXPECT_EQ(settings.readInteger("NASTAVENI", "okrajvpravo", -1), 200);
    EXPECT_EQ(settings.readInteger("NASTAVENI", "okrajdole", -1), 300);
    // A cancelled page set-up keeps what was kept.
    click(f.item("Nastavenitisku1"));
    EXPECT_EQ(IniFile(f.settingsPath()).readInteger("NASTAVENI", "okrajvlevo", -1), 100);
    f.prompts.answerBox(MessageAnswer::No);  // the empty document is not saved
    f.shutDown();

    f.start();
    const QMarginsF again = f.form6()->printer().pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(again.left(), 10, 0.1);
    EXPECT_NEAR(again.top(), 15, 0.1);
    EXPECT_NEAR(again.right(), 20, 0.1);
    EXPECT_NEAR(again.bottom(), 30, 0.1);
}


namespace {

// Dark pixels of a page picture in the bands above and below the text area.
std::pair<int, int> inkInMargins(const QByteArray &rtfText) {
    QTextDocument doc;
    rtf::load(&doc, rtfText);
    PageDevice device;
    device.dpiX = device.dpiY = 60;
    device.physical = QSize(496, 701);  // A4
    device.margins = QMargins(59, 59, 59, 59);
    device.printable = device.contentRect().size();
    const QRect content = device.contentRect();
    const auto pages = std::make_shared<const PagedDocument>(
        doc, QSizeF(content.width() * 96.0 / device.dpiX, content.height() * 96.0 / device.dpiY));
    QImage image(device.physical, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePicture(pages, 0, device).paint(painter);
    painter.end();
    auto ink = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    return {ink(0, content.top()), ink(content.bottom() + 1, image.height())};
}

}  // namespace

// The preview's page pictures (and the page exports made of them) show the header and the
// footer in the page's margins, and nothing there for a document without them.
TEST(PagePictures, ShowTheHeaderAndFooterInThePageMargins) {
    struct Case {
        const char *name;
        QByteArray rtf;
        bool header, footer;
    };
    const Case cases[] = {
        {"none", "{\\rtf1\\ansi Text.\\par}", false, false},
        {"header", "{\\rtf1\\ansi {\\header \\pard\\fs40 HLAVICKA\\par}\\pard Text.\\par}", true, false},
        {"footer", "{\\rtf1\\ansi {\\footer \\pard\\fs40 Strana {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\\pard Text.\\par}",
         false, true},
    };
    // A letterhead that is a picture alone.
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    const QByteArray picture = "{\\rtf1\\ansi {\\header \\pard{\\pict\\pngblip\\picw40\\pich40\\picwgoal600\\pichgoal600 " +
                               png.toHex() + "}\\par}\\pard Text.\\par}";
    for (const Case &c : {cases[0], cases[1], cases[2], Case{"picture", picture, true, false}}) {
        SCOPED_TRACE(c.name);
        const auto [top, bottom] = inkInMargins(c.rtf);
        EXPECT_EQ(top > 50, c.header) << top;
        EXPECT_EQ(bottom > 20, c.footer) << bottom;
    }
}
