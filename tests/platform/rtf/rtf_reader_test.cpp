#include "platform/rtf/rtf.h"
#include "platform/textformat/text_properties.h"
#include "rtf_test_util.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

using ru4::test::blockWith;
using ru4::test::formatAt;
using ru4::test::outline;

// Returns a new document that the caller owns; every test wraps it in a unique_ptr.
QTextDocument *loaded(const QByteArray &rtf) {
    auto *doc = new QTextDocument;
    ru4::rtf::load(doc, rtf);
    return doc;
}

// ---- text and code pages ---------------------------------------------------------------

struct TextCase {
    const char *name;
    QByteArray input;
    QString expected;  // outline: paragraphs joined by '|'
};

class RtfReaderText : public ::testing::TestWithParam<TextCase> {};

// In outline form a table is written as [...], with cells joined by ; and rows by /. The
// insert-table case therefore gives |[;/;]|, an empty paragraph on each side of the table. A cell
// holding d\par e shows as d|e inside the brackets, and nested cells are flattened into one cell
// with tabs.
TEST_P(RtfReaderText, GivesTheText) {
    std::unique_ptr<QTextDocument> doc(loaded(GetParam().input));
    EXPECT_EQ(outline(*doc), GetParam().expected) << GetParam().name;
}

// The ansicpg1250 case must produce exactly this text.
const QString kCzech = QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd");

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfReaderText,
    ::testing::Values(
        TextCase{"plain", "{\\rtf1 Hello world}", "Hello world"},
        TextCase{"paragraphs", "{\\rtf1 one\\par two\\par three}", "one|two|three"},
        TextCase{"final par adds no empty paragraph", "{\\rtf1 one\\par two\\par}", "one|two"},
        TextCase{"empty paragraphs kept", "{\\rtf1 a\\par\\par b\\par}", "a||b"},
        TextCase{"line breaks in source are ignored", "{\\rtf1 ab\r\ncd\ref}", "abcdef"},
        TextCase{"hex in ansicpg1250", "{\\rtf1\\ansi\\ansicpg1250 P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd}", kCzech},
        TextCase{"raw 8-bit bytes in the code page", QByteArray("{\\rtf1\\ansi\\ansicpg1250 \xe8\x9a}"), QStringLiteral("\u010d\u0161")},
        TextCase{"font charset wins", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Times;}}\\f0\\'c0\\f1\\'c0}", QStringLiteral("\u0410\u00c0")},
        TextCase{"shift-jis pair", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'82\\'a0}", QStringLiteral("\u3042")},
        TextCase{"unicode with fallback skipped", "{\\rtf1 a\\u269?b}", QStringLiteral("a\u010db")},
        TextCase{"shift-jis trail as a literal byte", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'83A\\'82\\'a0}", QStringLiteral("\u30a2\u3042")},
        TextCase{"shift-jis pair split across groups", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0{\\'82}{\\'a0}x}", QStringLiteral("\u3042x")},
        TextCase{"shift-jis half-width katakana is one byte", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'b1\\'82\\'a0}", QStringLiteral("\uff71\u3042")},
        TextCase{"gbk pair", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\'d6\\'d0\\'ce\\'c4}", QStringLiteral("\u4e2d\u6587")},
        TextCase{"big5 pair with a literal trail", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0\\'a4@}", QStringLiteral("\u4e00")},
        TextCase{"korean pair", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset129 Batang;}}\\f0\\'c7\\'d1}", QStringLiteral("\ud55c")},
        TextCase{"ansicpg932 without a font", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b}", QStringLiteral("\u65e5\u672c")},
        TextCase{"lone lead byte before a paragraph mark", "{\\rtf1\\ansi\\ansicpg932 a\\'82\\par b}", "a|b"},
        TextCase{"uc2 fallback of a double-byte character", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\uc2\\u12354\\'82\\'a0x}", QStringLiteral("\u3042x")},
        TextCase{"uc2 skips two", "{\\rtf1\\uc2 \\u20013\\'d6\\'d0x}", QStringLiteral("\u4e2dx")},
        TextCase{"uc0 skips nothing", "{\\rtf1\\uc0\\u269 b}", QStringLiteral("\u010db")},
        TextCase{"negative unicode", "{\\rtf1\\u-4064?}", QStringLiteral("\uf020")},
        TextCase{"surrogate pair", "{\\rtf1\\u-10179?\\u-8704?}", QString::fromUtf8("\xf0\x9f\x98\x80")},
        TextCase{"fallback skip stops at group end", "{\\rtf1\\uc3{\\u269 }xy}", QStringLiteral("\u010dxy")},
        TextCase{"specials", "{\\rtf1 a\\tab b\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\-\\_}",
                 QStringLiteral("a\tb\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u00a0\u00ad\u2011")},
        TextCase{"control characters are not text", QByteArray("{\\rtf1 a\\'00\\'1a\\u1?\\u8233?\x01\x1a\tb}", 32), QStringLiteral("a\tb")},
        TextCase{"line is a line separator", "{\\rtf1 a\\line b}", QStringLiteral("a\u2028b")},
        TextCase{"escaped braces", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
        TextCase{"unknown starred destination skipped", "{\\rtf1 a{\\*\\foo b{c}}d}", "ad"},
        TextCase{"known destinations skipped", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}a}", "a"},
        TextCase{"footnote shown in the notes section", "{\\rtf1 a{\\footnote F}}", "a1|1F|"},
        TextCase{"unknown word ignored", "{\\rtf1 a\\foo12 b}", "ab"},
        TextCase{"bin data skipped", "{\\rtf1 a\\bin3 {}\\b}", "ab"},
        TextCase{"pntext not shown", "{\\rtf1{\\pntext 1.\\tab}item}", "item"},
        TextCase{"field result shown", "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}", "7"},
        TextCase{"object result shown", "{\\rtf1{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result shown}}}", "shown"},
        TextCase{"content after the document ignored", "{\\rtf1 a}b", "a"},
        TextCase{"truncated document keeps text", "{\\rtf1 abc{\\b de", "abcde"},
        TextCase{"backslash newline is a paragraph", "{\\rtf1 a\\\nb}", "a|b"},
        TextCase{"table of the insert-table window",
                 "{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx1000\\cellx2000\\pard\\intbl \\cell \\cell\\row \\cell \\cell\\row\\pard\\par}",
                 "|[;/;]|"},
        TextCase{"word style table with text", "{\\rtf1 before\\par\\trowd\\cellx500\\cellx1000\\pard\\intbl a\\cell b\\cell\\row\\trowd\\cellx500\\cellx1000\\pard\\intbl c\\cell d\\par e\\cell\\row\\pard after\\par}",
                 "before|[a;b/c;d|e]|after"},
        TextCase{"nested cells flattened", "{\\rtf1\\trowd\\cellx1000\\pard\\intbl\\itap2 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}\\itap1 \\cell\\row\\pard}",
                 "|[x\ty\t]|"}),
    [](const ::testing::TestParamInfo<TextCase> &info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character becomes _. For example, hex in ansicpg1250 becomes hex_in_ansicpg1250. The
        // names must still differ after this.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(RtfReader, NonRtfIsAnsiTextWithAnyLineEnd) {
    // Bytes without an RTF header are read as text in an ANSI code page. \r\n, a lone \r and a
    // lone \n each end a paragraph, giving four paragraphs.
    std::unique_ptr<QTextDocument> doc(loaded(QByteArray("a\xe8\r\nb\rc\nd")));
    EXPECT_EQ(outline(*doc), QStringLiteral("a\u010d|b|c|d"));
}

