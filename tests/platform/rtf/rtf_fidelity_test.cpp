// Documents of other word processors: no text is lost, and what the editor does not show is
// written back in its place.

#include "platform/rtf/rtf.h"
#include "platform/textformat/text_properties.h"
#include "rtf_test_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ru4::test::formatAt;
using ru4::test::outline;

// Each call reads into a fresh document, so loading saved output again never mixes with the first
// document; the caller owns the result.
std::unique_ptr<QTextDocument> loaded(const QByteArray &rtf) {
    auto doc = std::make_unique<QTextDocument>();
    ru4::rtf::load(doc.get(), rtf);
    return doc;
}

// Reads a file from the fixtures folder under the test data directory. A file that cannot be
// opened gives an empty array, so the test fails on its text checks instead of here.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The frames of the document's top level that carry a property.
QList<QTextFrame *> framesWith(const QTextDocument &doc, int property) {
    // Only direct children of the root frame are looked at, so a frame inside a table cell or
    // inside another frame is not found.
    QList<QTextFrame *> found;
    for (QTextFrame *child : doc.rootFrame()->childFrames())
        if (child->frameFormat().hasProperty(property))
            found << child;
    return found;
}

// ---- kept pieces are written back -------------------------------------------------------

struct KeptCase {
    // Label added to every failure message of the case.
    const char *name;
    QByteArray input;
    QStringList written;  // in this order in the saved RTF
    QString shown;        // the outline the editor shows
};

// Each parameter is one document: its input, the outline it must show, and the pieces its saved
// RTF must hold.
class RtfKept : public ::testing::TestWithParam<KeptCase> {};

// Checks the shown outline and the order of the kept pieces in the saved RTF. It then checks that
// a second load and save neither drops nor repeats them.
TEST_P(RtfKept, IsWrittenBackInPlace) {
    const auto doc = loaded(GetParam().input);
    EXPECT_EQ(outline(*doc), GetParam().shown);
    const QByteArray saved = ru4::rtf::save(doc.get());
    // Start of the next search. Each piece must be found at or after the end of the previous
    // match, so the list also checks order. For the bookmark case, {\*\bkmkstart m} must come
    // before word, and word before {\*\bkmkend m}.
    qsizetype at = 0;
    for (const QString &piece : GetParam().written) {
        const qsizetype found = saved.indexOf(piece.toLatin1(), at);
        EXPECT_GE(found, 0) << GetParam().name << ": " << piece.toStdString() << " after " << at << " in\n" << saved.constData();
        // A missing piece leaves the position where it was, so the pieces after it are still
        // checked instead of all failing together.
        if (found >= 0)
            at = found + piece.size();
    }
    // Saving what was read again writes the same pieces once more, not twice.
    const auto again = loaded(saved);
    EXPECT_EQ(outline(*again), GetParam().shown);
    const QByteArray savedAgain = ru4::rtf::save(again.get());
    // The counts of the two saves are compared instead of expecting one of each, because a piece
    // such as \pard occurs several times in a saved document.
    for (const QString &piece : GetParam().written)
        EXPECT_EQ(savedAgain.count(piece.toLatin1()), saved.count(piece.toLatin1())) << GetParam().name << ": " << piece.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfKept,
    ::testing::Values(
        KeptCase{"page settings and header",
                 "{\\rtf1\\paperw11906\\margl1417\\sectd\\headery708{\\header\\pard H1\\par}\\pard a\\par}",
                 {"\\paperw11906\\margl1417\\sectd\\headery708{\\header\\pard H1\\par}", "\\pard", " a\\par"}, "a"},
        KeptCase{"section break with columns and its own footer",
                 "{\\rtf1 a\\par\\sect\\sectd\\sbknone\\cols2{\\footer\\pard F2\\par}\\pard b\\par}",
                 {" a\\sect", "\\sectd\\sbknone\\cols2{\\footer\\pard F2\\par}\\pard", " b\\par"}, "a|b"},
        KeptCase{"bookmark around a word", "{\\rtf1 x {\\*\\bkmkstart m}word{\\*\\bkmkend m} y\\par}",
                 {"{\\*\\bkmkstart m}", "word", "{\\*\\bkmkend m}", " y"}, "x word y"},
        KeptCase{"bookmark end at the paragraph's end", "{\\rtf1 {\\*\\bkmkstart m}word{\\*\\bkmkend m}\\par b\\par}",
                 {"{\\*\\bkmkstart m}", "word{\\*\\bkmkend m}\\par", " b"}, "word|b"},
        KeptCase{"frame words stay with their paragraph", "{\\rtf1\\pard\\posx1000\\posy500\\absw2000\\dxfrtext180 framed\\par\\pard free\\par}",
                 {"\\posx1000\\posy500\\absw2000\\dxfrtext180", "framed\\par", "free"}, "framed|free"},
        KeptCase{"field instruction and result", "{\\rtf1 p. {\\field{\\*\\fldinst { PAGE \\\\* Arabic }}{\\fldrslt 7}} z\\par}",
                 {"{\\field{\\*\\fldinst { PAGE \\\\* Arabic }}{\\fldrslt", "7}}", " z"}, "p. 7 z"},
        KeptCase{"style sheet and document information", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s15\\b Nadpis;}}{\\info{\\title T}}a\\par}",
                 {"{\\stylesheet{\\s0 Normal;}{\\s15\\b Nadpis;}}", "{\\info{\\title T}}", " a"}, "a"},
        KeptCase{"drawing object without text", "{\\rtf1 a{\\*\\do\\dobxcolumn\\dpline\\dpx0\\dpy0\\dpxsize100}b\\par}",
                 {" a{\\*\\do\\dobxcolumn\\dpline\\dpx0\\dpy0\\dpxsize100}b"}, "ab"},
        KeptCase{"raised and lowered text", "{\\rtf1 x{\\up6 a}{\\dn4 b}{\\super c}{\\sub d}\\par}",
                 {"\\up6 a", "\\dn4 b", "\\super\\up0 c", "\\sub d"}, "xabcd"}));

