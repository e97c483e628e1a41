// ru4tool pdf writes a document's preview pages, or a picture, as the preview's export commands
// write them.

#include "pdf_facts.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using ru4::test::readPdf;
using ru4::test::runTool;
using ru4::test::TempFolder;

// Builds n numbered lines ending in CRLF; 200 of them are enough to run over more than one page.
QByteArray lines(int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "Radek " + QByteArray::number(i) + " textu, ktery se tiskne.\r\n";
    return text;
}

TEST(Ru4toolPdf, WritesEveryPageOfADocumentAsANamedImage) {
    TempFolder tmp;
    tmp.write("doc.txt", lines(200));
    // The same document's pages as metafiles, for the page count.
    QDir(tmp.path()).mkdir(QStringLiteral("pages"));
    // The pages command writes one metafile per page into the pages folder, so counting its files
    // gives the page count that the PDF must match.
    ASSERT_EQ(runTool(RU4TOOL_PATH, {"pages", "doc.txt", "pages"}, tmp.path()).code, 0);
    const int pages = int(QDir(tmp.file("pages")).entryList(QDir::Files).size());
    // At least two pages, so the per-page image naming is checked past the first page.
    ASSERT_GE(pages, 2);

    const auto run = runTool(RU4TOOL_PATH, {"pdf", "doc.txt", "out.pdf"}, tmp.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto facts = readPdf(tmp.file("out.pdf"));
    ASSERT_EQ(int(facts.pages.size()), pages) << facts.error.toStdString();
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(facts.pages[size_t(i)].mediaBox, QRectF(0, 0, 595, 842));
        // Page i (counted from zero) holds exactly one image, and its name counts from one: page 0
        // has /img1.
        EXPECT_EQ(facts.pages[size_t(i)].images.count(QStringLiteral("/img%1").arg(i + 1)), 1u);
    }
    EXPECT_TRUE(ru4::test::qpdfChecks(tmp.file("out.pdf")));
    // One image per page in the whole file, with no extra images.
    EXPECT_EQ(ru4::test::pdfimagesList(tmp.file("out.pdf")).size(), pages);
}

TEST(Ru4toolPdf, WritesAPictureAsAOnePagePdf) {
    TempFolder tmp;
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(tmp.file("wide.png")));
    const auto run = runTool(RU4TOOL_PATH, {"pdf", "--picture", "wide.png", "wide.pdf"}, tmp.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto facts = readPdf(tmp.file("wide.pdf"));
    ASSERT_EQ(facts.pages.size(), 1u);
    // The content stream scales the image over the whole 595 by 842 point page, so the 120 by 40
    // picture is stretched to fill it rather than kept at its own shape.
    EXPECT_EQ(facts.pages[0].content, QStringLiteral("q 595 0 0 842 0 0 cm /img1 Do Q"));
    // The image's pixels equal the saved picture, so nothing was lost on the way.
    EXPECT_EQ(ru4::test::imagePixels(facts.pages[0].images.at(QStringLiteral("/img1"))), picture);
}

TEST(Ru4toolPdf, FailuresWriteNothing) {
    TempFolder tmp;
    // A file that holds no readable picture, to make the picture input fail.
    tmp.write("bad.psd", "8BPS no picture");
    // An existing output with known content, to check that a failed run leaves it untouched.
    tmp.write("old.pdf", "kept");
    struct Case {
        QStringList args;
        int code;
    };
    // Exit code 1 is for inputs that cannot be read; 2 is for a command line with too few
    // arguments.
    for (const Case &c : {Case{{"pdf", "--picture", "bad.psd", "old.pdf"}, 1},
                          Case{{"pdf", "--picture", "missing.png", "old.pdf"}, 1},
                          Case{{"pdf", "missing.txt", "old.pdf"}, 1}, Case{{"pdf", "only-one-argument"}, 2}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto run = runTool(RU4TOOL_PATH, c.args, tmp.path());
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_EQ(tmp.read("old.pdf"), "kept");
    }
    // Only bad.psd and old.pdf remain, so no run left a new or temporary file.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
