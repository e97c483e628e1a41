/*
 * Round-trip tests for the RTF writer and reader. Each parameterized case builds a document
 * through a cursor, saves it, loads the bytes into a new document and compares both outlines and
 * per-block, per-fragment signatures; then it requires a second save to give the same bytes.
 * charSignature and blockSignature turn formats into readable strings, so a failed comparison
 * shows which property changed. The RtfWriter tests cover four more behaviours of the writer and
 * reader: keeping picture bytes, encoding PNG when a picture has no source bytes, Unicode escapes
 * with a code-page fallback, and selection-only output.
 */
#include "platform/rtf/rtf.h"
#include "platform/textformat/text_properties.h"
#include "rtf_test_util.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>
#include <gtest/gtest.h>

namespace {

using ru4::test::outline;

// What the writer must carry over for one character.
QString charSignature(const QTextCharFormat &f, const QFont &defaultFont) {
    // Pictures are compared only by rounded display size and picture kind, not by pixels.
    if (f.isImageFormat()) {
        const QTextImageFormat i = f.toImageFormat();
        return QStringLiteral("img %1x%2 %3").arg(qRound(i.width())).arg(qRound(i.height())).arg(i.stringProperty(ru4::text::PictureKindProperty));
    }
    // An unset family or size falls back to the document's default font, so an unset value and an
    // explicit value equal to the default give the same signature.
    const QStringList fam = f.fontFamilies().toStringList();
    // For base() with bold this gives "DejaVu Sans/11/B--/0/0/auto/none/". The two-string arg
    // fills %1 and %2, and each following arg fills the lowest remaining marker. Any weight from
    // DemiBold up counts as B.
    return QStringLiteral("%1/%2/%3%4%5/%6/%7/%8/%9/%10")
        .arg(fam.isEmpty() ? defaultFont.family() : fam.first(),
             QString::number(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultFont.pointSizeF()))
        .arg(f.fontWeight() >= QFont::DemiBold ? 'B' : '-')
        .arg(f.fontItalic() ? 'I' : '-')
        .arg(f.fontStrikeOut() ? 'S' : '-')
        .arg(int(f.underlineStyle()))
        .arg(int(f.verticalAlignment()))
        .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QStringLiteral("auto"))
        .arg(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name() : QStringLiteral("none"))
        .arg(f.isAnchor() ? f.anchorHref() : QString());
}

QString blockSignature(const QTextBlock &b) {
    const QTextBlockFormat f = b.blockFormat();
    QStringList tabs;
    for (const auto &t : ru4::text::tabStops(f))
        tabs << QStringLiteral("%1:%2:%3").arg(t.position).arg(int(t.alignment)).arg(int(t.leader));
    // Clearing AlignLeft makes left and unset alignment both read 0. Lengths are scaled by 100 and
    // rounded, so differences below 0.005 are ignored. Blocks outside a list get list style 0.
    return QStringLiteral("a%1 l%2 r%3 f%4 t%5 b%6 lh%7/%8 [%9] list%10")
        .arg(int(f.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft))
        .arg(qRound(f.leftMargin() * 100))
        .arg(qRound(f.rightMargin() * 100))
        .arg(qRound(f.textIndent() * 100))
        .arg(qRound(f.topMargin() * 100))
        .arg(qRound(f.bottomMargin() * 100))
        .arg(f.lineHeightType())
        .arg(qRound(f.lineHeight() * 100))
        .arg(tabs.join(u' '))
        .arg(b.textList() ? int(b.textList()->format().style()) : 0);
}

// Every block of the document in order, table cells included, with its formats.
QStringList describe(const QTextDocument &doc) {
    QStringList out;
    // Following next() from the first block also visits the blocks inside table cells, in document
    // order.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out << QStringLiteral("P ") + blockSignature(b) + QStringLiteral(" : ") + b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << QStringLiteral("  ") + it.fragment().text() + QStringLiteral(" = ") + charSignature(it.fragment().charFormat(), doc.defaultFont());
    }
    return out;
}