TEST(RtfKept, FontsAndColoursOfKeptPiecesAreRenumbered) {
    // The header names Courier New and red by the numbers of its own document; the saved
    // document has tables of its own.
    const auto doc = loaded("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f5\\fcharset204 Courier New;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                            "{\\header\\pard\\f5\\cf2 H\\par}\\pard\\f0 a\\par}");
    // The saved document builds its own font and colour tables, so the header's \f5 and \cf2 must
    // be rewritten to the numbers those tables give.
    const QByteArray saved = ru4::rtf::save(doc.get());
    // Captures the number that the saved font table gives Courier New. The entry is expected with
    // \fnil and with its charset 204 kept.
    const QRegularExpression font(QStringLiteral("\\{\\\\f(\\d+)\\\\fnil\\\\fcharset204 Courier New;\\}"));
    const QRegularExpressionMatch f = font.match(QString::fromLatin1(saved));
    ASSERT_TRUE(f.hasMatch()) << saved.constData();
    // Captures the colour entries that follow the leading empty entry of \colortbl, which is
    // colour index 0.
    const QRegularExpression red(QStringLiteral("\\{\\\\colortbl;((\\\\red\\d+\\\\green\\d+\\\\blue\\d+;)*)"));
    const QStringList colours = red.match(QString::fromLatin1(saved)).captured(1).split(u';', Qt::SkipEmptyParts);
    // The capture starts after that empty entry, so list position 0 is colour 1; hence the + 1. If
    // the saved table lists black and then red, red is \cf2. If red is missing, -1 + 1 gives 0 and
    // the assertion below fails.
    const qsizetype redIndex = colours.indexOf(QStringLiteral("\\red255\\green0\\blue0")) + 1;
    ASSERT_GT(redIndex, 0) << saved.constData();
    // The header must be written with both renumbered values, in their original order, and with
    // its text.
    EXPECT_TRUE(saved.contains("{\\header\\pard\\f" + f.captured(1).toLatin1() + "\\cf" + QByteArray::number(redIndex) + " H\\par}"))
        << saved.constData();
}

