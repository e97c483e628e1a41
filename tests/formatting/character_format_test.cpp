/*
 * Drives the main window's format bar against a fresh document and checks the character formats
 * that end up in the editor. Each test opens the window through the fixture, types text, places
 * the selection with select(start, length) and clicks toolbar items by name. It then reads
 * formatAt(i), which returns the format of the character at index i, because the fixture puts the
 * cursor just after that character. Font and colour prompts are answered in advance through
 * f.prompts, and prompts.shown() records what each prompt was preset with.
 */
#include "formatting_fixture.h"

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

// In "one two three" the word "two" covers indices 4 to 6, so the caret at 5 lies inside it. With
// no selection, bold is expected on exactly those three characters and not on the space at 3 or 7,
// nor on the first word.
TEST(CharacterFormat, BoldWithoutSelectionInsideAWordBoldsTheWholeWord) {
    FormattingFixture f;
    f.open();
    f.type("one two three");
    f.select(5, 0);  // t|wo
    click(f.item("BoldBtn"));
    EXPECT_TRUE(f.item("BoldBtn")->isChecked());
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(f.formatAt(i).fontWeight(), QFont::Bold) << i;
    EXPECT_NE(f.formatAt(3).fontWeight(), QFont::Bold);
    EXPECT_NE(f.formatAt(7).fontWeight(), QFont::Bold);
    EXPECT_NE(f.formatAt(0).fontWeight(), QFont::Bold);
}

// In "ab  cd" the spaces are at 2 and 3, so the caret at 3 touches no word. Bold then changes no
// existing character and only sets the format used for the next insertion, which the inserted X at
// index 3 must carry.
TEST(CharacterFormat, BoldBetweenTwoSpacesBoldsTheTextTypedNext) {
    FormattingFixture f;
    f.open();
    f.type("ab  cd");
    f.select(3, 0);  // between the two spaces
    click(f.item("BoldBtn"));
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(f.formatAt(i).fontWeight(), QFont::Bold) << i;
    f.editor()->insertPlainText("X");
    EXPECT_EQ(f.editor()->wholeText(), "ab X cd");
    EXPECT_EQ(f.formatAt(3).fontWeight(), QFont::Bold);
}

// Italic covers only indices 0 and 1, and underline is then applied to all four characters. The
// underline click must set its own flag and leave italic mixed: index 0 stays italic and index 3
// stays upright.
TEST(CharacterFormat, StyleButtonsChangeOnlyTheirFlagOnTheSelection) {
    FormattingFixture f;
    f.open();
    f.type("abcd");
    f.select(0, 2);
    click(f.item("ItalicBtn"));
    f.select(0, 4);
    click(f.item("UnderlineBtn"));
    EXPECT_TRUE(f.formatAt(0).fontItalic());
    EXPECT_FALSE(f.formatAt(3).fontItalic());  // not made uniform by the underline click
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(f.formatAt(i).fontUnderline()) << i;
    // After the first underline the refresh shows the button down for the uniformly underlined
    // selection, so this second click takes underline off again.
    f.select(0, 4);
    click(f.item("UnderlineBtn"));  // the refresh showed it down; now up again
    EXPECT_FALSE(f.formatAt(1).fontUnderline());
}

