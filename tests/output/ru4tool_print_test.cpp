// ru4tool print and ru4tool pages run the program's printing path and page pictures.

#include "platform/picture/metafile.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using ru4::test::runTool;
using ru4::test::TempFolder;

// Builds n numbered lines ending in CRLF; 200 of them run over more than one page.
QByteArray lines(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "Radek " + QByteArray::number(i) + " textu, ktery se tiskne.\r\n";
    return text;
}

// Returns pdfinfo's standard output; the PDF path is absolute, so the working directory does not
// matter.
QString pdfInfo(const QString &pdf) {
    return runTool(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf}, QDir::tempPath()).out;
}

TEST(Ru4toolPrint, WritesThePagesToAPdfOfTheSizeAsked) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    TempFolder tmp;
    tmp.write("doc.txt", lines(200));
    struct Case {
        QStringList extra;
        const char *size;
    };
    // With no option the page is A4 (595 by 842 points); --page-size Letter gives 612 by 792.
    for (const Case &c : {Case{{}, "595 x 842"}, Case{{"--page-size", "Letter"}, "612 x 792"}}) {
        SCOPED_TRACE(c.size);
        const auto run = runTool(RU4TOOL_PATH, QStringList{"print", "doc.txt", "out.pdf"} + c.extra, tmp.path());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QString info = pdfInfo(tmp.file("out.pdf"));
        EXPECT_TRUE(info.contains(c.size)) << info.toStdString();
        // Two to nine pages; the \b keeps a count such as 20 from matching on its leading 2.
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+[2-9]\\b"))) << info.toStdString();
    }
    // Only the last case's file (Letter) is read here; finding the first and the last line shows
    // that no text was dropped across the page breaks.
    const QString text = runTool(QStandardPaths::findExecutable("pdftotext"), {tmp.file("out.pdf"), "-"}, tmp.path()).out;
    EXPECT_TRUE(text.contains("Radek 0 textu"));
    EXPECT_TRUE(text.contains("Radek 199 textu"));
}

// A document of eight pages, "Strana 1" to "Strana 8", one on each.
QByteArray eightPages() {
    // Each \page starts a new page, so page i carries only "Strana i".
    QByteArray doc = "{\\rtf1\\ansi Strana 1";
    for (int i = 2; i <= 8; ++i)
        doc += "\\page Strana " + QByteArray::number(i);
    return doc + "}";
}