// ---- edits around kept pieces --------------------------------------------------------------

TEST(RtfKept, DeletingTheAnchorDeletesTheItem) {
    // The bookmark start stands right before word and has no end.
    const auto doc = loaded("{\\rtf1 x {\\*\\bkmkstart m}word y\\par}");
    QTextCursor c(doc.get());
    // Selects the four letters of word, where the bookmark start is anchored, and deletes them.
    // The bookmark must then not be saved.
    const int at = static_cast<int>(doc->toPlainText().indexOf(QStringLiteral("word")));
    c.setPosition(at);
    c.setPosition(at + 4, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_FALSE(ru4::rtf::save(doc.get()).contains("bkmkstart"));
}

TEST(RtfKept, EditsAroundKeepTheItemOnce) {
    // Two sections: a in the first, and in the second b with a two-column layout and a bookmark
    // start.
    const auto doc = loaded("{\\rtf1 a\\par\\sect\\sectd\\cols2\\pard {\\*\\bkmkstart m}b\\par}");
    // Typing after the anchor and a new paragraph at the section's start: both keep one copy.
    QTextCursor c(doc.get());
    // cd goes right after b, leaving the bookmark's anchor in front of the typed text.
    c.setPosition(static_cast<int>(doc->toPlainText().indexOf(u'b')) + 1);
    c.insertText(QStringLiteral("cd"));
    // A paragraph break before b makes a new first paragraph in the second section. PreviousBlock
    // moves into that paragraph, and new is typed there.
    c.setPosition(static_cast<int>(doc->toPlainText().indexOf(u'b')));
    c.insertBlock();
    c.movePosition(QTextCursor::PreviousBlock);
    c.insertText(QStringLiteral("new"));
    EXPECT_EQ(outline(*doc), QStringLiteral("a|new|bcd"));
    const QByteArray saved = ru4::rtf::save(doc.get());
    // The pattern \sect also matches inside each \sectd, so one of each gives 2 on the left and 2
    // × 1 on the right.
    EXPECT_EQ(saved.count("\\sect"), saved.count("\\sectd") * 2) << saved.constData();  // one \sect, one \sectd
    EXPECT_EQ(saved.count("\\cols2"), 1) << saved.constData();
    EXPECT_EQ(saved.count("bkmkstart"), 1) << saved.constData();
    // The first \sect must come before new, so the inserted paragraph belongs to the second
    // section and not to the first.
    EXPECT_LT(saved.indexOf("\\sect"), saved.indexOf("new")) << saved.constData();
}

// ---- shown contents: text boxes, notes, annotations, fields ------------------------------------

TEST(RtfShown, TextBoxTextIsShownInAFrameBeforeItsParagraph) {
    // The shape sits inside the paragraph Anchor text. Its \shprslt holds text that must be
    // neither shown nor saved. The \sp group after "after" stands outside any shape.
    const auto doc = loaded(
        "{\\rtf1 before\\par Anchor {\\shp{\\*\\shpinst\\shpleft0\\shpright2000{\\sp{\\sn fFilled}{\\sv 0}}{\\shptxt\\pard box one\\par\\pard box two\\par}}"
        "{\\shprslt stale copy}}text\\par after {\\sp{\\sn fFilled}{\\sv 0}}\\par}");
    // The box's paragraphs appear before the paragraph that holds the shape. The lone \sp group
    // shows nothing, so "after " keeps its trailing space.
    EXPECT_EQ(outline(*doc), QStringLiteral("before|box one|box two|Anchor text|after "));
    const auto boxes = framesWith(*doc, ru4::text::KeptTextBoxProperty);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(outline(boxes.first()), QStringLiteral("box one|box two"));
    // Edits to the box's text are saved in the shape.
    QTextCursor c = boxes.first()->firstCursorPosition();
    c.insertText(QStringLiteral("edited "));
    const QByteArray saved = ru4::rtf::save(doc.get());
    EXPECT_TRUE(saved.contains("{\\shp{\\*\\shpinst\\shpleft0\\shpright2000{\\sp{\\sn fFilled}{\\sv 0}}{\\shptxt")) << saved.constData();
    // The edited box text must stay inside \shptxt, and the shape group must close right before
    // the words Anchor text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\\\shptxt .*edited box one.*box two.*\\}\\}\\}Anchor text"), QRegularExpression::DotMatchesEverythingOption).match(QString::fromLatin1(saved)).hasMatch())
        << saved.constData();
    // The stored result text is not written back.
    EXPECT_FALSE(saved.contains("stale"));
    const auto again = loaded(saved);
    EXPECT_EQ(outline(*again), QStringLiteral("before|edited box one|box two|Anchor text|after "));
}

TEST(RtfShown, OldDrawingTextBoxIsShown) {
    // An old-style drawing object carrying its own text in \dptxbxtext, anchored between a and b.
    const auto doc = loaded("{\\rtf1 a{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext\\pard in the box\\par}\\dpx0\\dpxsize100}b\\par}");
    // Qt keeps an empty paragraph before a frame at the start of a document; it is not written.
    EXPECT_EQ(outline(*doc), QStringLiteral("|in the box|ab"));
    const QByteArray saved = ru4::rtf::save(doc.get());
    EXPECT_TRUE(saved.contains("{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext")) << saved.constData();
    // The drawing group is written whole and is followed directly by the paragraph's text ab.
    EXPECT_TRUE(saved.contains("\\dpx0\\dpxsize100}ab\\par")) << saved.constData();
    // The paragraph that holds the drawing is expected to start with \pard\plain\pard directly
    // before the drawing group.
    EXPECT_TRUE(saved.contains("\\pard\\plain\\pard{\\*\\do")) << saved.constData();
    // Reading the saved RTF gives the same outline, including the empty leading paragraph.
    EXPECT_EQ(outline(*loaded(saved)), QStringLiteral("|in the box|ab"));
}

TEST(RtfShown, FootnotesAndEndnotesAreMarkedAndListedAtTheEnd) {
    // Three notes: a footnote with an automatic number; an endnote, marked by \ftnalt, with two
    // paragraphs; and a starred footnote whose \chftn comes before its \pard.
    const auto doc = loaded("{\\rtf1 One{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First note.} two"
                            "{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} An endnote.\\par Second paragraph.} three"
                            "{\\super\\chftn}{\\*\\footnote\\chftn\\pard\\plain Second note.}\\par}");
    // A marker replaces each note in the text: 1 and 2 for the footnotes and i for the endnote.
    // The note texts follow in order, in one notes section, with an empty paragraph after them.
    EXPECT_EQ(outline(*doc), QStringLiteral("One1 twoi three2|1 First note.|i An endnote.|Second paragraph.|2Second note.|"));
    // The marker after One is the 1 at the start of "1 two", and it must be superscript.
    EXPECT_EQ(formatAt(*doc, QStringLiteral("1 two")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    ASSERT_EQ(framesWith(*doc, ru4::text::NotesSectionProperty).size(), 1);
    // An edit of a note is saved in it.
    QTextCursor c(doc.get());
    // Inserting before First edits the first footnote's text inside the notes section.
    c.setPosition(static_cast<int>(doc->toPlainText().indexOf(QStringLiteral("First"))));
    c.insertText(QStringLiteral("Edited "));
    const QByteArray saved = ru4::rtf::save(doc.get());
    // The note is saved where it stood in the text, right after One.
    EXPECT_TRUE(saved.contains("One\\super{\\super\\chftn}{\\footnote")) << saved.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\{\\\\footnote\\\\ftnalt.*An endnote\\..*\\\\par.*Second paragraph\\.\\}"), QRegularExpression::DotMatchesEverythingOption).match(QString::fromLatin1(saved)).hasMatch())
        << saved.constData();
    const auto again = loaded(saved);
    EXPECT_EQ(outline(*again), QStringLiteral("One1 twoi three2|1 Edited First note.|i An endnote.|Second paragraph.|2Second note.|"));
    // Saving the reloaded document reproduces the first save byte for byte.
    EXPECT_EQ(ru4::rtf::save(again.get()), saved);
}

TEST(RtfShown, AnnotationTextIsMarkedAndSavedBack) {
    // The annotation follows text and brings its id, author and date groups.
    const auto doc = loaded("{\\rtf1 text{\\*\\atnid JN}{\\*\\atnauthor Jan}\\chatn{\\*\\annotation{\\*\\atndate 12345}\\pard\\plain{\\chatn}A comment.} more\\par}");
    // The annotation's text is shown inline, at the place where it stands.
    EXPECT_EQ(outline(*doc), QStringLiteral("textA comment. more"));
    const QTextCharFormat f = formatAt(*doc, QStringLiteral("A comment"));
    EXPECT_TRUE(f.hasProperty(ru4::text::KeptAnnotationProperty));
    EXPECT_TRUE(f.hasProperty(QTextFormat::BackgroundBrush));
    // The marking ends with the annotation, so " more" carries no annotation property.
    EXPECT_FALSE(formatAt(*doc, QStringLiteral(" more")).hasProperty(ru4::text::KeptAnnotationProperty));
    const QByteArray saved = ru4::rtf::save(doc.get());
    EXPECT_TRUE(saved.contains("text{\\*\\atnid JN}{\\*\\atnauthor Jan}\\chatn{\\*\\annotation{\\*\\atndate 12345}\\pard\\plain A comment.}")) << saved.constData();
    // The shown background is not saved as \highlight; only the kept annotation groups go back.
    EXPECT_FALSE(saved.contains("\\highlight")) << saved.constData();
}

struct FieldCase {
    const char *name;
    QByteArray input;
    QString shown;
    const char *family;  // of the shown text, when the field names one
};

// Each case is one field: the outline it must show and, for SYMBOL fields that name a font, the
// font family expected on the shown character.
class RtfFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RtfFields, ShowTheirValue) {
    const auto doc = loaded(GetParam().input);
    EXPECT_EQ(outline(*doc), GetParam().shown) << GetParam().name;
    // An empty family skips the font check. Otherwise the family is read at the last shown
    // character, where each symbol case places its symbol.
    if (*GetParam().family) {
        const QTextCharFormat f = formatAt(*doc, outline(*doc).right(1));
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromLatin1(GetParam().family));
    }
    // The instruction goes back with the result.
    const QByteArray saved = ru4::rtf::save(doc.get());
    // Every case must save its instruction again, including PAGE fields whose shown value was
    // computed.
    EXPECT_TRUE(saved.contains("{\\field{\\*\\fldinst")) << saved.constData();
    EXPECT_EQ(outline(*loaded(saved)), GetParam().shown) << saved.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfFields,
    ::testing::Values(
        FieldCase{"page without result", "{\\rtf1 p{\\field{\\*\\fldinst PAGE}}}", "p1", ""},
        FieldCase{"page after a page break", "{\\rtf1 a\\page p{\\field{\\*\\fldinst PAGE }{\\fldrslt }}}", "a|p2", ""},
        FieldCase{"numpages counts the breaks of the whole document", "{\\rtf1 n{\\field{\\*\\fldinst NUMPAGES}}\\page b\\page c}", "n3|b|c", ""},
        FieldCase{"stored result wins", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}}", "9", ""},
        FieldCase{"other fields show their result", "{\\rtf1 {\\field{\\*\\fldinst DATE \\\\@ \"d.M.yyyy\"}{\\fldrslt 1.2.2024}}}", "1.2.2024", ""},
        FieldCase{"symbol of a symbol font", "{\\rtf1 {\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 12}{\\fldrslt J}}}",
                  QStringLiteral("\uf04a"), "Wingdings"},
        FieldCase{"symbol in hexadecimal of a text font", "{\\rtf1\\ansi\\ansicpg1250 {\\field{\\*\\fldinst SYMBOL 0xe8 \\\\f \"Arial\"}}}",
                  QStringLiteral("\u010d"), "Arial"},
        FieldCase{"symbol as unicode", "{\\rtf1 {\\field{\\*\\fldinst SYMBOL 8364 \\\\u}}}", QStringLiteral("\u20ac"), ""}));