TEST(RtfReader, InsertReplacesOnlyTheSelection) {
    QTextDocument doc;
    doc.setPlainText("one two three");
    QTextCursor c(&doc);
    // Positions 4 to 7 select two. The inserted RTF replaces only that word, and its bold applies
    // only to the 2.
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    ru4::rtf::insert(c, "{\\rtf1 {\\b 2}}");
    EXPECT_EQ(doc.toPlainText(), "one 2 three");
    EXPECT_EQ(formatAt(doc, "2").fontWeight(), QFont::Bold);
    QTextCursor p(&doc);
    p.setPosition(0);
    // Bytes without an RTF header are inserted as plain text at a cursor that has no selection.
    ru4::rtf::insert(p, "zero ");
    EXPECT_EQ(doc.toPlainText(), "zero one 2 three");
}

// ---- character formats -----------------------------------------------------------------

TEST(RtfReader, CharacterFormats) {
    // \deff0 makes font 0 the default. The colour table's entry 1 is red and entry 2 is blue,
    // after the empty entry 0.
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss\\fcharset238 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "plain {\\b bold} {\\i italic} {\\ul under} {\\uld dotted} {\\ulwave wave}{\\ul\\ulnone none} {\\strike struck} "
        "x{\\super sup}{\\sub sub}{\\super\\nosupersub back}{\\up6 up}{\\dn6 dn} {\\f1\\fs32 arial} "
        "{\\cf1 red} {\\highlight2 hilite} {\\chcbpat1 shade} {\\b\\i\\plain reset}}"));
    EXPECT_EQ(formatAt(*doc, "plain").fontFamilies().toStringList().value(0), "Times New Roman");
    // With no \fs given, the size is 12 pt.
    EXPECT_DOUBLE_EQ(formatAt(*doc, "plain").fontPointSize(), 12.0);
    EXPECT_EQ(formatAt(*doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(*doc, "plain").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(*doc, "italic").fontItalic());
    EXPECT_EQ(formatAt(*doc, "under").underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(formatAt(*doc, "dotted").underlineStyle(), QTextCharFormat::DotLine);
    EXPECT_EQ(formatAt(*doc, "wave").underlineStyle(), QTextCharFormat::WaveUnderline);
    EXPECT_EQ(formatAt(*doc, "none").underlineStyle(), QTextCharFormat::NoUnderline);
    EXPECT_TRUE(formatAt(*doc, "struck").fontStrikeOut());
    EXPECT_EQ(formatAt(*doc, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(*doc, "sub").verticalAlignment(), QTextCharFormat::AlignSubScript);
    // \nosupersub undoes \super within the same group.
    EXPECT_EQ(formatAt(*doc, "back").verticalAlignment(), QTextCharFormat::AlignNormal);
    // Raised and lowered text keeps its size and moves by its offset (3 pt of 12 pt).
    EXPECT_EQ(formatAt(*doc, "updn").verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_DOUBLE_EQ(formatAt(*doc, "updn").baselineOffset(), 25.0);
    EXPECT_EQ(formatAt(*doc, "dn").verticalAlignment(), QTextCharFormat::AlignNormal);
    // \dn6 lowers by the same 3 pt, so the offset is negative.
    EXPECT_DOUBLE_EQ(formatAt(*doc, "dn").baselineOffset(), -25.0);
    EXPECT_EQ(formatAt(*doc, "arial").fontFamilies().toStringList().value(0), "Arial");
    // \fs counts half-points: 32 / 2 = 16 pt.
    EXPECT_DOUBLE_EQ(formatAt(*doc, "arial").fontPointSize(), 16.0);
    EXPECT_EQ(formatAt(*doc, "red").foreground().color(), QColor(255, 0, 0));
    // \highlight2 and \chcbpat1 both set the background, from colour table entries 2 (blue) and 1
    // (red).
    EXPECT_EQ(formatAt(*doc, "hilite").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(*doc, "shade").background().color(), QColor(255, 0, 0));
    // \plain after \b\i resets both within the same group.
    EXPECT_NE(formatAt(*doc, "reset").fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(*doc, "reset").fontItalic());
}

// ---- paragraph formats -----------------------------------------------------------------

TEST(RtfReader, ParagraphFormats) {
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1\\pard\\qc centre\\par\\pard\\qr right\\par\\pard\\qj just\\par"
        "\\pard\\li720\\ri360\\fi-240\\sb120\\sa60 indents\\par"
        "\\pard\\sl360\\slmult1 onehalf\\par\\pard\\sl-300\\slmult0 exact\\par"
        "\\pard\\tx720\\tqc\\tx1440\\tqr\\tldot\\tx2880\\tqdec\\tlhyph\\tx4000\\tb5000\\tlul\\tx6000\\tleq\\tx7000 tabs\\par"
        "\\pard left\\par}"));
    EXPECT_TRUE(blockWith(*doc, "centre").blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(blockWith(*doc, "right").blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(blockWith(*doc, "just").blockFormat().alignment() & Qt::AlignJustify);
    // left follows a bare \pard, which brings back left alignment.
    EXPECT_TRUE(blockWith(*doc, "left").blockFormat().alignment() & Qt::AlignLeft);
    const QTextBlockFormat ind = blockWith(*doc, "indents").blockFormat();
    // \li720 = 36 pt, \ri360 = 18 pt, \fi-240 = -12 pt, \sb120 = 6 pt and \sa60 = 3 pt, each being
    // twips / 20.
    EXPECT_DOUBLE_EQ(ind.leftMargin(), ru4::text::pointsToUnits(36));
    EXPECT_DOUBLE_EQ(ind.rightMargin(), ru4::text::pointsToUnits(18));
    EXPECT_DOUBLE_EQ(ind.textIndent(), ru4::text::pointsToUnits(-12));
    EXPECT_DOUBLE_EQ(ind.topMargin(), ru4::text::pointsToUnits(6));
    EXPECT_DOUBLE_EQ(ind.bottomMargin(), ru4::text::pointsToUnits(3));
    const QTextBlockFormat oh = blockWith(*doc, "onehalf").blockFormat();
    EXPECT_EQ(oh.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // \sl360 with \slmult1 is a multiple of single spacing, which is 240: 360 / 240 = 1.5, or 150
    // %.
    EXPECT_DOUBLE_EQ(oh.lineHeight(), 150.0);
    // A negative \sl with \slmult0 gives an exact line height.
    EXPECT_EQ(blockWith(*doc, "exact").blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    using ru4::text::TabAlignment;
    using ru4::text::TabLeader;
    // Kind and leader words come before the \tx they apply to, while \tb sets a bar tab by itself.
    // \tx720 gives 36 pt; \tqdec\tlhyph\tx4000 gives a decimal tab with hyphens at 200 pt; \tb5000
    // gives a bar at 250 pt; \tlul\tx6000 gives an underline leader at 300 pt.
    const QList<ru4::text::TabStop> expected{
        {36, TabAlignment::Left, TabLeader::None},      {72, TabAlignment::Center, TabLeader::None},
        {144, TabAlignment::Right, TabLeader::Dots},    {200, TabAlignment::Decimal, TabLeader::Hyphens},
        {250, TabAlignment::Bar, TabLeader::None},      {300, TabAlignment::Left, TabLeader::Underline},
        {350, TabAlignment::Left, TabLeader::Equals}};
    EXPECT_EQ(ru4::text::tabStops(blockWith(*doc, "tabs").blockFormat()), expected);
    // The \pard before left clears the tab stops of the paragraph before it.
    EXPECT_TRUE(ru4::text::tabStops(blockWith(*doc, "left").blockFormat()).isEmpty());
}

// ---- lists -----------------------------------------------------------------------------

TEST(RtfReader, ListTableAndOldNumbering) {
    // Each \ls number resolves through the override table to a \listid, whose levels give the
    // style. The last two paragraphs use the older \pn groups instead.
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid10}"
        "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4}\\listid20}}"
        "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}}"
        "{\\listtext\\'95\\tab}\\pard\\ls1 dot1\\par{\\listtext\\'95\\tab}dot2\\par"
        "\\pard\\ls2 num1\\par\\pard\\ls2\\ilvl1 sub\\par\\pard plain\\par"
        "{\\pntext\\'b7\\tab}\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}old1\\par"
        "{\\pntext 1.\\tab}\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1}roman\\par}"));
    // \listtext and \pntext only repeat the bullet or number and add no text.
    EXPECT_EQ(outline(*doc), "dot1|dot2|num1|sub|plain|old1|roman");
    const QTextList *dots = blockWith(*doc, "dot1").textList();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->format().style(), QTextListFormat::ListDisc);
    // dot2 has no \pard of its own, so it keeps \ls1 and joins the same list object.
    EXPECT_EQ(blockWith(*doc, "dot2").textList(), dots);
    ASSERT_NE(blockWith(*doc, "num1").textList(), nullptr);
    EXPECT_EQ(blockWith(*doc, "num1").textList()->format().style(), QTextListFormat::ListDecimal);
    ASSERT_NE(blockWith(*doc, "sub").textList(), nullptr);
    // \ilvl1 selects the second \listlevel of list 20, whose \levelnfc4 the test expects as
    // lower-case letters.
    EXPECT_EQ(blockWith(*doc, "sub").textList()->format().style(), QTextListFormat::ListLowerAlpha);
    // A \pard without \ls ends the list.
    EXPECT_EQ(blockWith(*doc, "plain").textList(), nullptr);
    ASSERT_NE(blockWith(*doc, "old1").textList(), nullptr);
    EXPECT_EQ(blockWith(*doc, "old1").textList()->format().style(), QTextListFormat::ListDisc);
    ASSERT_NE(blockWith(*doc, "roman").textList(), nullptr);
    EXPECT_EQ(blockWith(*doc, "roman").textList()->format().style(), QTextListFormat::ListUpperRoman);
}

// A numbered paragraph lays out as word processors show it: the text of every line at the left
// indent, the number in the hanging space (Qt draws it left of where the line starts). The
// paragraph's own first-line indent is kept and written back, and the number takes the font of
// the paragraph's text, not of the heading before it.
TEST(RtfReader, HangingListParagraphsLayOutAtTheLeftIndentAndKeepTheirIndents) {
    // The heading sets \fs40 and colour 1. The list paragraph uses \plain\fs20, and \fi-360 with
    // \li720 gives it a hanging first line.
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
        "\\pard\\fs40\\cf1 Heading\\par"
        "{\\listtext 1.\\tab}\\pard\\fi-360\\li720\\tx720\\ls1\\plain\\fs20 item\\par"
        "\\pard\\fi-360\\li720 plain\\par}"));
    const QTextBlock item = blockWith(*doc, "item");
    ASSERT_NE(item.textList(), nullptr);
    const QTextBlockFormat f = item.blockFormat();
    // \li720 (36 pt) gives 48 and \fi-360 (-18 pt) gives -24, so one point is 4/3 of a unit here.
    // The list paragraph gets a text indent of 0, while firstLineIndent still returns the -24 read
    // from the file.
    EXPECT_DOUBLE_EQ(f.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(f.textIndent(), 0);
    EXPECT_DOUBLE_EQ(ru4::text::firstLineIndent(f, true), -24);
    // \fs20 is 10 pt. The paragraph keeps neither the heading's 20 pt nor its colour.
    EXPECT_DOUBLE_EQ(item.charFormat().fontPointSize(), 10);
    EXPECT_FALSE(item.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    // An ordinary paragraph with the same indents hangs as before.
    EXPECT_DOUBLE_EQ(blockWith(*doc, "plain").blockFormat().textIndent(), -24);

    const QByteArray written = ru4::rtf::save(doc.get());
    const qsizetype at = written.indexOf("item");
    ASSERT_GT(at, 0);
    // Cuts the saved text from the last \pard before item up to item, which holds that paragraph's
    // control words.
    const QByteArray paragraph = written.mid(written.lastIndexOf("\\pard", at), at - written.lastIndexOf("\\pard", at));
    EXPECT_TRUE(paragraph.contains("\\fi-360")) << paragraph.constData();
    EXPECT_TRUE(paragraph.contains("\\li720")) << paragraph.constData();
    std::unique_ptr<QTextDocument> again(loaded(written));
    // Reading the saved RTF again gives the same first-line indent.
    EXPECT_DOUBLE_EQ(ru4::text::firstLineIndent(blockWith(*again, "item").blockFormat(), true), -24);
}

// ---- tables ----------------------------------------------------------------------------

QTextTable *firstTable(QTextDocument &doc) {
    // Searches only the root frame's direct children and returns null when none of them is a
    // table.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            return t;
    return nullptr;
}

TEST(RtfReader, InsertTableTextGivesTwoByTwoTableWithItsWidths) {
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx1000\\cellx2000\\pard\\intbl \\cell \\cell\\row \\cell \\cell\\row\\pard\\par}"));
    // \cellx values are right edges in twips. 1000 gives a 50 pt first column, and 2000 - 1000
    // gives another 50 pt.
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].type(), QTextLength::FixedLength);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), ru4::text::pointsToUnits(50));
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), ru4::text::pointsToUnits(50));
}

