// Page pictures as metafiles: what the writer records reads back through our reader with the
// same shapes, colours, bitmaps and text, in both kinds; the headers say what other readers
// need; other programs (libwmf's wmf2svg, LibreOffice) read our files; and no damaged input
// crashes or hangs the reader.

#include "platform/picture/lazy_pictures.h"
#include "platform/picture/metafile.h"
#include "platform/rtf/rtf.h"
#include "support/temp_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using ru4::picture::MetafileKind;

const QString kCzech = QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148");
constexpr QSize kPage(600, 400);
constexpr int kDpi = 150;
const QRect kRedBox(50, 50, 100, 60);
const QRect kEllipse(300, 100, 100, 80);
const QRect kBitmap(50, 200, 80, 80);
const QRect kTextBand(40, 300, 520, 70);  // where the text's glyphs lie

// One page with each kind of drawing the page pictures use.
void paintSample(QPainter &p) {
    p.fillRect(kRedBox, Qt::red);
    p.setPen(QPen(Qt::blue, 4));
    p.drawLine(300, 50, 500, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::green);
    p.drawEllipse(kEllipse);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(QColor(255, 220, 0));
    p.drawImage(kBitmap, img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(50, 350), kCzech);
}

QByteArray sample(MetafileKind kind) { return ru4::picture::writeMetafile(paintSample, kPage, kDpi, kind); }

int darkPixels(const QImage &img, const QRect &area) {
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

bool near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

quint32 u32(const QByteArray &b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}
quint16 u16(const QByteArray &b, int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); }

struct KindCase {
    MetafileKind kind;
    const char *name;
};
const KindCase kKinds[] = {{MetafileKind::Wmf, "wmf"}, {MetafileKind::Emf, "emf"}};

TEST(MetafileRoundTrip, ShapesBitmapAndTextReadBackAtTheirPlaces) {
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.name);
        const QByteArray data = sample(c.kind);
        const auto info = ru4::picture::inspectMetafile(data);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->kind, c.kind);
        // 600 × 400 pixels at 150 dpi: 4 × 2.67 inches, 384 × 256 pixels at 96 dpi.
        EXPECT_NEAR(info->sizeMm.width(), 101.6, 0.2);
        EXPECT_NEAR(info->pixelSize.width(), 384, 1);
        EXPECT_NEAR(info->pixelSize.height(), 256, 1);

        const QImage img = ru4::picture::metafileToImage(data, kPage);
        ASSERT_EQ(img.size(), kPage);
        EXPECT_TRUE(near(img.pixel(kRedBox.center()), Qt::red));
        EXPECT_TRUE(near(img.pixel(kEllipse.center()), Qt::green));
        EXPECT_TRUE(near(img.pixel(kEllipse.topLeft() + QPoint(2, 2)), Qt::white)) << "the ellipse is round";
        EXPECT_TRUE(near(img.pixel(kBitmap.center()), QColor(255, 220, 0)));
        EXPECT_TRUE(near(img.pixel(400, 50), Qt::blue));
        EXPECT_GT(darkPixels(img, kTextBand), 800) << "the text is drawn";
        EXPECT_EQ(darkPixels(img, QRect(450, 120, 140, 150)), 0) << "nothing where nothing was drawn";

        // Scaled to half the size the picture keeps its layout.
        const QImage half = ru4::picture::metafileToImage(data, kPage / 2);
        EXPECT_TRUE(near(half.pixel(kRedBox.center() / 2), Qt::red));
        EXPECT_GT(darkPixels(half, QRect(kTextBand.topLeft() / 2, kTextBand.size() / 2)), 200);
    }
}

