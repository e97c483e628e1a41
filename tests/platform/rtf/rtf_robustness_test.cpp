// Hostile and damaged input: the reader must finish, keep what it can and stay within bounds.

#include "platform/rtf/rtf.h"
#include "rtf_test_util.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Loads the bytes into a fresh document, saves that document again and checks that the output is
// RTF. Every test that calls this therefore exercises the writer on whatever the reader built.
// EXPECT_TRUE only records a failure, so the caller still gets the plain text back.
QString loadText(const QByteArray &data) {
    QTextDocument doc;
    ru4::rtf::load(&doc, data);
    // Saving what was read must work as well.
    const QByteArray again = ru4::rtf::save(&doc);
    EXPECT_TRUE(ru4::rtf::isRtf(again));
    return doc.toPlainText();
}

TEST(RtfRobustness, DeepNestingIsBounded) {
    // The text inside 100000 levels of braces must be dropped, yet the closing braces must still
    // be matched. Only then does "b" land back at top level, giving "ab".
    const QByteArray deep = "{\\rtf1 a" + QByteArray(100000, '{') + "hidden" + QByteArray(100000, '}') + "b}";
    EXPECT_EQ(loadText(deep), "ab");
    // Nesting that never closes.
    EXPECT_EQ(loadText("{\\rtf1 a" + QByteArray(200000, '{')), "a");
}

TEST(RtfRobustness, ShallowNestingIsRead) {
    // With 100 levels all text is read, so the nesting bound lies above 100.
    EXPECT_EQ(loadText("{\\rtf1 " + QByteArray(100, '{') + "x" + QByteArray(100, '}') + "}"), "x");
}

TEST(RtfRobustness, HugeParametersAreClamped) {
    const QByteArray cases[] = {
        "{\\rtf1\\fs99999999999999999999 a\\li-99999999999 b\\par}",
        "{\\rtf1\\uc2147483647\\u99999999999 c}",
        "{\\rtf1\\bin99999999999 d}",
        "{\\rtf1\\trowd\\cellx2147483647\\cellx-2147483648\\pard\\intbl e\\cell\\row}",
        "{\\rtf1{\\pict\\pngblip\\picw2147483647\\pich2147483647\\picwgoal2147483647\\pichgoal-5\\picscalex99999 00}}",
        "{\\rtf1{\\pict\\wbitmap0\\picw100000\\pich100000\\wbmbitspixel24\\wbmwidthbytes-1 00}}",
        "{\\rtf1\\sl-2147483648\\slmult0 f\\par\\sl2147483647\\slmult1 g\\par}",
        "{\\rtf1\\tx999999999999" + QByteArray(100, 'x') + "\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz1 h}",
    };
    // These cases only have to load and give a non-null string, and the saved result must pass the
    // isRtf check in loadText.
    for (const QByteArray &c : cases)
        EXPECT_FALSE(loadText(c).isNull()) << c.constData();
    EXPECT_EQ(loadText("{\\rtf1\\u99999999999?x}").right(1), "x");
}

// The row defines 200 cell boundaries and each of the 50 rows holds 300 cells. The columns must be
// capped at 64, but every row must be kept.
TEST(RtfRobustness, ManyCellsStayBounded) {
    QByteArray rtf = "{\\rtf1\\trowd";
    for (int i = 0; i < 200; ++i)
        rtf += "\\cellx" + QByteArray::number(100 * (i + 1));
    rtf += "\\pard\\intbl ";
    for (int r = 0; r < 50; ++r) {
        for (int i = 0; i < 300; ++i)
            rtf += "c\\cell ";
        rtf += "\\row ";
    }
    rtf += "}";
    QTextDocument doc;
    ru4::rtf::load(&doc, rtf);
    QTextTable *table = nullptr;
    // Walks the frames directly under the root frame and stops at the first table. The double
    // parentheses mark the assignment inside the condition as intended.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if ((table = qobject_cast<QTextTable *>(it.currentFrame())))
            break;
    ASSERT_NE(table, nullptr);
    EXPECT_LE(table->columns(), 64);
    EXPECT_EQ(table->rows(), 50);
}

TEST(RtfRobustness, EveryPrefixOfADocumentLoads) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/word_style.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    // Loads every prefix whose length is a multiple of 37, starting with the empty one. The
    // results are ignored, because the prefixes only have to load and save without failing.
    for (qsizetype n = 0; n <= full.size(); n += 37)
        loadText(full.left(n));
    // The complete file must still yield its last word.
    EXPECT_TRUE(loadText(full).contains("Konec"));
}