TEST(RtfReader, CellEdgesAtTheEndsOfTheIntegerRangeGiveTheWidestColumn) {
    // \trleft and the \cellx edges sit at the ends of the int range, so 4498 - (-2147483647) does
    // not fit in an int.
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1\\trowd\\trleft-2147483647\\cellx4498\\cellx-2147483648\\pard\\intbl a\\cell b\\cell\\row\\pard\\par}"));
    QTextTable *table = firstTable(*doc);
    ASSERT_NE(table, nullptr);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), ru4::text::pointsToUnits(31680 / 20));  // the widest a column gets
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 0);  // an edge left of the previous one
}

TEST(RtfReader, InsertedTableLandsAtTheCursor) {
    QTextDocument doc;
    doc.setPlainText("ab");
    QTextCursor c(&doc);
    // The cursor stands between a and b. The 1 × 3 table must land there, with a before it and b
    // after it.
    c.setPosition(1);
    ru4::rtf::insert(c, "{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx500\\cellx1000\\cellx1500\\pard\\intbl \\cell \\cell \\cell\\row\\pard\\par}");
    QTextTable *table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_TRUE(doc.toPlainText().startsWith('a'));
    EXPECT_TRUE(doc.toPlainText().endsWith('b'));
}

// ---- fields and pictures ---------------------------------------------------------------

