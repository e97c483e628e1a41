/*
 * Tests the tab stops dialog TTabsForm and the functions that turn typed tab positions into points
 * and back. The parse and format functions are checked on their own. The dialog tests use the
 * TabsDialog helper to type positions and click actions, then read the stored stops, the list row
 * and the edit text. Unit codes are 0 inches, 1 centimetres, 2 millimetres, 3 points and 4 picas,
 * but the combo box lists the names alphabetically, so a combo row is not the same as a unit code.
 */
#include "formatting_fixture.h"

#include "formatting/format_dialogs.h"
#include "formatting/tabs_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

// Builds the form with no parent and no language file, then loads it from the given attributes.
// The form reports errors through prompts, so prompts is declared first and already exists when
// form is built.
struct TabsDialog {
    ScriptedPrompts prompts;
    TTabsForm form{nullptr, prompts, QStringLiteral("RU4 0.873"), nullptr};
    explicit TabsDialog(const ParagraphAttributes &a = {}) { form.load(a); }
    // Types into the position edit and fires the set action. Text with no unit is read in the
    // current unit.
    void set(const QString &text) {
        form.edtTabStopPosition->setText(text);
        click(form.actSet);
    }
    // Returns only the point positions of the stored stops, in the form's order, which the tests
    // expect to be ascending.
    QList<int> positions() const {
        QList<int> p;
        for (const auto &e : form.entries())
            p << e.position;
        return p;
    }
};

// Each case holds the typed text, the unit code used when the text has no unit, and the expected
// whole points.
struct ParseCase {
    const char *text;
    int currentUnit;
    int points;
};

// Gives gtest a readable label for each case, such as unit1_28pt for the first one.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << "unit" << c.currentUnit << "_" << c.points << "pt"; }

class TabParsing : public ::testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(TabParsing, ReadsTheNumberInItsUnitRoundedHalfToEven) {
    const ParseCase c = GetParam();
    // Starts from an unlikely value, so a passing test shows that the parser wrote the result.
    int points = -12345;
    ASSERT_TRUE(parseTabPosition(QString::fromLatin1(c.text), c.currentUnit, points)) << c.text;
    EXPECT_EQ(points, c.points) << c.text;
}

// 1 cm is 72/2.54 = 28.35 points, giving 28, and -1cm gives -28. 2.5 and 3.5 points round to 2 and
// 4. 1 in picas is 12 points. 25.4mm, 6pi and 2.54 cm are all 72 points. Units match in any case,
// with or without a space, and surrounding whitespace, including tab and CR LF, is ignored.
INSTANTIATE_TEST_SUITE_P(
    Positions, TabParsing,
    ::testing::Values(ParseCase{"1", 1, 28}, ParseCase{"1in", 1, 72}, ParseCase{"1 IN", 3, 72},
                      ParseCase{" \t1 iN\r\n", 4, 72}, ParseCase{"2.5", 3, 2}, ParseCase{"3.5", 3, 4},
                      ParseCase{"2.5pt", 1, 2}, ParseCase{"3.5 PT", 0, 4}, ParseCase{"25.4mm", 1, 72},
                      ParseCase{"6pi", 1, 72}, ParseCase{"2.54 cm", 0, 72}, ParseCase{"-1cm", 1, -28},
                      ParseCase{"1", 0, 72}, ParseCase{"1", 4, 12}));

TEST(TabParsing, TextThatIsNoNumberIsRejected) {
    // The rejected texts are: empty, a unit alone, letters, a comma as the decimal mark, two
    // numbers, a number past double range, 99999999 inches (about 7.2 billion points, more than an
    // int holds), and a unit before the number.
    for (const char *text : {"", "cm", "abc", "1,5", "1 2", "1e999", "99999999in", "in1"}) {
        int points = 0;
        EXPECT_FALSE(parseTabPosition(QString::fromLatin1(text), 1, points)) << text;
    }
}

