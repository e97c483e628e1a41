// Printing through QPrinter to a PDF file: the document's pages and text arrive, the job is
// titled by the tab, and a cancelled print dialog prints nothing.

#include "output_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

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