TEST(RtfReader, HyperlinkFieldsBecomeLinks) {
    // Two HYPERLINK forms: a quoted address inside an extra group, and a \l target inside the
    // document.
    std::unique_ptr<QTextDocument> doc(loaded(
        "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf1 the site}}} "
        "and {\\field{\\*\\fldinst HYPERLINK \\\\l \"part2\"}{\\fldrslt here}} then}"));
    EXPECT_EQ(doc->toPlainText(), "see the site and here then");
    const QTextCharFormat link = formatAt(*doc, "the site");
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), "https://example.org/a?b=1");
    // A \l target becomes a href starting with #.
    EXPECT_EQ(formatAt(*doc, "here").anchorHref(), "#part2");
    // The link format ends where the field result ends.
    EXPECT_FALSE(formatAt(*doc, " then").isAnchor());
}

// Hex of a PNG image that the picture test below expects to decode to 2 × 1 pixels.
const char kPngHex[] =
    "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000d49444154789c63f8cf0004ff01070001ffe2239e5900"
    "00000049454e44ae426082";

// Returns the first image format among the document's blocks in document order, or an invalid
// format when there is none.
QTextImageFormat firstImage(const QTextDocument &doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment().charFormat().toImageFormat();
    return {};
}

TEST(RtfReader, PngPictureWithGoalSize) {
    // The goal size of 600 × 300 twips is 30 × 15 pt. \picscalex50 halves the width to 15 pt, and
    // the height stays 15 pt.
    std::unique_ptr<QTextDocument> doc(loaded(QByteArray("{\\rtf1 a{\\pict\\pngblip\\picw2\\pich1\\picwgoal600\\pichgoal300\\picscalex50 ") +
                                              kPngHex + "}b}"));
    const QTextImageFormat img = firstImage(*doc);
    ASSERT_TRUE(img.isValid());
    EXPECT_DOUBLE_EQ(img.width(), ru4::text::pointsToUnits(15));
    EXPECT_DOUBLE_EQ(img.height(), ru4::text::pointsToUnits(15));
    // The decoded image is stored as a document resource under the format's name.
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(img.property(ru4::text::PictureKindProperty).toString(), "png");
    // The picture's kind and its original bytes are kept so they can be written back.
    EXPECT_EQ(img.property(ru4::text::PictureSourceProperty).toByteArray(), QByteArray::fromHex(kPngHex));
}

