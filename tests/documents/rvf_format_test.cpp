// The rich view document container and the hidden rich view that reads and writes it.

#include "platform/richview/office_converter.h"
#include "platform/richview/rich_view.h"
#include "platform/richview/rvf_format.h"
#include "platform/rtf/rtf.h"
#include "support/temp_folder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace ru4;
using ru4::test::TempFolder;

namespace {

// The RTF holds plain text, a bold run, escaped code-page bytes and a paragraph with a right tab
// stop, so a byte-exact round trip of it covers more than plain text.
const QByteArray kRtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}\\f0 Plain \\b bold\\b0 "
                        "\\'e8\\'e1st\\par\\tx1440\\tqr\\tx4320 a\\tab b\\par}";

// Writes a little-endian field in place so a test can corrupt one header field of an encoded file
// without re-encoding it; the caller must keep offset plus width inside the array.
void setLe32(QByteArray &b, int offset, quint32 v) { qToLittleEndian(v, b.data() + offset); }
void setLe16(QByteArray &b, int offset, quint16 v) { qToLittleEndian(v, b.data() + offset); }

}  // namespace

TEST(RvfFormat, EncodesTheDocumentedHeaderAndDecodesBack) {
    const QByteArray file = rvf::encode(kRtf);
    ASSERT_GE(file.size(), rvf::kHeaderSize);
    // The first 8 bytes are the fixed magic; the fields after it are little-endian: two 16-bit
    // values at 8 and 10, then three 32-bit values at 12, 16 and 20.
    EXPECT_EQ(file.left(8), QByteArray("\x89RVF\r\n\x1a\n", 8));
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 8), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 10), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 12), quint32(kRtf.size()));
    // The CRC-32 is taken over the RTF itself, not over the stored payload, so it still matches
    // when the payload is stored raw in the next test.
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 16),
              quint32(crc32(0, reinterpret_cast<const Bytef *>(kRtf.constData()), uInt(kRtf.size()))));
    // The field at 20 counts only the bytes after the header, so for a well-formed file header
    // plus this value is exactly the file size.
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 20), quint32(file.size() - rvf::kHeaderSize));
    const rvf::Decoded d = rvf::decode(file);
    ASSERT_TRUE(d.rtf.has_value()) << d.problem.toStdString();
    EXPECT_EQ(*d.rtf, kRtf);
}

TEST(RvfFormat, AcceptsAnUncompressedPayload) {
    // Keeps encode's header, whose RTF length and CRC still describe the same RTF, and replaces
    // the flag and the payload size so the raw RTF can follow as the payload.
    QByteArray file = rvf::encode(kRtf).left(rvf::kHeaderSize);
    setLe16(file, 10, 0);
    setLe32(file, 20, quint32(kRtf.size()));
    file += kRtf;
    const rvf::Decoded d = rvf::decode(file);
    ASSERT_TRUE(d.rtf.has_value()) << d.problem.toStdString();
    EXPECT_EQ(*d.rtf, kRtf);
}

TEST(RvfFormat, RefusesEverythingThatIsNotACompleteIntactFile) {
    const QByteArray good = rvf::encode(kRtf);
    // Each case starts from an untouched copy of the good file, so every lambda damages exactly
    // one thing.
    auto with = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    // A container that is well formed in every field but whose content fails the RTF check.
    QByteArray notRtfFile = rvf::encode("plain words");
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case breaks one rule: size (empty, cut, truncated, one byte extra), magic, version
    // above and below 1, flag value 3, CRC low bit flipped, length off by one or near the 32-bit
    // maximum, one payload byte inverted, and the CR LF pair in the magic replaced by a single LF,
    // which also shortens the file by one byte.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"RTF without the container", kRtf},
        {"magic only", good.left(8)},
        {"header cut", good.left(20)},
        {"payload truncated", good.chopped(3)},
        {"extra bytes", good + "x"},
        {"newer version", with([](QByteArray &b) { setLe16(b, 8, 2); })},
        {"version 0", with([](QByteArray &b) { setLe16(b, 8, 0); })},
        {"unknown flag", with([](QByteArray &b) { setLe16(b, 10, 3); })},
        {"checksum", with([](QByteArray &b) { b[16] = static_cast<char>(b[16] ^ 1); })},
        {"length", with([](QByteArray &b) { setLe32(b, 12, quint32(kRtf.size() + 1)); })},
        {"huge length claim", with([](QByteArray &b) { setLe32(b, 12, 0xFFFFFFF0u); })},
        {"payload damaged", with([](QByteArray &b) { b[rvf::kHeaderSize + 2] = static_cast<char>(~b[rvf::kHeaderSize + 2]); })},
        {"text mode transfer", with([](QByteArray &b) { b.replace(4, 2, "\n"); })},
        {"payload not RTF", notRtfFile},
    };
    for (const Case &c : cases) {
        const rvf::Decoded d = rvf::decode(c.bytes);
        EXPECT_FALSE(d.rtf.has_value()) << c.name;
        // A refusal must always come with a reason, so both an unset rtf and an empty problem text
        // count as failures.
        EXPECT_FALSE(d.problem.isEmpty()) << c.name;
    }
}