TEST(MetafileRoundTrip, TextIsStoredAsTextInTheFileEncoding) {
    // WMF text is Windows-1250 (the font says Central European), EMF text UTF-16.
    const QByteArray wmf = sample(MetafileKind::Wmf);
    EXPECT_TRUE(wmf.contains(QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2")));
    const QByteArray emf = sample(MetafileKind::Emf);
    const QByteArray utf16(reinterpret_cast<const char *>(kCzech.utf16()), kCzech.size() * 2);
    EXPECT_TRUE(emf.contains(utf16));
}

TEST(MetafileHeaders, SayWhatOtherReadersNeed) {
    const QByteArray wmf = sample(MetafileKind::Wmf);
    ASSERT_GT(wmf.size(), 40);
    EXPECT_EQ(u32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(u16(wmf, 10), kPage.width());
    EXPECT_EQ(u16(wmf, 12), kPage.height());
    EXPECT_EQ(u16(wmf, 14), kDpi);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= u16(wmf, 2 * i);
    EXPECT_EQ(u16(wmf, 20), sum);
    EXPECT_EQ(u32(wmf, 22 + 6) * 2, quint32(wmf.size() - 22)) << "size in words";
    // Records chain to the end, which is the end record.
    int at = 22 + 18, records = 0;
    quint32 largest = 0;
    while (at + 6 <= wmf.size()) {
        const quint32 words = u32(wmf, at);
        ASSERT_GE(words, 3u);
        largest = std::max(largest, words);
        ++records;
        if (u16(wmf, at + 4) == 0) {
            EXPECT_EQ(at + int(words) * 2, wmf.size());
            break;
        }
        at += int(words) * 2;
    }
    EXPECT_GT(records, 10);
    EXPECT_EQ(u32(wmf, 22 + 12), largest);

    const QByteArray emf = sample(MetafileKind::Emf);
    EXPECT_EQ(u32(emf, 0), 1u);
    EXPECT_EQ(u32(emf, 40), 0x464D4520u);
    EXPECT_EQ(u32(emf, 48), quint32(emf.size()));
    int emfRecords = 0;
    at = 0;
    while (at + 8 <= emf.size()) {
        const quint32 size = u32(emf, at);
        ++emfRecords;
        if (u32(emf, at) == 14) {
            EXPECT_EQ(at + int(u32(emf, at + 4)), emf.size());
            break;
        }
        ASSERT_EQ(u32(emf, at + 4) % 4, 0u);
        at += int(u32(emf, at + 4));
        Q_UNUSED(size);
    }
    EXPECT_EQ(u32(emf, 52), quint32(emfRecords));
    // Frame in hundredths of a millimetre: 4 inches.
    EXPECT_NEAR(int(u32(emf, 32)), 10160, 2);
}

TEST(MetafileWriter, DrawsNothingOutsideTheClipAndKindFollowsTheName) {
    for (const KindCase &c : kKinds) {
        SCOPED_TRACE(c.name);
        const QByteArray data = ru4::picture::writeMetafile(
            [](QPainter &p) {
                p.setClipRect(QRect(0, 0, 300, 200));
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(30);
                p.setFont(font);
                p.drawText(QPointF(20, 100), QStringLiteral("inside"));
                p.drawText(QPointF(20, 300), QStringLiteral("outside"));
                p.fillRect(QRect(250, 150, 100, 100), Qt::black);  // cut by the clip
            },
            kPage, kDpi, c.kind);
        EXPECT_FALSE(data.contains(c.kind == MetafileKind::Wmf ? QByteArray("outside") : QByteArray("o\0u\0t", 6)));
        const QImage img = ru4::picture::metafileToImage(data, kPage);
        EXPECT_GT(darkPixels(img, QRect(20, 60, 200, 50)), 100);
        EXPECT_GT(darkPixels(img, QRect(255, 155, 40, 40)), 1000);
        EXPECT_EQ(darkPixels(img, QRect(305, 155, 40, 40)), 0) << "the clip holds";
    }
    EXPECT_EQ(ru4::picture::kindForFileName(QStringLiteral("a/1.WMF")), MetafileKind::Wmf);
    EXPECT_EQ(ru4::picture::kindForFileName(QStringLiteral("1.emf")), MetafileKind::Emf);
    EXPECT_EQ(ru4::picture::kindForFileName(QStringLiteral("page")), MetafileKind::Emf);
}

TEST(MetafileWriter, SaveWritesTheKindOfTheExtensionAndReportsFailure) {
    ru4::test::TempFolder tmp;
    ru4::picture::saveMetafile(tmp.file(QStringLiteral("1.WMF")), paintSample, kPage, kDpi);
    ru4::picture::saveMetafile(tmp.file(QStringLiteral("1.emf")), paintSample, kPage, kDpi);
    EXPECT_EQ(u32(tmp.read(QStringLiteral("1.WMF")), 0), 0x9AC6CDD7u);
    EXPECT_EQ(u32(tmp.read(QStringLiteral("1.emf")), 40), 0x464D4520u);
    EXPECT_THROW(ru4::picture::saveMetafile(tmp.file(QStringLiteral("no/such/folder/1.wmf")), paintSample, kPage, kDpi),
                 std::exception);
}

// ---- reading pictures written by others ---------------------------------------------------

// A WMF without the placeable header, as RTF documents carry them: window mapping, a pen and
// brush, a rectangle, text with TextOut and a 1-bit DIB blit.
QByteArray handWrittenWmf() {
    QByteArray b;
    auto w16 = [&](int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto w32 = [&](quint32 v) {
        w16(int(v & 0xFFFF));
        w16(int(v >> 16));
    };
    // header: memory metafile, 9 words, version 3
    w16(1), w16(9), w16(0x0300), w32(0), w16(4), w32(0), w16(0);
    auto rec = [&](int function, std::initializer_list<int> params) {
        w32(quint32(3 + params.size()));
        w16(function);
        for (int p : params)
            w16(p);
    };
    rec(0x0103, {8});            // SETMAPMODE anisotropic
    rec(0x020B, {0, 0});         // SETWINDOWORG
    rec(0x020C, {1000, 2000});   // SETWINDOWEXT y=1000 x=2000
    rec(0x02FA, {0, 60, 0, 0x00FF, 0x0000});  // pen: solid, 60, red
    rec(0x012D, {0});
    rec(0x02FC, {0, 0xFF00, 0x0000, 0});      // brush: solid green (0x0000FF00)
    rec(0x012D, {1});
    rec(0x041B, {500, 1000, 100, 100});       // RECTANGLE bottom right top left
    // 1-bit 8x8 DIB, all ones (second palette colour: blue), blitted to (1200,100)-(1800,700)
    QByteArray dib;
    {
        auto d16 = [&](int v) { dib.append(char(v & 0xFF)), dib.append(char((v >> 8) & 0xFF)); };
        auto d32 = [&](quint32 v) { d16(int(v & 0xFFFF)), d16(int(v >> 16)); };
        d32(40), d32(8), d32(8), d16(1), d16(1), d32(0), d32(32), d32(0), d32(0), d32(2), d32(0);
        d32(0x00FFFFFF), d32(0x000000FF);  // white, blue (B G R 0)
        for (int i = 0; i < 8; ++i)
            d32(0x000000FF);
    }
    const int dibWords = int(dib.size() / 2);
    w32(quint32(3 + 2 + 8 + dibWords));
    w16(0x0B41);  // DIBSTRETCHBLT
    w32(0x00CC0020);
    w16(8), w16(8), w16(0), w16(0), w16(600), w16(600), w16(100), w16(1200);
    b.append(dib);
    rec(0x0000, {});
    return b;
}

TEST(MetafileReader, PlaysAForeignWmfInItsWindow) {
    const QByteArray wmf = handWrittenWmf();
    ASSERT_TRUE(ru4::picture::inspectMetafile(wmf));
    const QImage img = ru4::picture::metafileToImage(wmf, QSize(200, 100));
    EXPECT_TRUE(near(img.pixel(30, 30), Qt::green)) << "rectangle filled with the brush";
    EXPECT_TRUE(near(img.pixel(10, 30), Qt::red)) << "its outline in the pen";
    EXPECT_TRUE(near(img.pixel(150, 40), Qt::blue)) << "the bitmap blitted to its place";
    EXPECT_TRUE(near(img.pixel(110, 90), Qt::white));
}

TEST(MetafileReader, RefusesWhatIsNoMetafile) {
    for (const QByteArray &bad : {QByteArray(), QByteArray("GIF89a"), QByteArray(100, '\0'),
                                  QByteArray("\xD7\xCD\xC6\x9A", 4)}) {
        EXPECT_FALSE(ru4::picture::inspectMetafile(bad));
        EXPECT_TRUE(ru4::picture::metafileToImage(bad).isNull());
    }
}

// Every truncation and many random corruptions of valid pictures read without crashing.
TEST(MetafileReader, DamagedPicturesReadWithinBounds) {
    QRandomGenerator rng(20261213);
    for (const QByteArray &good : {sample(MetafileKind::Wmf), sample(MetafileKind::Emf), handWrittenWmf()}) {
        for (int cut = 0; cut < good.size(); cut += std::max(1, int(good.size() / 97)))
            ru4::picture::metafileToImage(good.left(cut), QSize(60, 40));
        for (int round = 0; round < 150; ++round) {
            QByteArray bad = good;
            const int flips = 1 + int(rng.bounded(8));
            for (int i = 0; i < flips; ++i)
                bad[int(rng.bounded(quint32(bad.size())))] = char(rng.bounded(256));
            ru4::picture::metafileToImage(bad, QSize(60, 40));
        }
    }
    SUCCEED();
}

TEST(MetafileReader, CorpusReplays) {
    const QDir dir(QStringLiteral(RU4_SOURCE_DIR "/fuzz/corpus/picture"));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_GE(files.size(), 4);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const bool drawn = !ru4::picture::metafileToImage(data, QSize(80, 60)).isNull();
        if (name.startsWith(QLatin1String("ok_")))
            EXPECT_TRUE(drawn);
        if (name.startsWith(QLatin1String("bad_")))
            EXPECT_FALSE(drawn);
    }
}

// RTF documents carry metafiles as \emfblip and \wmetafile pictures; they are drawn, not
// replaced by a placeholder, and their bytes are kept for writing back.
TEST(MetafileInRtf, PicturesAreDrawnAndKept) {
    struct Case {
        const char *word;
        QByteArray data;
    };
    // \wmetafile pictures hold the metafile without the placeable header.
    const Case cases[] = {{"emfblip", sample(MetafileKind::Emf)}, {"wmetafile8", sample(MetafileKind::Wmf).mid(22)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const QByteArray rtf = "{\\rtf1\\ansi {\\pict\\" + QByteArray(c.word) +
                               "\\picw10160\\pich6773\\picwgoal2880\\pichgoal1920 " + c.data.toHex() + "}}";
        QTextDocument doc;
        ru4::rtf::load(&doc, rtf);
        QTextImageFormat image;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    image = it.fragment().charFormat().toImageFormat();
        ASSERT_TRUE(image.isValid());
        const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        ASSERT_FALSE(shown.isNull());
        // 2 × 1.33 inches at 96 dpi; the red box sits where the page has it.
        EXPECT_EQ(shown.size(), QSize(192, 128));
        EXPECT_TRUE(near(shown.pixel(kRedBox.center() * 192 / 600), Qt::red));
        EXPECT_TRUE(ru4::rtf::save(&doc).contains(c.data.left(64).toHex()));
    }
}

// Reading a document draws none of its metafiles: a picture is drawn when something first asks
// for it, once, and a paste or a copy of the document can still draw it.
TEST(MetafileInRtf, PicturesAreDrawnOnlyWhenAskedFor) {
    const QByteArray emf = sample(MetafileKind::Emf);
    const QByteArray rtf = "{\\rtf1\\ansi a{\\pict\\emfblip\\picwgoal2880\\pichgoal1920 " + emf.toHex() + "}b}";
    QTextDocument doc;
    ru4::rtf::load(&doc, rtf);
    EXPECT_EQ(ru4::picture::drawnLazyPictures(&doc), 0);
    EXPECT_TRUE(ru4::rtf::save(&doc).contains(emf.left(64).toHex()));  // written from its bytes
    EXPECT_EQ(ru4::picture::drawnLazyPictures(&doc), 0);
    const QUrl url(QStringLiteral("rtfimage://") +
                   QString::fromLatin1(QCryptographicHash::hash(emf, QCryptographicHash::Sha1).toHex()) +
                   QStringLiteral(".emf"));
    const QImage shown = doc.resource(QTextDocument::ImageResource, url).value<QImage>();
    ASSERT_EQ(shown.size(), QSize(192, 128));
    EXPECT_TRUE(near(shown.pixel(kRedBox.center() * 192 / 600), Qt::red));
    doc.resource(QTextDocument::ImageResource, url);
    EXPECT_EQ(ru4::picture::drawnLazyPictures(&doc), 1);

    // Pasted into another document, and in a copy of that one.
    QTextDocument other;
    QTextCursor cursor(&other);
    ru4::rtf::insert(cursor, rtf);
    EXPECT_EQ(ru4::picture::drawnLazyPictures(&other), 0);
    std::unique_ptr<QTextDocument> copy(other.clone());
    EXPECT_EQ(copy->resource(QTextDocument::ImageResource, url).value<QImage>().size(), QSize(192, 128));
    EXPECT_EQ(other.resource(QTextDocument::ImageResource, url).value<QImage>().size(), QSize(192, 128));

    // Loading anew forgets the pictures of the old content.
    ru4::rtf::load(&doc, "{\\rtf1 plain}");
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, url).isValid());
}

// ---- work budget ---------------------------------------------------------------------------

constexpr QSize kHostilePage(400, 300);
const QRect kLastMark(0, 0, 20, 20);  // filled green by the picture's last record

// A picture that fills its page red, does `heavy` costly drawings and at the end fills a corner
// green.
QByteArray heavyPicture(const std::function<void(QPainter &)> &heavy) {
    return ru4::picture::writeMetafile(
        [&](QPainter &p) {
            p.fillRect(QRect(QPoint(0, 0), kHostilePage), Qt::red);
            heavy(p);
            p.fillRect(kLastMark, Qt::green);
        },
        kHostilePage, 96, MetafileKind::Emf);
}

QByteArray fullFrameEllipses(int count) {
    return heavyPicture([count](QPainter &p) {
        p.setPen(QPen(Qt::blue, 60));
        p.setBrush(Qt::yellow);
        for (int i = 0; i < count; ++i)
            p.drawEllipse(QRect(QPoint(-100, -100), kHostilePage + QSize(200, 200)));
    });
}

QByteArray hugeGlyphs(int count) {
    return heavyPicture([count](QPainter &p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(1500);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(0, 1000), QString(count, u'W'));
    });
}

QByteArray smallShapes(int count) {
    return heavyPicture([count](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::blue);
        for (int i = 0; i < count; ++i)
            p.drawRect(QRect((i * 7) % 380, 20 + (i * 13) % 260, 6, 6));
    });
}