TEST(RtfReader, DibAndMetafilePictures) {
    // 1x1 24-bit DIB, green pixel.
    const QByteArray dib = "28000000010000000100000001001800000000000400000000000000000000000000000000000000" "00ff0000";
    std::unique_ptr<QTextDocument> doc(loaded("{\\rtf1{\\pict\\dibitmap0\\picw1\\pich1 " + dib + "}}"));
    const QTextImageFormat img = firstImage(*doc);
    ASSERT_TRUE(img.isValid());
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0, 255, 0));
    // A metafile cannot be drawn here: it keeps its place, size and bytes.
    std::unique_ptr<QTextDocument> wmf(loaded("{\\rtf1 x{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 0100090000}y}"));
    const QTextImageFormat meta = firstImage(*wmf);
    ASSERT_TRUE(meta.isValid());
    EXPECT_DOUBLE_EQ(meta.width(), ru4::text::pointsToUnits(72));
    EXPECT_EQ(meta.property(ru4::text::PictureKindProperty).toString(), "wmf");
    EXPECT_EQ(meta.property(ru4::text::PictureSourceProperty).toByteArray(), QByteArray::fromHex("0100090000"));
    EXPECT_FALSE(wmf->resource(QTextDocument::ImageResource, QUrl(meta.name())).value<QImage>().isNull());
    EXPECT_EQ(wmf->toPlainText().size(), 3);
}