TEST(RichViewEdit, SavesAndLoadsFormatsTabStopsTablesAndPictures) {
    TempFolder tmp;
    RichViewEdit view;
    QTextCursor c(view.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("Nadpis ", bold);
    c.insertText(QStringLiteral("čeština"), QTextCharFormat());
    QTextBlockFormat para;
    para.setAlignment(Qt::AlignRight);
    para.setTabPositions({QTextOption::Tab(72.0, QTextOption::RightTab)});
    c.insertBlock(para);
    c.insertText("a\tb");
    QTextTable *table = c.insertTable(2, 2);
    table->cellAt(1, 1).firstCursorPosition().insertText("cell");
    // insertTable leaves the cursor in the table's first cell; moving to the end puts the picture
    // after the table rather than inside it.
    c.movePosition(QTextCursor::End);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image is registered under the name "img" so that insertImage("img") resolves it, and the
    // save must carry the picture's data, not only the name.
    view.document()->addResource(QTextDocument::ImageResource, QUrl("img"), image);
    c.insertImage("img");

    const QString path = tmp.file("doc.rvf");
    view.SaveRVF(path);
    RichViewEdit back;
    ASSERT_TRUE(back.LoadRVF(path)) << back.lastProblem().toStdString();
    const QTextDocument *d = back.document();
    EXPECT_TRUE(d->toPlainText().contains(QStringLiteral("Nadpis čeština")));
    EXPECT_TRUE(d->toPlainText().contains("cell"));
    // QTextCursor takes a non-const document; the cast is needed only to read formats through it.
    QTextCursor first(const_cast<QTextDocument *>(d));
    // A cursor's char format is that of the character before its position, so position 2 reads the
    // second letter of the bold "Nadpis ".
    first.setPosition(2);
    EXPECT_EQ(first.charFormat().fontWeight(), QFont::Bold);
    // The first block is "Nadpis čeština"; insertBlock(para) started the second one, which carries
    // the right alignment and the single right tab at 72.
    const QTextBlock second = d->firstBlock().next();
    EXPECT_EQ(second.text(), "a\tb");
    EXPECT_TRUE(second.blockFormat().alignment() & Qt::AlignRight);
    ASSERT_EQ(second.blockFormat().tabPositions().size(), 1);
    EXPECT_EQ(second.blockFormat().tabPositions()[0].type, QTextOption::RightTab);
    bool hasTable = false, hasImage = false;
    // Table cells are blocks of their own, so a cell block reports a current table; pictures
    // appear as fragments whose char format is an image format.
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        hasTable |= bc.currentTable() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            hasImage |= it.fragment().charFormat().isImageFormat();
    }
    EXPECT_TRUE(hasTable);
    EXPECT_TRUE(hasImage);
}

TEST(RichViewEdit, LoadRefusesOtherFilesAndLeavesTheViewEmpty) {
    TempFolder tmp;
    RichViewEdit view;
    // Loading into a view that already holds text shows that a refused load also clears the old
    // content.
    view.setRtf(kRtf);
    // The four paths are bare RTF without the container, an empty file, a file that does not exist
    // and a directory.
    for (const QString &path : {tmp.write("a.rvf", kRtf), tmp.write("b.rvf", QByteArray()), tmp.file("missing.rvf"),
                                tmp.path()}) {
        EXPECT_FALSE(view.LoadRVF(path)) << path.toStdString();
        EXPECT_TRUE(view.document()->isEmpty());
    }
}

TEST(RichViewEdit, CopiesAndPastesThroughTheClipboardAsRtf) {
    RichViewEdit from, to;
    from.setRtf(kRtf);
    from.Format();
    from.SelectAll();
    from.CopyDef();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The copy must put RTF under the "text/rtf" MIME type; the paste into the second view then
    // reads it back from the same clipboard.
    EXPECT_TRUE(rtf::isRtf(mime->data("text/rtf")));
    to.Paste();
    EXPECT_EQ(to.document()->toPlainText(), from.document()->toPlainText());
}

TEST(NoOfficeConverter, HasNoFormatsAndRefusesEveryConversion) {
    NoOfficeConverter none;
    RichViewEdit view;
    EXPECT_EQ(none.importFormatCount(), 0);
    EXPECT_EQ(none.exportFormatCount(), 0);
    EXPECT_FALSE(none.importFile(view, "a.doc", 0));
    EXPECT_FALSE(none.exportFile(view, "a.doc", 0));
    // Appending an empty filter leaves the base filter as it is; a non-empty one is joined with a
    // single "|".
    EXPECT_EQ(appendFilter("RTF|*.rtf", none.importFilter()), "RTF|*.rtf");
    EXPECT_EQ(appendFilter("RTF|*.rtf", "Word|*.doc|ODT|*.odt"), "RTF|*.rtf|Word|*.doc|ODT|*.odt");
}