TEST(RtfRobustness, RandomMutationsLoad) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/writer_style.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    // The fixed seed makes every run apply the same mutations.
    QRandomGenerator rng(12345);
    const char alphabet[] = "{}\\'*0123456789-abu ;\"";
    for (int round = 0; round < 200; ++round) {
        QByteArray m = full;
        for (int k = 0; k < 10; ++k) {
            const int at = static_cast<int>(rng.bounded(static_cast<quint32>(m.size())));
            // Even k writes any byte value and odd k writes an RTF syntax character. The "- 1"
            // leaves the string's terminating NUL out of the choice. Positions may repeat within a
            // round.
            m[at] = (k % 2) ? alphabet[rng.bounded(static_cast<quint32>(sizeof alphabet - 1))] : static_cast<char>(rng.bounded(256));
        }
        loadText(m);
    }
}

// The fuzzing corpus is replayed in every test run.
TEST(RtfRobustness, FuzzCorpusReplays) {
    const QDir dir(QStringLiteral(RU4_FUZZ_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files);
    // At least 10 files are required, so that a missing corpus fails the test instead of passing
    // with nothing checked.
    ASSERT_GE(files.size(), 10) << "corpus missing at " RU4_FUZZ_CORPUS_DIR;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QTextDocument doc;
        ru4::rtf::load(&doc, f.readAll());
        QTextCursor c(&doc);
        c.select(QTextCursor::Document);
        // The whole document is selected and written with saveSelection, so that this path is
        // replayed as well as save.
        const QByteArray rtf = ru4::rtf::saveSelection(c);
        QTextDocument back;
        ru4::rtf::load(&back, rtf);
        // What was written reads back to the same text.
        EXPECT_EQ(back.toPlainText(), doc.toPlainText()) << name.toStdString();
    }
}

}  // namespace

namespace {

// Sums width times height over the image resources named by image fragments. The product is taken
// in qint64 so that large pictures cannot overflow int. A name without a resource gives a null
// image and adds 0.
qint64 picturePixels(const QTextDocument &doc) {
    qint64 total = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
            total += qint64(image.width()) * image.height();
        }
    return total;
}

}  // namespace

// The limits count across the whole document, so that many small tables or paragraphs cost no
// more than one large one; reading stops at a limit and says which.
TEST(RtfLimits, ParagraphsAndCellsCountAcrossTheWholeDocument) {
    const ru4::rtf::ReadLimits limits{1000, 2000, qint64(1) << 20};
    QByteArray rows;
    // The lambda returns 64 \cellx boundaries at 100, 200 … 6400, so the table holds 40 × 64 =
    // 2560 cells.
    for (int i = 0; i < 40; ++i)  // one table of 40 rows of 64 cells
        rows += "\\trowd" + [] { QByteArray c; for (int x = 1; x <= 64; ++x) c += "\\cellx" + QByteArray::number(x * 100); return c; }() +
                "\\intbl a\\cell\\row ";
    struct Case {
        const char *name;
        QByteArray rtf;
        const char *limit;  // nullptr: read whole
    };
    const Case cases[] = {
        {"999 paragraphs", "{\\rtf1 " + QByteArray("x\\par ").repeated(999) + "}", nullptr},
        {"2000 paragraphs", "{\\rtf1 " + QByteArray("x\\par ").repeated(2000) + "}", "paragraphs"},
        // Cells outside a row each open a table of their own.
        {"tables of one cell", "{\\rtf1 " + QByteArray("c\\cell x\\par ").repeated(400) + "}", "table cells"},
        {"one wide table", "{\\rtf1 " + rows + "}", "table cells"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        const QString limit = ru4::rtf::load(&doc, c.rtf, limits);
        if (!c.limit) {
            EXPECT_TRUE(limit.isEmpty()) << c.name << ": " << limit.toStdString();
        } else {
            EXPECT_TRUE(limit.contains(QLatin1String(c.limit))) << c.name << ": " << limit.toStdString();
            // Reading must stop at the limit rather than build every block.
            EXPECT_LE(doc.blockCount(), 3000) << c.name;
        }
    }
}

TEST(RtfLimits, PicturesPastThePixelLimitShowAsSmallBoxesAndKeepTheirBytes) {
    const ru4::rtf::ReadLimits limits{1000, 1000, 50'000};
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 20; ++i)  // undecodable pictures of 100 x 100 points, each its own bytes
        rtf += "{\\pict\\wmetafile8\\picw3528\\pich3528\\picwgoal2000\\pichgoal2000 " +
               QByteArray::number(0x10 + i, 16) + "}";
    rtf += "}";
    QTextDocument doc;
    // An empty result shows that the pixel limit does not stop reading.
    EXPECT_TRUE(ru4::rtf::load(&doc, rtf, limits).isEmpty());
    // Past the 50000-pixel budget each picture may still add up to 64 pixels for its small box.
    EXPECT_LE(picturePixels(doc), 50'000 + 20 * 64);
    // Every picture must be written back with its metafile bytes, including pictures shown only as
    // a box.
    EXPECT_EQ(ru4::rtf::save(&doc).count("\\wmetafile8"), 20);
}