// 28 points is 28*2.54/72 = 0.988 cm, shown as 0.99. 18 points is 1.5 pi. Trailing zeros are
// dropped, so 72 points prints as 1 in, not 1.00 in.
TEST(TabFormatting, SeventyTwoPointsInEveryUnitAndTwoDecimalsWhereNeeded) {
    EXPECT_EQ(formatTabPosition(72, 0), "1 in");
    EXPECT_EQ(formatTabPosition(72, 1), "2.54 cm");
    EXPECT_EQ(formatTabPosition(72, 2), "25.4 mm");
    EXPECT_EQ(formatTabPosition(72, 3), "72 pt");
    EXPECT_EQ(formatTabPosition(72, 4), "6 pi");
    EXPECT_EQ(formatTabPosition(28, 1), "0.99 cm");
    EXPECT_EQ(formatTabPosition(18, 4), "1.5 pi");
    EXPECT_EQ(formatTabPosition(0, 1), "0 cm");
}

// A fresh dialog is in centimetres. Typing 1 stores 28 points, which is shown back as 0.99 cm
// rather than the typed value.
TEST(TabsDialog, OneCentimetreSetsTwentyEightPointsShownAsNinetyNineHundredths) {
    TabsDialog d;
    EXPECT_EQ(d.form.currentUnit(), 1);
    EXPECT_EQ(d.form.cmbMeasurementUnits->currentText(), "Centimeters");
    d.set("1");
    EXPECT_EQ(d.positions(), QList<int>({28}));
    EXPECT_EQ(d.form.itemText(0), "0.99 cm");
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "0.99 cm");
    EXPECT_EQ(d.form.lsbTabStopPositions->count(), 1);
}

// Setting 3, 1 and 2 cm stores 85, 28 and 57 points, kept in order, and selects the row of the
// last stop set. Setting 28pt again matches the existing stop, so nothing is added; only that stop
// takes the checked alignment 2 and leader 1, and the selection moves to it.
TEST(TabsDialog, StopsStaySortedAndAnExistingPositionOnlyChangesItsKind) {
    TabsDialog d;
    d.set("3cm");
    d.set("1cm");
    d.set("2cm");
    EXPECT_EQ(d.positions(), QList<int>({28, 57, 85}));
    EXPECT_EQ(d.form.lsbTabStopPositions->count(), 3);
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 1);
    d.form.rbtAlignment[2]->setChecked(true);
    d.form.rbtLeader[1]->setChecked(true);
    d.set("28pt");
    EXPECT_EQ(d.positions(), QList<int>({28, 57, 85}));
    EXPECT_EQ(d.form.entries()[0], (TTabsForm::TTabObj{28, 2, 1}));
    EXPECT_EQ(d.form.entries()[1], (TTabsForm::TTabObj{57, 0, 0}));
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 0);
}

// A 72-point Decimal stop with Dots loads as 2.54 cm, with alignment button 3 and leader button 1
// checked.
TEST(TabsDialog, UnitsAreListedByNameAndAChangeRedrawsThePositions) {
    ParagraphAttributes a;
    a.tabs = {{72, text::TabAlignment::Decimal, text::TabLeader::Dots}};
    TabsDialog d(a);
    QStringList names;
    for (int i = 0; i < d.form.cmbMeasurementUnits->count(); ++i)
        names << d.form.cmbMeasurementUnits->itemText(i);
    EXPECT_EQ(names, QStringList({"Centimeters", "Inches", "Millimeters", "Picas", "Points"}));
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "2.54 cm");
    EXPECT_TRUE(d.form.rbtAlignment[3]->isChecked());
    EXPECT_TRUE(d.form.rbtLeader[1]->isChecked());
    d.form.cmbMeasurementUnits->setCurrentIndex(4);  // Points
    // The handler is called directly after the change. Combo row 4 maps to unit code 3, and every
    // shown position is redrawn in points.
    d.form.cmbMeasurementUnitsChange();
    EXPECT_EQ(d.form.currentUnit(), 3);
    EXPECT_EQ(d.form.itemText(0), "72 pt");
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "72 pt");
    d.set("10");  // in the current unit
    EXPECT_EQ(d.positions(), QList<int>({10, 72}));
}

// Text that does not parse produces exactly one message, and the 1 cm stop stays the only stop.
TEST(TabsDialog, NotANumberShowsTheErrorAndChangesNothing) {
    TabsDialog d;
    d.set("1cm");
    d.set("one");
    EXPECT_EQ(d.prompts.messages(), QStringList({QString::fromUtf8("Toto není platná zarážka tabulátoru.")}));
    EXPECT_EQ(d.positions(), QList<int>({28}));
}

