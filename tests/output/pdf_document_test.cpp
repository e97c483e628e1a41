// The PDF writer on its own: pages, image names, placement, how pictures are stored, the JPEG
// frame reader, and saving that never leaves half a file.

#include "output/page_exports.h"
#include "output/pdf_document.h"
#include "pdf_facts.h"
#include "platform/error/error.h"
#include "support/temp_folder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::readPdf;
using ru4::test::TempFolder;

namespace {

// Builds a w×h test picture from a fixed seed, so every call with the same size returns the same
// pixels and two pictures can be compared exactly after a round trip through the PDF.
QImage noise(int w, int h, bool alpha = false) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step on a quint32; the unsigned arithmetic wraps, which keeps
            // the sequence defined and the same on every run.
            seed = seed * 1664525u + 1013904223u;
            // Opaque pictures OR in the top byte so alpha is always full. Transparent ones take
            // their colour from three bytes of the seed and a varying alpha: at x=1, y=0 it is 37,
            // at x=7, y=3 it is 262 % 256 = 6.
            image.setPixel(x, y, alpha ? qRgba(seed >> 24, seed >> 16, seed >> 8, (x * 37 + y) % 256) : (seed | 0xff000000u));
        }
    return image;
}

// Encodes the picture as JPEG into memory. A failed write is reported through EXPECT_TRUE, and
// whatever bytes were written are still returned.
QByteArray jpegBytes(const QImage &image, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

TEST(PdfDocument, AnImageNameUsedTwiceIsAnError) {
    PdfDocument pdf;
    pdf.addPage();
    // Registering a name needs no image drawn; the image made here is registered again under a
    // second name further down.
    const PdfImage image = pdf.createImage({noise(4, 4), {}});
    pdf.registerImage(QStringLiteral("img1"), image);
    // A second image under a name already taken on the same page must throw.
    EXPECT_THROW(pdf.registerImage(QStringLiteral("img1"), pdf.createImage({noise(2, 2), {}})), Error);
    // Names are the document's: a later page cannot take it either.
    pdf.addPage();
    // Registration is checked against every name in the document, not only the names on the
    // current page.
    EXPECT_THROW(pdf.registerImage(QStringLiteral("img1"), image), Error);
    // The same image object may be registered under any number of distinct names.
    EXPECT_NO_THROW(pdf.registerImage(QStringLiteral("img2"), image));
    // Drawing by a name that was never registered throws.
    EXPECT_THROW(pdf.drawImage(QStringLiteral("img3"), QRectF(0, 0, 1, 1)), Error);
    // A null QImage with no JPEG bytes leaves nothing to store, so creating it throws.
    EXPECT_THROW(pdf.createImage({QImage(), {}}), Error);
}

TEST(PdfDocument, DrawingNeedsAPage) {
    PdfDocument pdf;
    pdf.registerImage(QStringLiteral("a"), pdf.createImage({noise(2, 2), {}}));
    // Registering works with no page yet; only drawing needs one.
    EXPECT_THROW(pdf.drawImage(QStringLiteral("a"), QRectF(0, 0, 1, 1)), Error);
}

TEST(PdfDocument, PagesKeepTheirOrderSizesImagesAndPlacement) {
    TempFolder tmp;
    PdfDocument pdf;
    const QImage first = noise(7, 5), second = noise(3, 9);
    // Without a size the page takes the default 595×842 points, and the picture fills the whole
    // page.
    addPictureAsPage(pdf, {first, {}}, 1);
    pdf.addPage(QSizeF(300, 200));
    pdf.registerImage(QStringLiteral("img2"), pdf.createImage({second, {}}));
    // The rectangle goes into the cm matrix as it stands: width, height, then x and y, with y not
    // flipped. The expected content of page 2 below shows this.
    pdf.drawImage(QStringLiteral("img2"), QRectF(10.5, 20, 100, 50.25));
    pdf.drawImage(QStringLiteral("img2"), QRectF(0, 0, 30, 40));
    EXPECT_EQ(pdf.pageCount(), 2);
    const QString path = tmp.file("two.pdf");
    pdf.save(path);
    const auto facts = readPdf(path);
    ASSERT_TRUE(facts.error.isEmpty()) << facts.error.toStdString();
    ASSERT_EQ(facts.pages.size(), 2u);
    EXPECT_EQ(facts.pages[0].mediaBox, QRectF(0, 0, 595, 842));
    EXPECT_EQ(facts.pages[0].content, QStringLiteral("q 595 0 0 842 0 0 cm /img1 Do Q"));
    EXPECT_EQ(ru4::test::imagePixels(facts.pages[0].images.at(QStringLiteral("/img1"))), first);
    EXPECT_EQ(facts.pages[1].mediaBox, QRectF(0, 0, 300, 200));
    EXPECT_EQ(facts.pages[1].content,
              QStringLiteral("q 100 0 0 50.25 10.5 20 cm /img2 Do Q\nq 30 0 0 40 0 0 cm /img2 Do Q"));
    // Drawn twice, the image is still one resource on the page.
    ASSERT_EQ(facts.pages[1].images.size(), 1u);
    EXPECT_EQ(ru4::test::imagePixels(facts.pages[1].images.at(QStringLiteral("/img2"))), second);
    EXPECT_TRUE(ru4::test::qpdfChecks(path));
}

TEST(PdfDocument, PicturesAreStoredByWhatTheyAre) {
    const QImage gray = noise(6, 6).convertToFormat(QImage::Format_Grayscale8);
    const QImage colour = noise(6, 4);
    const QImage transparent = noise(5, 5, true);
    const QByteArray baseline = jpegBytes(noise(16, 8)), progressive = jpegBytes(noise(16, 8), true);
    const QByteArray grayJpeg = jpegBytes(gray);
    struct Case {
        const char *what;
        PdfPicture picture;
        const char *filter;
        const char *colorSpace;
        bool mask;
        QByteArray raw;  // the bytes stored as they came, where they are
    };
    // An empty raw means the stored bytes are not compared. The damaged JPEG's bytes are rejected,
    // so it falls back to the pixels given with it and is stored as Flate.
    const std::vector<Case> cases = {
        {"gray pixels", {gray, {}}, "/FlateDecode", "/DeviceGray", false, {}},
        {"colour pixels", {colour, {}}, "/FlateDecode", "/DeviceRGB", false, {}},
        {"transparent pixels", {transparent, {}}, "/FlateDecode", "/DeviceRGB", true, {}},
        {"baseline JPEG", {QImage(), baseline}, "/DCTDecode", "/DeviceRGB", false, baseline},
        {"progressive JPEG", {QImage(), progressive}, "/DCTDecode", "/DeviceRGB", false, progressive},
        {"gray JPEG", {QImage(), grayJpeg}, "/DCTDecode", "/DeviceGray", false, grayJpeg},
        {"damaged JPEG with its pixels", {colour, QByteArray("\xff\xd8\xff\xdanonsense")}, "/FlateDecode",
         "/DeviceRGB", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        PdfDocument pdf;
        addPictureAsPage(pdf, c.picture, 1);
        pdf.save(tmp.file("p.pdf"));
        const auto facts = readPdf(tmp.file("p.pdf"));
        ASSERT_EQ(facts.pages.size(), 1u) << facts.error.toStdString();
        const auto &image = facts.pages[0].images.at(QStringLiteral("/img1"));
        EXPECT_EQ(image.filter, QLatin1String(c.filter));
        EXPECT_EQ(image.colorSpace, QLatin1String(c.colorSpace));
        EXPECT_EQ(image.softMask, c.mask);
        // A stored JPEG must match its input byte for byte. Pixels are compared only for opaque
        // Flate images, because imagePixels reads colour channels and ignores the soft mask.
        if (!c.raw.isEmpty()) {
            EXPECT_EQ(image.raw, c.raw);
        } else if (!c.mask) {
            // imagePixels always returns RGB32, so the source is converted too. A gray picture
            // becomes equal R, G and B.
            EXPECT_EQ(ru4::test::imagePixels(image), c.picture.image.convertToFormat(QImage::Format_RGB32));
        }
        EXPECT_TRUE(ru4::test::qpdfChecks(tmp.file("p.pdf")));
    }
}

TEST(PdfDocument, TransparentPicturesCarryTheirAlphaAsASoftMask) {
    TempFolder tmp;
    const QImage transparent = noise(9, 3, true);
    PdfDocument pdf;
    addPictureAsPage(pdf, {transparent, {}}, 1);
    pdf.save(tmp.file("t.pdf"));
    QPDF qpdf;
    qpdf.processFile(tmp.file("t.pdf").toLocal8Bit().constData());
    QPDFObjectHandle image = QPDFPageDocumentHelper(qpdf).getAllPages()[0].getImages()["/img1"];
    QPDFObjectHandle mask = image.getDict().getKey("/SMask");
    ASSERT_TRUE(mask.isStream());
    const QByteArray alpha = ru4::test::bytesOf(mask.getStreamData(qpdf_dl_generalized));
    // 9×3 pixels give 27 alpha bytes, one per pixel, in row order.
    ASSERT_EQ(alpha.size(), 27);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(uchar(alpha[y * 9 + x]), qAlpha(transparent.pixel(x, y)));
    const QByteArray colour = ru4::test::bytesOf(image.getStreamData(qpdf_dl_generalized));
    // 81 colour bytes are three per pixel for the 27 pixels. Byte 3·4+1 is the green of pixel (4,
    // 0).
    ASSERT_EQ(colour.size(), 81);
    EXPECT_EQ(uchar(colour[3 * 4 + 1]), qGreen(transparent.pixel(4, 0))) << "colours are not premultiplied";
    // Soft masks need PDF 1.4, so the file's header version must be at least that.
    EXPECT_GE(qpdf.getPDFVersion(), std::string("1.4"));
}

TEST(PdfDocument, JpegFrameReader) {
    const QByteArray rgb = jpegBytes(noise(33, 17));
    const QByteArray gray = jpegBytes(noise(5, 6).convertToFormat(QImage::Format_Grayscale8));
    const QByteArray progressive = jpegBytes(noise(12, 4), true);
    QByteArray cmyk;
    {
        // An Adobe CMYK JPEG is read from the test data, since QImageWriter cannot produce one
        // here.
        QFile file(QStringLiteral(RU4_TEST_DATA_DIR "/cmyk.jpg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        cmyk = file.readAll();
    }
    // Twelve bits a sample, and a lossless frame: no PDF reader is sure to take them.
    QByteArray twelveBit = rgb, lossless = rgb;
    // The first SOF0 marker. It cannot be at 0, because the file starts with its SOI marker.
    const qsizetype sof = rgb.indexOf(QByteArray::fromHex("ffc0"));
    ASSERT_GT(sof, 0);
    // The two marker bytes are followed by the two-byte length and then the sample precision, so
    // sof+4 sets the precision to 12.
    twelveBit[sof + 4] = 12;
    // Rewriting the marker's second byte changes the frame kind to the lossless one named in the
    // comment above.
    lossless[sof + 1] = char(0xc3);
    struct Case {
        const char *what;
        QByteArray bytes;
        bool valid;
        int width, height, components;
        bool inverted;
    };
    // Rejected inputs carry zeros that are never compared, because the loop skips them. The
    // "truncated" case ends inside the frame header, five bytes after its marker.
    const std::vector<Case> cases = {
        {"rgb", rgb, true, 33, 17, 3, false},
        {"gray", gray, true, 5, 6, 1, false},
        {"progressive", progressive, true, 12, 4, 3, false},
        {"adobe cmyk", cmyk, true, 16, 8, 4, true},
        {"twelve bits", twelveBit, false, 0, 0, 0, false},
        {"lossless", lossless, false, 0, 0, 0, false},
        {"truncated", rgb.left(int(sof) + 5), false, 0, 0, 0, false},
        {"no jpeg", QByteArray("GIF89a........"), false, 0, 0, 0, false},
        {"empty", QByteArray(), false, 0, 0, 0, false},
        {"length past the end", QByteArray::fromHex("ffd8ffe0ffff00"), false, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<JpegFrame> frame = readJpegFrame(c.bytes);
        // The reader returns an empty optional rather than throwing for every bad input, including
        // an empty array.
        ASSERT_EQ(frame.has_value(), c.valid);
        if (!frame)
            continue;
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        EXPECT_EQ(frame->components, c.components);
        EXPECT_EQ(frame->adobeInverted, c.inverted);
    }
}

TEST(PdfDocument, JpegFrameReaderReadsOnlyWhatItIsGiven) {
    const QByteArray rgb = jpegBytes(noise(21, 13));
    const qsizetype sof = rgb.indexOf(QByteArray::fromHex("ffc0"));
    ASSERT_GT(sof, 0);
    // The length field counts itself but not the two marker bytes. With three components it is 8 +
    // 3·3 = 17, so the frame segment ends at sof + 19.
    const qsizetype frameEnd = sof + 2 + ((uchar(rgb[sof + 2]) << 8) | uchar(rgb[sof + 3]));
    // Every prefix: the frame is found exactly when its whole segment is there. The bytes are
    // copied, so that a read past the end would land outside the buffer.
    for (qsizetype n = 0; n <= rgb.size(); ++n) {
        const QByteArray prefix(rgb.constData(), n);
        const std::optional<JpegFrame> frame = readJpegFrame(prefix);
        // The frame must be found from exactly frameEnd bytes onward, never from fewer, and with
        // the right size every time.
        ASSERT_EQ(frame.has_value(), n >= frameEnd) << n;
        if (frame) {
            EXPECT_EQ(QSize(frame->width, frame->height), QSize(21, 13));
        }
    }
}

TEST(PdfDocument, SavingReplacesTheFileOnlyWhenComplete) {
    TempFolder tmp;
    // An older file is placed at the target first, so the test can see that it is replaced.
    const QString path = tmp.write("out.pdf", "older");
    {
        PdfDocument pdf;
        addPictureAsPage(pdf, {noise(3, 3), {}}, 1);
        // A folder that does not exist makes save throw. The entry check below shows that no stray
        // file is left in the temporary folder.
        EXPECT_THROW(pdf.save(tmp.file("missing/out.pdf")), Error);
        pdf.save(path);
    }
    EXPECT_EQ(readPdf(path).pages.size(), 1u);
    // After the failed save and the good one, only the target exists, holding the new one-page PDF
    // rather than "older".
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"out.pdf"}) << "no partial file is left";
    // A document that can be written at all is written the same way to memory.
    PdfDocument again;
    addPictureAsPage(again, {noise(3, 3), {}}, 1);
    // Writing to memory needs no path and yields the same PDF header.
    EXPECT_TRUE(again.toByteArray().startsWith("%PDF-"));
}

}  // namespace

// A JPEG keeps its bytes in a PDF only when the decoder read it without a complaint; a truncated
// or damaged one goes in as the pixels that were decoded, which every reader takes.
TEST(PdfDocument, OnlyAJpegThatDecodesCleanlyKeepsItsBytes) {
    // 64×48 is large enough that cutting the file in half or to two thirds lands inside the
    // compressed scan data.
    const QByteArray whole = jpegBytes(noise(64, 48)), progressive = jpegBytes(noise(64, 48), true);
    const struct {
        const char *what;
        QByteArray bytes;
        bool clean;
    } cases[] = {
        {"whole", whole, true},
        {"progressive", progressive, true},
        {"cut in half", whole.left(whole.size() / 2), false},
        {"cut before its end marker", whole.left(whole.size() - 2), false},
        {"progressive, cut", progressive.left(progressive.size() * 2 / 3), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The clean-decode check is tested on its own first, then through the whole picture export
        // below.
        EXPECT_EQ(jpegDecodesCleanly(c.bytes), c.clean);
        TempFolder tmp;
        const QString picture = tmp.write("picture.jpg", c.bytes);
        try {
            // writePicturesPdf takes file paths, so each case's bytes are written to a picture
            // file first.
            writePicturesPdf({picture}, tmp.file("p.pdf"));
        } catch (const Error &e) {
            // An export error fails this case only; the loop goes on to the next one.
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        const auto facts = readPdf(tmp.file("p.pdf"));
        ASSERT_EQ(facts.pages.size(), 1u) << facts.error.toStdString();
        const auto &image = facts.pages[0].images.at(QStringLiteral("/img1"));
        // Only clean JPEGs keep their bytes under /DCTDecode; cut ones are stored as Flate from
        // the pixels that were decoded.
        EXPECT_EQ(image.filter, c.clean ? QLatin1String("/DCTDecode") : QLatin1String("/FlateDecode"));
        if (c.clean)
            EXPECT_EQ(image.raw, c.bytes);
        // Even a cut JPEG keeps its full frame size, since the decoder's picture has the header's
        // dimensions.
        EXPECT_EQ(QSize(image.width, image.height), QSize(64, 48));
        EXPECT_TRUE(ru4::test::qpdfChecks(tmp.file("p.pdf")));
    }
}