TEST(Ru4toolPrint, PrintsThePagesAndCopiesAsked) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    TempFolder tmp;
    tmp.write("doc.rtf", eightPages());
    struct Case {
        QStringList extra;
        int pages;
        QStringList text;  // the pages' texts in the order printed
    };
    // Ranges are inclusive and count from 1; a range past the end is cut at the last page, and
    // copies repeat the whole range in order (2, 3, 2, 3).
    const Case cases[] = {
        {{"--pages", "3-5"}, 3, {"Strana 3", "Strana 4", "Strana 5"}},
        {{"--pages", "7"}, 1, {"Strana 7"}},
        {{"--pages", "7-20"}, 2, {"Strana 7", "Strana 8"}},  // cut at the last page
        {{"--pages", "2-3", "--copies", "2"}, 4, {"Strana 2", "Strana 3", "Strana 2", "Strana 3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        const auto run = runTool(RU4TOOL_PATH, QStringList{"print", "doc.rtf", "out.pdf"} + c.extra, tmp.path());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(pdfInfo(tmp.file("out.pdf")).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(c.pages))));
        const QString text = runTool(QStandardPaths::findExecutable("pdftotext"), {tmp.file("out.pdf"), "-"}, tmp.path()).out;
        // One digit is enough because the document has eight pages; the matches come in text
        // order, which is page order.
        static const QRegularExpression page(QStringLiteral("Strana \\d"));
        QStringList printed;
        for (auto it = page.globalMatch(text); it.hasNext();)
            printed << it.next().captured();
        EXPECT_EQ(printed, c.text);
    }
}

// Passing the same number to -f and -l extracts that single page's text.
QString pageText(const QString &pdf, int page) {
    const QString n = QString::number(page);
    return runTool(QStandardPaths::findExecutable("pdftotext"), {"-f", n, "-l", n, pdf, "-"}, QDir::tempPath()).out;
}

// Returns an empty array when the fixture cannot be opened, so a missing fixture fails later in
// the test rather than here.
QByteArray fixture(const QString &name) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A contract from a word processor: a first section with a letterhead on its first page and a
// running header after it, a second section (an annex) that starts on a new page with headers of
// its own for left and right pages and restarts the page numbers in Roman numerals; every page's
// footer says "Strana N z M" (M the document's page count).
TEST(Ru4toolPrint, PrintsEachSectionsHeadersAndFootersWithPageNumbers) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    TempFolder tmp;
    tmp.write("letter.rtf", fixture("letter_headers.rtf"));
    // The document as it came, and as we saved it.
    const auto saved = runTool(RU4TOOL_PATH, {"convert", "letter.rtf", "ours.rtf"}, tmp.path());
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const QString letterhead = QStringLiteral("ACME s.r.o.");
    const QString running = QStringLiteral("pokra\u010dov\u00e1n\u00ed");
    const QString annex = QStringLiteral("P\u0159\u00edloha A smlouvy");
    for (const char *in : {"letter.rtf", "ours.rtf"}) {
        SCOPED_TRACE(in);
        const auto run = runTool(RU4TOOL_PATH, {"print", in, "out.pdf"}, tmp.path());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        static const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
        // The PDF's page count, which every footer must show as M in "Strana N z M".
        const int count = pagesLine.match(pdfInfo(tmp.file("out.pdf"))).captured(1).toInt();
        ASSERT_GE(count, 4);
        // The annex starts at the top of its own page, the first page that shows its header.
        int annexFirst = 0;
        // Stops at the first page whose text holds the annex header; annexFirst stays 0 if none
        // does.
        for (int page = 1; page <= count && !annexFirst; ++page)
            if (pageText(tmp.file("out.pdf"), page).contains(annex))
                annexFirst = page;
        // At least page 3, so the first section has a page with the letterhead and at least one
        // page with the running header.
        ASSERT_GE(annexFirst, 3);
        for (int page = 1; page <= count; ++page) {
            SCOPED_TRACE(page);
            const QString text = pageText(tmp.file("out.pdf"), page);
            const bool inAnnex = page >= annexFirst;
            // The letterhead appears only on page 1, and the running header only on pages 2 to
            // annexFirst - 1.
            EXPECT_EQ(text.contains(letterhead), page == 1) << text.toStdString();
            EXPECT_EQ(text.contains(running), page > 1 && !inAnnex);
            EXPECT_EQ(text.contains(annex), inAnnex);
            const int number = inAnnex ? page - annexFirst + 1 : page;
            if (inAnnex) {
                // Odd numbers are right pages.
                EXPECT_EQ(text.contains(QStringLiteral("lich\u00e1 strana")), number % 2 == 1);
                EXPECT_EQ(text.contains(QStringLiteral("sud\u00e1 strana")), number % 2 == 0);
            }
            // Indexes 1 to 9 map to their numerals; index 0 is a placeholder and is never used.
            static const QStringList roman{"0", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
            const QString shown = inAnnex ? roman.value(number) : QString::number(number);
            // The footer's total is the whole document's page count, in the annex too, while N
            // follows the section's own numbering.
            EXPECT_TRUE(text.contains(QStringLiteral("Strana %1 z %2").arg(shown).arg(count))) << text.toStdString();
        }
        // The annex's body text starts on the same page as its header, so the section break is
        // also a page break.
        EXPECT_TRUE(pageText(tmp.file("out.pdf"), annexFirst).contains(QStringLiteral("Za\u010d\u00e1tek p\u0159\u00edlohy.")));
    }
    // LibreOffice reads the same headers and footers from our save.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // LibreOffice runs headless with a user profile inside the temporary folder and converts our
    // save to flat ODT, a single XML file.
    const auto lo = runTool(soffice,
                            {"-env:UserInstallation=file://" + tmp.file("profile"), "--headless", "--norestore",
                             "--convert-to", "fodt", "--outdir", tmp.file("lo"), tmp.file("ours.rtf")},
                            tmp.path());
    ASSERT_EQ(lo.code, 0) << lo.err.toStdString();
    const QString xml = QString::fromUtf8(tmp.read(tmp.file("lo/ours.fodt")));
    // Each master page with its header, its left page's header and its footer, in order.
    static const QRegularExpression master(
        QStringLiteral("<style:master-page .*?</style:master-page>"), QRegularExpression::DotMatchesEverythingOption);
    QStringList pages;
    for (auto it = master.globalMatch(xml); it.hasNext();)
        pages << it.next().captured();
    // Returns the first master page that contains the text, or an empty string, so the checks
    // below fail when nothing is found.
    auto find = [&](const QString &text) {
        for (const QString &page : pages)
            if (page.contains(text))
                return page;
        return QString();
    };
    // The letterhead's master page holds the page-count field and the running header's holds the
    // page-number field, so the footers stay fields.
    EXPECT_TRUE(find(letterhead).contains(QStringLiteral("<text:page-count")));
    EXPECT_TRUE(find(running).contains(QStringLiteral("<text:page-number")));
    const QString annexPage = find(QStringLiteral("lich\u00e1 strana"));
    // The annex master page holds a separate left-page header with the even-page text, so its
    // different left and right headers survive the save.
    EXPECT_TRUE(annexPage.contains(QRegularExpression(QStringLiteral("<style:header-left>.*sud\u00e1 strana"),
                                                      QRegularExpression::DotMatchesEverythingOption)))
        << annexPage.toStdString();
}

TEST(Ru4toolPrint, FailuresLeaveNoFileBehind) {
    TempFolder tmp;
    tmp.write("doc.txt", "text");
    struct Case {
        QStringList args;
        int code;
    };
    // Code 1 is for failures while running (missing input, unwritable folder, a range beyond a
    // one-page document); code 2 is for bad arguments (unknown page size, reversed or non-numeric
    // range, zero copies).
    for (const Case &c : {Case{{"print", "missing.txt", "out.pdf"}, 1},
                          Case{{"print", "doc.txt", "out.pdf", "--page-size", "Napkin"}, 2},
                          Case{{"print", "doc.txt", "no/such/dir/out.pdf"}, 1},
                          Case{{"print", "doc.txt", "out.pdf", "--pages", "3-2"}, 2},
                          Case{{"print", "doc.txt", "out.pdf", "--pages", "x"}, 2},
                          Case{{"print", "doc.txt", "out.pdf", "--copies", "0"}, 2},
                          Case{{"print", "doc.txt", "out.pdf", "--pages", "2-4"}, 1},  // a one-page document
                          Case{{"pages", "doc.txt", "no/such/dir"}, 1}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto run = runTool(RU4TOOL_PATH, c.args, tmp.path());
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(run.err.isEmpty());
        // Only the input remains: no run left a partial out.pdf.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"doc.txt"});
    }
}

TEST(Ru4toolPages, WritesOneMetafilePerPageNamedByNumber) {
    TempFolder tmp;
    // Three pages, one word on each.
    QByteArray doc = "{\\rtf1\\ansi Prvni\\page Druha\\page Treti}";
    tmp.write("doc.rtf", doc);
    QDir(tmp.path()).mkdir("out");
    // A stale page 2 file, which must be overwritten; left as it is, it would fail inspectMetafile
    // below.
    tmp.write("out/2.WMF", "old");  // replaced
    // WMF and then EMF are written into the same folder, with upper-case extensions.
    for (const bool emf : {false, true}) {
        SCOPED_TRACE(emf);
        QStringList args{"pages", "doc.rtf", "out"};
        if (emf)
            args << "--emf";
        const auto run = runTool(RU4TOOL_PATH, args, tmp.path());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // Standard output reports the number of pages written.
        EXPECT_TRUE(run.out.contains("3 pages"));
        for (int n = 1; n <= 3; ++n) {
            const QByteArray data = tmp.read(QStringLiteral("out/%1.%2").arg(n).arg(emf ? "EMF" : "WMF"));
            const auto info = ru4::picture::inspectMetafile(data);
            ASSERT_TRUE(info) << n;
            EXPECT_EQ(info->kind, emf ? ru4::picture::MetafileKind::Emf : ru4::picture::MetafileKind::Wmf);
            // The preview's page: 2480 × 3507 pixels at 300 dpi (A4).
            EXPECT_NEAR(info->sizeMm.width(), 210, 1);
            EXPECT_NEAR(info->sizeMm.height(), 297, 1);
        }
        // There is no fourth file, so exactly one file is written per page.
        EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("out/4.%1").arg(emf ? "EMF" : "WMF"))));
    }
}

}  // namespace