// Alignment 4, the bar, disables every leader button, and alignment 1 enables them again. The OK
// test shows that the leader left checked is still kept.
TEST(TabsDialog, BarDisablesEveryLeaderAndAnotherAlignmentEnablesThemAgain) {
    TabsDialog d;
    EXPECT_TRUE(d.form.rbtLeader[0]->isChecked());
    EXPECT_TRUE(d.form.rbtAlignment[0]->isChecked());
    d.form.rbtAlignment[4]->setChecked(true);
    for (QRadioButton *r : d.form.rbtLeader)
        EXPECT_FALSE(r->isEnabled()) << r->objectName().toStdString();
    d.form.rbtAlignment[1]->setChecked(true);
    for (QRadioButton *r : d.form.rbtLeader)
        EXPECT_TRUE(r->isEnabled()) << r->objectName().toStdString();
}

// When built with 2 as the fifth argument, the form enables only the first alignment and leader
// buttons, and both chosen values are 0.
TEST(TabsDialog, AnOlderControlOffersOnlyNoneAndLeft) {
    ScriptedPrompts prompts;
    TTabsForm form(nullptr, prompts, QString(), nullptr, 2);
    form.load({});
    EXPECT_TRUE(form.rbtAlignment[0]->isEnabled());
    EXPECT_TRUE(form.rbtAlignment[0]->isChecked());
    EXPECT_TRUE(form.rbtLeader[0]->isChecked());
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(form.rbtAlignment[i]->isEnabled()) << i;
        EXPECT_FALSE(form.rbtLeader[i]->isEnabled()) << i;
    }
    EXPECT_EQ(form.chosenLeader(), 0);
    EXPECT_EQ(form.chosenAlignment(), 0);
}

// With an empty edit, set, clear and Button1 are disabled. Any typed text enables them, and
// Button2 too.
TEST(TabsDialog, SetAndClearNeedATypedPosition) {
    TabsDialog d;
    EXPECT_FALSE(d.form.actSet->isEnabled());
    EXPECT_FALSE(d.form.actClear->isEnabled());
    EXPECT_FALSE(d.form.findChild<QPushButton *>("Button1")->isEnabled());
    d.form.edtTabStopPosition->setText("2");
    EXPECT_TRUE(d.form.actSet->isEnabled());
    EXPECT_TRUE(d.form.actClear->isEnabled());
    EXPECT_TRUE(d.form.findChild<QPushButton *>("Button2")->isEnabled());
}

// Clearing row 1 removes 57 and keeps row 1, now 85 points, shown as 2.998 cm, so "3 cm". A second
// clear leaves 28 at row 0. Clear all empties the list and the edit, which disables set again.
TEST(TabsDialog, ClearDeletesTheSelectedStopAndClearAllEmptiesTheList) {
    TabsDialog d;
    for (const char *p : {"1cm", "2cm", "3cm"})
        d.set(p);
    d.form.selectEntry(1);
    click(d.form.actClear);
    EXPECT_EQ(d.positions(), QList<int>({28, 85}));
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 1);
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "3 cm");
    click(d.form.actClear);
    EXPECT_EQ(d.positions(), QList<int>({28}));
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "0.99 cm");
    click(d.form.actClearAll);
    EXPECT_TRUE(d.positions().isEmpty());
    EXPECT_EQ(d.form.lsbTabStopPositions->count(), 0);
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "");
    EXPECT_FALSE(d.form.actSet->isEnabled());
}

// Up and Down in the edit move the list row and stop at both ends, and Alt+Up does nothing. Row 0
// holds 72 points, shown as 2.54 cm. Return sets 4in (288 points) and leaves the dialog open, so
// it is not Accepted.
TEST(TabsDialog, ArrowKeysWalkTheListAndEnterSetsWithoutClosing) {
    TabsDialog d;
    for (const char *p : {"1in", "2in", "3in"})
        d.set(p);
    d.form.selectEntry(0);
    QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Down);
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 1);
    QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Down);
    QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Down);
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 2);
    QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 2);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Up);
    EXPECT_EQ(d.form.lsbTabStopPositions->currentRow(), 0);
    EXPECT_EQ(d.form.edtTabStopPosition->text(), "2.54 cm");
    d.form.edtTabStopPosition->setText("4in");
    QTest::keyClick(d.form.edtTabStopPosition, Qt::Key_Return);
    EXPECT_EQ(d.positions(), QList<int>({72, 144, 216, 288}));
    EXPECT_NE(d.form.result(), QDialog::Accepted);
}