// A picture stops drawing once its work passes the budget (so its last mark is missing), while
// a picture of many small drawings is drawn whole.
TEST(MetafileReader, OnePictureHasAWorkBudget) {
    const struct {
        const char *name;
        QByteArray data;
        bool whole;
    } cases[] = {
        {"3000 full-frame ellipses with a wide pen", fullFrameEllipses(3000), false},
        {"400 glyphs of 1500 pixels", hugeGlyphs(400), false},
        {"20 full-frame ellipses", fullFrameEllipses(20), true},
        {"20000 small rectangles", smallShapes(20000), true},
        {"the sample page", sample(MetafileKind::Emf), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = ru4::picture::metafileToImage(c.data, kHostilePage);
        ASSERT_FALSE(img.isNull());
        if (c.data == sample(MetafileKind::Emf)) {
            // Drawn whole, text included: scaled from 600 x 400 into 400 x 300.
            const QTransform scale = QTransform::fromScale(400.0 / 600, 300.0 / 400);
            EXPECT_TRUE(near(img.pixel(scale.map(kRedBox.center())), Qt::red));
            EXPECT_GT(darkPixels(img, scale.mapRect(kTextBand)), 100);
            continue;
        }
        EXPECT_EQ(near(img.pixel(kLastMark.center()), Qt::green), c.whole);
        // What was drawn before the budget ran out stays.
        EXPECT_FALSE(near(img.pixel(200, 150), Qt::white));
    }
}

// ---- other readers -----------------------------------------------------------------------

TEST(MetafilePeers, LibwmfAcceptsOurWmfWithItsText) {
    const QString wmf2svg = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    if (wmf2svg.isEmpty())
        GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    ru4::test::TempFolder tmp;
    const QString in = tmp.write(QStringLiteral("page.wmf"), sample(MetafileKind::Wmf));
    QProcess p;
    // libwmf measures text with the Type 1 fonts of Ghostscript (gsfonts).
    p.start(wmf2svg, {QStringLiteral("-o"), tmp.file(QStringLiteral("page.svg")), in});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray svg = tmp.read(QStringLiteral("page.svg"));
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("<text")) << "the text stays text";
    EXPECT_TRUE(svg.contains("rect") || svg.contains("polygon") || svg.contains("path"));
}