// Superscript and subscript exclude each other. Choosing subscript releases the superscript button
// and replaces the alignment. Releasing subscript returns the character to normal, while index 0
// was never touched.
TEST(CharacterFormat, SuperscriptThenSubscriptLeavesOnlySubscriptAndReleasingReturnsToNormal) {
    FormattingFixture f;
    f.open();
    f.type("x2");
    f.select(1, 1);
    click(f.item("SuperscriptBtn"));
    EXPECT_EQ(f.formatAt(1).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    click(f.item("SubscriptBtn"));
    EXPECT_FALSE(f.item("SuperscriptBtn")->isChecked());
    EXPECT_TRUE(f.item("SubscriptBtn")->isChecked());
    EXPECT_EQ(f.formatAt(1).verticalAlignment(), QTextCharFormat::AlignSubScript);
    click(f.item("SubscriptBtn"));
    EXPECT_FALSE(f.item("SubscriptBtn")->isChecked());
    EXPECT_EQ(f.formatAt(1).verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(f.formatAt(0).verticalAlignment(), QTextCharFormat::AlignNormal);
}

TEST(CharacterFormat, ColorButtonOpensTheFontDialogPresetWithTheSelectionsFont) {
    FormattingFixture f;
    f.open();
    f.type("hello world");
    f.select(0, 5);
    // Gives "hello" its own family and a size of 15 points, so the dialog's preset text can be
    // told apart from the default font.
    QTextCharFormat serif;
    serif.setFontFamilies({QStringLiteral("Courier New")});
    serif.setFontPointSize(15);
    f.editor()->mergeCurrentCharFormat(serif);

    QFont chosen(QStringLiteral("Liberation Serif"));
    chosen.setPointSize(20);
    chosen.setItalic(true);
    // The answer is queued before the click, and clear() empties the record of earlier prompts so
    // that shown() holds only this opening.
    f.prompts.answerFont(Prompts::FontChoice{chosen, QColor(Qt::red)});
    f.prompts.clear();
    click(f.item("ColorBtn"));
    ASSERT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.prompts.shown()[0].kind, "font");
    // The font prompt is preset with the selection's family, not the default one.
    EXPECT_EQ(f.prompts.shown()[0].text, "Courier New");
    const QTextCharFormat now = f.formatAt(2);
    EXPECT_EQ(now.fontFamilies().toStringList().value(0), "Liberation Serif");
    EXPECT_EQ(now.fontPointSize(), 20);
    EXPECT_TRUE(now.fontItalic());
    EXPECT_EQ(now.foreground().color(), QColor(Qt::red));
    // Index 7 lies in "world", outside the selection, so it keeps its colour.
    EXPECT_NE(f.formatAt(7).foreground().color(), QColor(Qt::red));

    // Cancelled: nothing changes.
    click(f.item("Pismo1"));
    // With no answer queued this opening counts as cancelled, so the size chosen above, 20, must
    // stay.
    EXPECT_EQ(f.formatAt(2).fontPointSize(), 20);
}

// Yellow is first set as the background of all three characters. Answering with the editor's Base
// palette colour must then remove the background brush rather than paint it.
TEST(CharacterFormat, BackgroundColourAndTheWindowColourAsNoBackground) {
    FormattingFixture f;
    f.open();
    f.type("abc");
    f.select(0, 3);
    f.prompts.answerColor(QColor(Qt::yellow));
    click(f.item("BackgroundBtn"));
    EXPECT_EQ(f.formatAt(1).background().color(), QColor(Qt::yellow));
    // The colour dialog keeps its last colour; the window's colour clears the background.
    f.prompts.clear();
    f.prompts.answerColor(f.editor()->palette().color(QPalette::Base));
    click(f.item("BackgroundBtn"));
    // The second prompt opens preset with the last colour chosen, yellow, given by its name.
    EXPECT_EQ(f.prompts.shown().value(0).text, QColor(Qt::yellow).name());
    EXPECT_EQ(f.formatAt(1).background().style(), Qt::NoBrush);
}

// "big" (indices 0 to 2) is set to 20 points and "small" (3 to 7) to 10 points. The caret is then
// moved inside the word, after a 10-point letter.
TEST(CharacterFormat, SizeBoxWrittenByTheRefreshDoesNotReformatTheText) {
    FormattingFixture f;
    f.open();
    f.type("bigsmall");
    f.select(0, 3);
    QTextCharFormat big;
    big.setFontPointSize(20);
    f.editor()->mergeCurrentCharFormat(big);
    f.select(3, 5);
    QTextCharFormat small;
    small.setFontPointSize(10);
    f.editor()->mergeCurrentCharFormat(small);
    // The caret inside the word, after a small letter: the refresh shows 10 in the box, and
    // the size handler would have made the whole word 10 had it not seen the updating flag.
    f.select(6, 0);
    auto *size = f.form->findChild<QSpinBox *>("FontSize");
    // The refresh writes 10 into the box. Index 1 must still be 20, proving that this programmatic
    // write did not apply a size.
    EXPECT_EQ(size->value(), 10);
    EXPECT_EQ(f.formatAt(1).fontPointSize(), 20);
    // The user's own change does reformat the word.
    size->setValue(14);
    EXPECT_EQ(f.formatAt(1).fontPointSize(), 14);
    EXPECT_EQ(f.formatAt(5).fontPointSize(), 14);
}

TEST(CharacterFormat, FontNameChosenInTheBoxFormatsTheSelection) {
    FormattingFixture f;
    f.open();
    f.type("abc def");
    // Selects "def" (indices 4 to 6). Only the activated signal applies the name, so the test
    // emits it after setting the edit text.
    f.select(4, 3);
    auto *name = f.form->findChild<QComboBox *>("FontName");
    name->setEditText(QStringLiteral("DejaVu Serif"));
    emit name->textActivated(name->currentText());
    EXPECT_EQ(f.formatAt(5).fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_NE(f.formatAt(1).fontFamilies().toStringList().value(0), "DejaVu Serif");
}

// The second paragraph starts at index 8, so the caret at 10 lies in "Justified", which is made
// justified. Centring the first paragraph checks CenterBtn and disables its own menu item.
TEST(CharacterFormat, JustifiedParagraphLeavesTheAlignmentButtonsAndEnablesEveryMenuItem) {
    FormattingFixture f;
    f.open();
    f.type("centred\nJustified");
    f.select(10, 0);
    ParagraphAttributes a = f.editor()->paragraph();
    a.alignment = ParaAlignment::Justify;
    f.editor()->setParagraph(a);
    f.select(0, 0);
    click(f.item("CenterBtn"));
    EXPECT_TRUE(f.item("CenterBtn")->isChecked());
    EXPECT_FALSE(f.item("Centralizovat1")->isEnabled());
    // Back in the justified paragraph, the alignment stays Justify. The buttons are expected to
    // stay as the last click left them, with CenterBtn still down. All three menu items are
    // enabled because none of them matches justify.
    f.select(10, 0);
    EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Justify);
    EXPECT_TRUE(f.item("CenterBtn")->isChecked());
    EXPECT_FALSE(f.item("LeftBtn")->isChecked());
    for (const char *name : {"Vlevo1", "Centralizovat1", "Vpravo1"})
        EXPECT_TRUE(f.item(name)->isEnabled()) << name;
}