TEST(RtfFields, ResultOverParagraphsStaysOneField) {
    // A table of contents: one field whose result is paragraphs of links.
    const QByteArray input = "{\\rtf1 {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt {\\field{\\*\\fldinst HYPERLINK \\\\l \"a\"}{\\fldrslt One\\tab 1}}\\par "
                             "{\\field{\\*\\fldinst HYPERLINK \\\\l \"b\"}{\\fldrslt Two\\tab 2}}\\par}}after\\par}";
    const auto doc = loaded(input);
    // The nested HYPERLINK fields become links, and \l gives a href starting with #. The result's
    // \tab stays a tab.
    EXPECT_EQ(outline(*doc), QStringLiteral("One\t1|Two\t2|after"));
    EXPECT_EQ(formatAt(*doc, QStringLiteral("Two")).anchorHref(), QStringLiteral("#b"));
    const QByteArray saved = ru4::rtf::save(doc.get());
    // One TOC instruction and two HYPERLINK instructions: the outer field is not split into one
    // copy per paragraph.
    EXPECT_EQ(saved.count("fldinst TOC"), 1) << saved.constData();
    EXPECT_EQ(saved.count("HYPERLINK"), 2) << saved.constData();
    const auto again = loaded(saved);
    EXPECT_EQ(outline(*again), outline(*doc));
    // After reloading, the text of the result paragraphs still belongs to a kept field, and the
    // text after the field does not.
    EXPECT_TRUE(formatAt(*again, QStringLiteral("Two")).hasProperty(ru4::text::KeptFieldProperty));
    EXPECT_FALSE(formatAt(*again, QStringLiteral("after")).hasProperty(ru4::text::KeptFieldProperty));
    EXPECT_EQ(ru4::rtf::save(again.get()), saved);
}