// The name becomes the test name. build receives a cursor whose format is already base().
struct RoundTripCase {
    const char *name;
    std::function<void(QTextCursor &)> build;
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Family and size are set explicitly, so the signatures do not depend on the platform's default
// font.
QTextCharFormat base() {
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(11);
    return f;
}

// Encodes a 3×2 solid green image as PNG in memory.
QByteArray pngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void insertPicture(QTextCursor &c, const QByteArray &bytes, const char *kind, const char *format) {
    QImage image = QImage::fromData(bytes, format);
    const QUrl url(QStringLiteral("test://pic-") + kind);
    c.document()->addResource(QTextDocument::ImageResource, url, image);
    QTextImageFormat f;
    f.setName(url.toString());
    f.setWidth(60);
    f.setHeight(40);
    f.setProperty(ru4::text::PictureSourceProperty, bytes);
    f.setProperty(ru4::text::PictureKindProperty, QString::fromLatin1(kind));
    c.insertImage(f);
}

TEST_P(RtfRoundTrip, SurvivesSaveAndLoad) {
    QTextDocument original;
    QTextCursor c(&original);
    c.setCharFormat(base());
    GetParam().build(c);
    const QByteArray rtf = ru4::rtf::save(&original);
    // The writer's output must begin with this header, declaring code page 1250 and font 0 as the
    // default.
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250\\deff0")) << rtf.left(60).constData();
    QTextDocument reloaded;
    ru4::rtf::load(&reloaded, rtf);
    EXPECT_EQ(outline(reloaded), outline(original)) << rtf.constData();
    EXPECT_EQ(describe(reloaded), describe(original)) << rtf.constData();
    // Writing the reloaded document again gives the same bytes.
    EXPECT_EQ(ru4::rtf::save(&reloaded), rtf);
}

// Starts from a copy of base(), so each changed run keeps the family and the size.
QTextCharFormat with(const std::function<void(QTextCharFormat &)> &change) {
    QTextCharFormat f = base();
    change(f);
    return f;
}

// Starts from an empty block format; nothing is inherited from the current block.
QTextBlockFormat blockWith(const std::function<void(QTextBlockFormat &)> &change) {
    QTextBlockFormat f;
    change(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfRoundTrip,
    ::testing::Values(
        RoundTripCase{"plain", [](QTextCursor &c) { c.insertText("Hello"); }},
        RoundTripCase{"paragraphs and empty ones", [](QTextCursor &c) {
                          c.insertText("one");
                          c.insertBlock();
                          c.insertBlock();
                          // Braces and the backslash are RTF syntax, so the writer must escape
                          // them.
                          c.insertText("three {braces} \\ back");
                          c.insertBlock();
                      }},
        RoundTripCase{"czech and outside the code page", [](QTextCursor &c) {
                          // The Czech letters and the euro sign fit code page 1250; the Chinese
                          // characters and omega do not.
                          c.insertText(QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 \u20ac \u4e2d\u6587 \u03a9 "));
                          // Adds a surrogate pair, a tab, a Unicode line separator and a no-break
                          // space.
                          c.insertText(QString::fromUtf8("\xf0\x9f\x98\x80 tab\there\u2028line \u00a0nbsp"));
                      }},
        RoundTripCase{"character attributes", [](QTextCursor &c) {
                          c.insertText("bold ", with([](auto &f) { f.setFontWeight(QFont::Bold); }));
                          c.insertText("italic ", with([](auto &f) { f.setFontItalic(true); }));
                          c.insertText("under ", with([](auto &f) { f.setUnderlineStyle(QTextCharFormat::SingleUnderline); }));
                          c.insertText("dash ", with([](auto &f) { f.setUnderlineStyle(QTextCharFormat::DashUnderline); }));
                          c.insertText("dot ", with([](auto &f) { f.setUnderlineStyle(QTextCharFormat::DotLine); }));
                          c.insertText("wave ", with([](auto &f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }));
                          c.insertText("strike ", with([](auto &f) { f.setFontStrikeOut(true); }));
                          c.insertText("sup", with([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
                          c.insertText("sub ", with([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
                          c.insertText("big ", with([](auto &f) { f.setFontPointSize(23.5); }));
                          c.insertText("font ", with([](auto &f) { f.setFontFamilies({QStringLiteral("Liberation Serif")}); }));
                          c.insertText("red ", with([](auto &f) { f.setForeground(QColor(200, 0, 0)); }));
                          c.insertText("marked ", with([](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
                          c.insertText("all", with([](auto &f) {
                              f.setFontWeight(QFont::Bold);
                              f.setFontItalic(true);
                              f.setForeground(QColor(0, 0, 200));
                              f.setBackground(QColor(255, 255, 0));
                          }));
                          c.insertText(" plain", base());
                      }},
        RoundTripCase{"paragraph attributes", [](QTextCursor &c) {
                          c.setBlockFormat(blockWith([](auto &f) { f.setAlignment(Qt::AlignHCenter); }));
                          c.insertText("centre");
                          c.insertBlock(blockWith([](auto &f) { f.setAlignment(Qt::AlignRight); }));
                          c.insertText("right");
                          c.insertBlock(blockWith([](auto &f) { f.setAlignment(Qt::AlignJustify); }));
                          c.insertText("justified");
                          c.insertBlock(blockWith([](auto &f) {
                              f.setLeftMargin(ru4::text::pointsToUnits(36));
                              f.setRightMargin(ru4::text::pointsToUnits(18));
                              f.setTextIndent(ru4::text::pointsToUnits(-9));
                              f.setTopMargin(ru4::text::pointsToUnits(6));
                              f.setBottomMargin(ru4::text::pointsToUnits(12));
                          }));
                          c.insertText("indented");
                          // In proportional mode 150 means one and a half lines.
                          c.insertBlock(blockWith([](auto &f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); }));
                          c.insertText("one and a half");
                          c.insertBlock(blockWith([](auto &f) { f.setLineHeight(ru4::text::pointsToUnits(20), QTextBlockFormat::MinimumHeight); }));
                          c.insertText("at least");
                      }},
        RoundTripCase{"tab stops", [](QTextCursor &c) {
                          using ru4::text::TabAlignment;
                          using ru4::text::TabLeader;
                          QTextBlockFormat f;
                          // Seven stops 36 apart use every alignment and several leaders.
                          ru4::text::setTabStops(f, {{36, TabAlignment::Left, TabLeader::None},
                                                     {72, TabAlignment::Center, TabLeader::Dots},
                                                     {108, TabAlignment::Right, TabLeader::Hyphens},
                                                     {144, TabAlignment::Decimal, TabLeader::Underline},
                                                     {180, TabAlignment::Bar, TabLeader::None},
                                                     {216, TabAlignment::Left, TabLeader::ThickLine},
                                                     {252, TabAlignment::Right, TabLeader::Equals}});
                          c.setBlockFormat(f);
                          c.insertText("a\tb\tc\td\te");
                      }},
        RoundTripCase{"bullets and numbering", [](QTextCursor &c) {
                          c.insertText("intro");
                          c.insertBlock();
                          QTextList *bullets = c.createList(QTextListFormat::ListDisc);
                          c.insertText("first");
                          c.insertBlock();
                          c.insertText("second");
                          // An empty block format takes the new block out of the list.
                          c.insertBlock(QTextBlockFormat());
                          c.insertText("between");
                          c.insertBlock();
                          c.createList(QTextListFormat::ListDecimal);
                          c.insertText("one");
                          c.insertBlock();
                          c.insertText("two");
                          // An empty paragraph separates the numbered list from the roman one.
                          c.insertBlock(QTextBlockFormat());
                          c.insertBlock();
                          c.createList(QTextListFormat::ListUpperRoman);
                          c.insertText("roman");
                          (void)bullets;
                      }},
        RoundTripCase{"table", [](QTextCursor &c) {
                          c.insertText("before");
                          QTextTableFormat tf;
                          // Fixed column widths and cell padding must survive as well as the text.
                          tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 150)});
                          tf.setCellPadding(2);
                          QTextTable *t = c.insertTable(2, 2, tf);
                          t->cellAt(0, 0).firstCursorPosition().insertText("A1");
                          QTextCursor b1 = t->cellAt(0, 1).firstCursorPosition();
                          b1.insertText("B1", with([](auto &f) { f.setFontWeight(QFont::Bold); }));
                          b1.insertBlock();
                          b1.insertText("B1 second");
                          t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("\u0161"));
                          // Moves past the end of the table so that "after" follows it outside the
                          // table.
                          c.movePosition(QTextCursor::End);
                          c.insertText("after");
                      }},
        RoundTripCase{"pictures", [](QTextCursor &c) {
                          c.insertText("png ");
                          insertPicture(c, pngBytes(), "png", "PNG");
                          c.insertText(" jpeg ");
                          // JPEG is lossy, so only the stored source bytes can make the saved
                          // picture identical again.
                          QImage image(4, 4, QImage::Format_RGB32);
                          image.fill(Qt::blue);
                          QByteArray jpeg;
                          QBuffer buffer(&jpeg);
                          buffer.open(QIODevice::WriteOnly);
                          image.save(&buffer, "JPEG");
                          insertPicture(c, jpeg, "jpeg", "JPEG");
                          c.insertText(" end");
                      }},
        RoundTripCase{"links", [](QTextCursor &c) {
                          c.insertText("go to ");
                          c.insertText("the site", with([](auto &f) {
                              f.setAnchor(true);
                              // The query characters, the ampersand and a non-ASCII letter test
                              // how the link target is escaped.
                              f.setAnchorHref(QStringLiteral("https://example.org/?q=a&b=\u010d"));
                              f.setFontItalic(true);
                          }));
                          c.insertText(" now ", base());
                          c.insertText("file", with([](auto &f) {
                              f.setAnchor(true);
                              // A path full of backslashes tests escaping in the opposite
                              // direction.
                              f.setAnchorHref(QStringLiteral("C:\\docs\\a.ru4"));
                          }));
                      }}),
    [](const ::testing::TestParamInfo<RoundTripCase> &info) {
        // Replaces every character that is not a letter or digit with an underscore, so
        // "paragraphs and empty ones" becomes "paragraphs_and_empty_ones".
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(RtfWriter, PicturesKeepTheirOriginalBytes) {
    QTextDocument doc;
    QTextCursor c(&doc);
    const QByteArray png = pngBytes();
    insertPicture(c, png, "png", "PNG");
    const QByteArray rtf = ru4::rtf::save(&doc);
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    QByteArray hex = png.toHex();
    QByteArray flat = rtf;
    // CRLF pairs are removed first, so the hex may be split across lines in the output.
    flat.replace("\r\n", "");
    EXPECT_TRUE(flat.contains(hex));
}

// With no source bytes stored, the writer must encode the resource image as PNG. Its pixel size, 5
// × 5, appears in \picw and \pich and is read back unchanged.
TEST(RtfWriter, PictureWithoutSourceIsWrittenAsPng) {
    QTextDocument doc;
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem://x"), image);
    QTextCursor c(&doc);
    c.insertImage(QStringLiteral("mem://x"));
    const QByteArray rtf = ru4::rtf::save(&doc);
    EXPECT_TRUE(rtf.contains("\\pngblip\\picw5\\pich5"));
    QTextDocument back;
    ru4::rtf::load(&back, rtf);
    QTextBlock b = back.begin();
    ASSERT_TRUE(b.begin().fragment().charFormat().isImageFormat());
    const QString name = b.begin().fragment().charFormat().toImageFormat().name();
    EXPECT_EQ(back.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(5, 5));
}

TEST(RtfWriter, OutsideTheCodePageUsesUnicodeWithFallback) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("\u010d\u20ac\u4e2d"));
    const QByteArray rtf = ru4::rtf::save(&doc);
    // č is 0xe8 and € is 0x80 in code page 1250, so both get those fallback bytes. 中, U+4E2D or
    // 20013, has no such byte and falls back to "?".
    EXPECT_TRUE(rtf.contains("\\u269\\'e8\\u8364\\'80\\u20013?")) << rtf.constData();
}

TEST(RtfWriter, SelectionOnlyWritesTheSelection) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("keep ");
    c.insertText("bold", with([](auto &f) { f.setFontWeight(QFont::Bold); }));
    c.insertText(" away");
    QTextCursor sel(&doc);
    // Positions 5 to 9 cover exactly "bold".
    sel.setPosition(5);
    sel.setPosition(9, QTextCursor::KeepAnchor);
    QTextDocument back;
    ru4::rtf::load(&back, ru4::rtf::saveSelection(sel));
    EXPECT_EQ(back.toPlainText(), "bold");
    EXPECT_EQ(ru4::test::formatAt(back, "bold").fontWeight(), QFont::Bold);
    QTextCursor none(&doc);
    const QByteArray empty = ru4::rtf::saveSelection(none);
    EXPECT_TRUE(ru4::rtf::isRtf(empty));
    // Loading the empty selection replaces what back held, leaving it empty.
    ru4::rtf::load(&back, empty);
    EXPECT_TRUE(back.isEmpty());
}

TEST(RtfWriter, PlainTextLoadAndSaveInsertRoundTrip) {
    // The table text of the insert-table window, pasted through RTF twice, stays a 2x2 table.
    QTextDocument scratch;
    QTextCursor sc(&scratch);
    // Two rows of two empty cells, followed by a paragraph after the table.
    ru4::rtf::insert(sc, "{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx1000\\cellx2000\\pard\\intbl \\cell \\cell\\row \\cell \\cell\\row\\pard\\par}");
    sc.select(QTextCursor::Document);
    const QByteArray clip = ru4::rtf::saveSelection(sc);
    QTextDocument editor;
    editor.setPlainText("xy");
    QTextCursor ec(&editor);
    ec.setPosition(1);
    // Inserting between "x" and "y" must keep the table whole and keep the text on both sides of
    // it.
    ru4::rtf::insert(ec, clip);
    EXPECT_EQ(outline(editor), "x|[;/;]|y");
}

}  // namespace