// The keys in the file (poztab, vymazatvse) replace their texts. Every other control keeps its
// built-in text, and an empty title leaves the window title empty.
TEST(TabsDialog, TextsAndEmptyTitle) {
    ru4::test::TempFolder dir;
    const QString path = dir.write("lang.ini", "[NASTAVENI]\r\npoztab=Position\r\nvymazatvse=Wipe\r\n");
    IniFile language(path);
    ScriptedPrompts prompts;
    TTabsForm form(nullptr, prompts, QString(), &language);
    EXPECT_EQ(form.windowTitle(), "");
    EXPECT_EQ(form.findChild<QLabel *>("StaticText5")->text(), "Position");
    EXPECT_EQ(form.findChild<QPushButton *>("Button3")->text(), "Wipe");
    EXPECT_EQ(form.findChild<QPushButton *>("Button1")->text(), QStringLiteral("přidat"));
    EXPECT_EQ(form.findChild<QLabel *>("StaticText3")->text(), "Leader");
    EXPECT_EQ(form.findChild<QRadioButton *>("rbtAlignment2")->text(), "centralizovat");
    EXPECT_EQ(form.findChild<QRadioButton *>("rbtAlignment4")->text(), "&Decimal");
}

// The typed text starts paragraphs at 0, 4 and 8. Five characters from 0 reach into the second
// paragraph but not the third.
TEST(TabsDialog, OkWritesTheStopsToTheSelectedParagraphsAndRtfKeepsThem) {
    FormattingFixture f;
    f.open();
    f.type("a\tb\nc\td\ne");
    f.select(0, 5);  // the first two paragraphs
    {
        // Runs once the menu item opens the dialog. It sets 57 points as Decimal with Dots, then
        // 72 as a bar with Dots still checked, and closes with Button4.
        ScopedDialogRunner runner([](QDialog &dialog) {
            auto &d = dynamic_cast<TTabsForm &>(dialog);
            d.edtTabStopPosition->setText("2cm");
            d.rbtAlignment[3]->setChecked(true);
            d.rbtLeader[1]->setChecked(true);
            click(d.actSet);
            d.edtTabStopPosition->setText("1in");
            d.rbtAlignment[4]->setChecked(true);
            click(d.actSet);
            d.findChild<QPushButton *>("Button4")->click();
            return d.result();
        });
        click(f.item("tabulatory1"));
    }
    const QList<text::TabStop> expected = {{57, text::TabAlignment::Decimal, text::TabLeader::Dots},
                                           {72, text::TabAlignment::Bar, text::TabLeader::Dots}};
    for (int pos : {0, 4}) {
        f.select(pos, 0);
        EXPECT_EQ(f.editor()->paragraph().tabs, expected) << pos;
    }
    f.select(8, 0);
    EXPECT_TRUE(f.editor()->paragraph().tabs.isEmpty());

    // Saves to RTF and loads into a separate editor, whose first block is the first paragraph.
    const QByteArray rtf = f.editor()->saveToStream();
    RichEdit copy;
    copy.loadFromStream(rtf);
    // RTF keeps alignment and leader; a bar tab has no leader there.
    const QList<text::TabStop> saved = {expected[0], {72, text::TabAlignment::Bar, text::TabLeader::None}};
    EXPECT_EQ(paragraphAttributes(QTextCursor(copy.document()->firstBlock())).tabs, saved);

    // The bar stop takes the leader that was left checked, though it draws none.
    // Cancel leaves them.
    f.select(0, 0);
    {
        // After clear all, Button5 closes the dialog and the stops already on the paragraph stay
        // as they were.
        ScopedDialogRunner runner([](QDialog &dialog) {
            auto &d = dynamic_cast<TTabsForm &>(dialog);
            click(d.actClearAll);
            d.findChild<QPushButton *>("Button5")->click();
            return d.result();
        });
        click(f.item("tabulatory1"));
    }
    EXPECT_EQ(f.editor()->paragraph().tabs, expected);
}