// LibreOffice's graphic import reads both kinds: a page showing them is converted to PDF, whose
// text layer holds the pictures' text and whose rendering (PNG through poppler) their colours.
TEST(MetafilePeers, LibreOfficeDrawsOurPicturesWithTheirText) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (soffice.isEmpty() || pdftotext.isEmpty() || pdftoppm.isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    ru4::test::TempFolder tmp;
    tmp.write(QStringLiteral("page.wmf"), sample(MetafileKind::Wmf));
    tmp.write(QStringLiteral("page.emf"), sample(MetafileKind::Emf));
    // Each picture on a page of its own, 4 × 2.67 inches as its header says.
    const QString html = tmp.write(
        QStringLiteral("pictures.html"),
        "<html><body><p><img src=\"page.wmf\" width=\"384\" height=\"256\"></p>"
        "<p style=\"page-break-before: always\"><img src=\"page.emf\" width=\"384\" height=\"256\"></p></body></html>");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + tmp.file(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"),
                      QStringLiteral("pdf"), QStringLiteral("--outdir"), tmp.path(), html});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString pdf = tmp.file(QStringLiteral("pictures.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << p.readAll().toStdString();
    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(words.count(kCzech), 2) << words.toStdString();

    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"), pdf,
                            tmp.file(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    for (const QString &name : {QStringLiteral("page-1.png"), QStringLiteral("page-2.png")}) {
        SCOPED_TRACE(name.toStdString());
        const QImage png(tmp.file(name));
        ASSERT_FALSE(png.isNull());
        int red = 0, dark = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QRgb c = png.pixel(x, y);
                red += near(c, Qt::red);
                dark += qGray(c) < 100;
            }
        // The red box is 100 × 60 of 600 × 400 pixels of a 384 × 256 picture: about 1600 pixels.
        EXPECT_GT(red, 1000);
        EXPECT_GT(dark, 300) << "the text is visible";
    }
}

// Writes the seed pictures of fuzz/corpus/picture: run with --gtest_also_run_disabled_tests and
// RU4_PICTURE_SEEDS set to the corpus folder.
TEST(MetafileSeeds, DISABLED_Write) {
    const QString dir = qEnvironmentVariable("RU4_PICTURE_SEEDS");
    ASSERT_FALSE(dir.isEmpty());
    auto put = [&](const QString &name, const QByteArray &data) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // Small pages, so that the fuzzer runs fast.
    auto small = [](QPainter &p) {
        p.fillRect(QRect(2, 2, 10, 6), Qt::red);
        p.setPen(QPen(Qt::blue, 2));
        p.drawLine(20, 4, 40, 4);
        p.setBrush(Qt::green);
        p.drawEllipse(QRect(5, 12, 12, 8));
        QImage img(3, 3, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        p.drawImage(QRect(25, 12, 6, 6), img);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(8);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(2, 30), QStringLiteral("k\u016f\u0148"));
    };
    put(QStringLiteral("ok_page.wmf"), ru4::picture::writeMetafile(small, QSize(48, 36), 96, MetafileKind::Wmf));
    put(QStringLiteral("ok_page.emf"), ru4::picture::writeMetafile(small, QSize(48, 36), 96, MetafileKind::Emf));
    put(QStringLiteral("ok_foreign.wmf"), handWrittenWmf());
    put(QStringLiteral("bad_truncated.emf"), QByteArray::fromHex("0100000010000000"));
    put(QStringLiteral("bad_no_picture.wmf"), QByteArray("not a metafile at all"));
    // Costly pictures: drawn only up to the work budget.
    put(QStringLiteral("hostile_ellipses.emf"), fullFrameEllipses(1500));
    put(QStringLiteral("hostile_glyphs.emf"), hugeGlyphs(4000));
}

}  // namespace