// ---- documents written by other programs ---------------------------------------------

struct FixtureCase {
    const char *file;
    QString outline;
    QString boldWord;
    QString link;  // href of the word "Odkaz"/"odkaz", if any
};

class RtfReaderFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RtfReaderFixture, ReadsTextAndFormatting) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/") + GetParam().file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::unique_ptr<QTextDocument> doc(loaded(f.readAll()));
    EXPECT_EQ(outline(*doc), GetParam().outline);
    EXPECT_EQ(formatAt(*doc, GetParam().boldWord).fontWeight(), QFont::Bold);
    if (!GetParam().link.isEmpty()) {
        // Fixtures write the linked word with or without a capital; the capitalised form is used
        // when the text contains it.
        const QString word = doc->toPlainText().contains(QStringLiteral("Odkaz")) ? QStringLiteral("Odkaz") : QStringLiteral("odkaz");
        EXPECT_EQ(formatAt(*doc, word).anchorHref(), GetParam().link);
    }
}

// One case per fixture file: the expected outline, a word that must be bold, and the link's href.
// An empty link skips the link check.
INSTANTIATE_TEST_SUITE_P(Files, RtfReaderFixture,
                         ::testing::Values(
                             FixtureCase{"word_style.rtf", QStringLiteral("Nadpis \u010dl\u00e1nku|Prvn\u00ed odstavec s tu\u010dn\u00fdm slovem.|[A1;B1/A2;B2]|Konec"), QStringLiteral("tu\u010dn"), {}},
                             FixtureCase{"writer_style.rtf", QStringLiteral("\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148|Polo\u017eka jedna|Polo\u017eka dva|Odkaz"), QStringLiteral("k\u016f\u0148"), QStringLiteral("https://example.org/")},
                             // Written by pandoc 2.17 and LibreOffice 7.4 from the same short text.
                             FixtureCase{"pandoc.rtf", QStringLiteral("Nadpis|P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 odkaz|\u2022\tjedna|\u2022\tdva|[A;B/1;2]|"), QStringLiteral("\u017elu\u0165"), QStringLiteral("https://example.org/")},
                             FixtureCase{"libreoffice.rtf", QStringLiteral("Nadpis|P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 odkaz|jedna |dva |[A;B/1;2]|"), QStringLiteral("\u017elu\u0165"), QStringLiteral("https://example.org/")}));

TEST(RtfReader, ListsOfLibreOfficeFile) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/libreoffice.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::unique_ptr<QTextDocument> doc(loaded(f.readAll()));
    // Both items of the fixture's bullet list must share one list object.
    const QTextList *list = blockWith(*doc, "jedna").textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(blockWith(*doc, "dva").textList(), list);
}

}  // namespace