// ---- a document in Word's style ------------------------------------------------------------

TEST(RtfShown, WordStyleDocumentLosesNoText) {
    // A fixture with notes, frames, columns, double-byte text and a symbol field. Each listed text
    // must appear in the plain text.
    const auto doc = loaded(fixture("word_fidelity.rtf"));
    const QString text = doc->toPlainText();
    for (const QString &expected :
         {QStringLiteral("Prvn\u00ed odstavec textu1 dal."), QStringLiteral("Text pozn\u00e1mky pod \u010darou."),
          QStringLiteral("Odstavec s r\u00e1me\u010dkem."), QStringLiteral("Text ve dvou sloupc\u00edch."),
          QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587\u7ae0"), QStringLiteral("znak \uf04a; strana 1.")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The framed text must appear exactly once, not twice.
    EXPECT_EQ(text.count(QStringLiteral("Text v r\u00e1me\u010dku")), 1) << text.toStdString();
    // Shape property names must never turn into text.
    EXPECT_FALSE(text.contains(QStringLiteral("fFilled"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hlavi\u010dka"))) << "headers are kept, not shown";
}

}  // namespace

namespace {

// Every file of the fuzz corpus (kept pieces, shapes, notes, fields, double-byte text among
// them): saving what was read and reading it again gives the same text, and a second save the
// same bytes, so nothing grows or moves from one save to the next.
TEST(RtfKept, SavingIsStableForTheCorpus) {
    // The corpus folder is fixed when the tests are built.
    const QDir dir(QStringLiteral(RU4_FUZZ_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files);
    // Requiring at least ten files makes a wrong or empty folder fail instead of passing with
    // nothing checked.
    ASSERT_GE(files.size(), 10);
    for (const QString &name : files) {
        if (name.startsWith(QLatin1String("bomb_")))
            continue;  // read up to their limits; the robustness tests cover them
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const auto doc = loaded(f.readAll());
        const QByteArray first = ru4::rtf::save(doc.get());
        const auto back = loaded(first);
        // Reading the first save again must give the same plain text. A save of that must then
        // repeat the first save byte for byte.
        EXPECT_EQ(back->toPlainText(), doc->toPlainText()) << name.toStdString() << "\n" << first.constData();
        EXPECT_EQ(ru4::rtf::save(back.get()), first) << name.toStdString();
    }
}

}  // namespace
