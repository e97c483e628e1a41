/*
 * Checks the paragraph commands of the main window: alignment buttons and their menu items, the
 * bullets button and the paragraph dialog. Each test opens a fresh document, places the caret or
 * selection, and reads the result back through the editor's paragraph(). The dialog is driven by
 * runParagraph, which installs a ScopedDialogRunner and lets a callback act in place of the user
 * before OK or Cancel. The dialog's bounds and its texts from the language file in force are
 * checked too.
 */
#include "formatting_fixture.h"

#include "formatting/format_dialogs.h"
#include "formatting/para_format_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

// "one\ntwo\nthree" puts "two" at 4 to 6 and "three" from 8. Selecting 0 to 5 therefore touches
// the first two paragraphs only, and the third keeps left alignment.
TEST(Alignment, ButtonsAndMenuItemsAlignTheSelectedParagraphsOnly) {
    FormattingFixture f;
    f.open();
    f.type("one\ntwo\nthree");
    f.select(0, 5);  // the first two paragraphs
    click(f.item("RightBtn"));
    EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Right);
    EXPECT_FALSE(f.item("Vpravo1")->isEnabled());
    EXPECT_TRUE(f.item("Vlevo1")->isEnabled());
    f.select(8, 0);
    EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Left);
    // click reports false for a disabled item. The menu item of the alignment already in force is
    // disabled.
    EXPECT_FALSE(click(f.item("Vlevo1")));  // the alignment in force cannot be chosen
    EXPECT_TRUE(click(f.item("Centralizovat1")));
    EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Center);
    EXPECT_TRUE(f.item("CenterBtn")->isChecked());
    EXPECT_FALSE(f.item("Centralizovat1")->isEnabled());
    // The second paragraph, set right with the first, still shows right after the third was
    // centred.
    f.select(4, 0);
    EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Right);
    EXPECT_TRUE(f.item("RightBtn")->isChecked());
}

// The first paragraph has first 5 and left 15, the second first 5 and left 4. Turning bullets on
// keeps a left indent of 15 and raises 4 to 10, leaving the first-line value at 5.
TEST(Bullets, OnRaisesTheLeftIndentToTenAndOffSetsItToZero) {
    FormattingFixture f;
    f.open();
    f.type("a\nb");
    f.select(0, 0);
    f.setParagraph(5, 15);
    f.select(2, 0);
    f.setParagraph(5, 4);
    f.select(0, 3);
    click(f.item("BulletsBtn"));
    f.select(0, 0);
    EXPECT_EQ(f.editor()->paragraph().numbering, text::Numbering::Bullet);
    EXPECT_EQ(f.editor()->paragraph().leftIndent, 15);
    EXPECT_EQ(f.editor()->paragraph().firstIndent, 5);
    f.select(2, 0);
    EXPECT_EQ(f.editor()->paragraph().numbering, text::Numbering::Bullet);
    EXPECT_EQ(f.editor()->paragraph().leftIndent, 10);
    EXPECT_TRUE(f.item("BulletsBtn")->isChecked());
    // The bullet sits in the hanging space; the text of every line starts at the left indent.
    const QTextBlockFormat laidOut = f.editor()->textCursor().blockFormat();
    EXPECT_DOUBLE_EQ(laidOut.textIndent(), 0);
    // The block is laid out with no text indent and a left margin equal to first plus left (5 + 10
    // points), so the bullet hangs in the first-line space.
    EXPECT_NEAR(laidOut.leftMargin(), text::pointsToUnits(5 + 10), 0.01);
    // Turning bullets off over both paragraphs clears the numbering and sets both left indents to
    // 0, including the 15 that was kept.
    f.select(0, 3);
    click(f.item("BulletsBtn"));
    for (int pos : {0, 2}) {
        f.select(pos, 0);
        EXPECT_EQ(f.editor()->paragraph().numbering, text::Numbering::None) << pos;
        EXPECT_EQ(f.editor()->paragraph().leftIndent, 0) << pos;
    }
}

namespace {

// Runs the paragraph dialog through the menu with `answer` in place of the user.
ParagraphAttributes runParagraph(FormattingFixture &f, const std::function<void(TParaFormatDlg &)> &answer) {
    // The callback runs while the dialog is open. Its result is returned so that the menu command
    // sees whether OK or Cancel closed it.
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = dynamic_cast<TParaFormatDlg &>(d);
        answer(dialog);
        return dialog.result();
    });
    click(f.item("Paragraph1"));
    return f.editor()->paragraph();
}

}  // namespace

// The dialog has no justify choice, so a justified paragraph opens with the centre item
// (alignmentItem[2]) checked. All indents are shown as stored, including the negative left indent,
// and OK then centres the paragraph.
TEST(ParagraphDialog, JustifiedShowsCentreAndOkMakesItCentred) {
    FormattingFixture f;
    f.open();
    f.type("text");
    ParagraphAttributes a = f.editor()->paragraph();
    a.alignment = ParaAlignment::Justify;
    a.firstIndent = 7;
    a.leftIndent = -3;
    a.rightIndent = 11;
    a.spaceBefore = 4;
    f.editor()->setParagraph(a);
    bool centreShown = false;
    int first = 0, left = 0, right = 0, before = 0;
    const ParagraphAttributes after = runParagraph(f, [&](TParaFormatDlg &d) {
        centreShown = d.alignmentItem[2]->isChecked();
        first = d.FirstIndent->value();
        left = d.LeftIndent->value();
        right = d.RightIndent->value();
        before = d.SpaceBefore->value();
        d.OkBtn->click();
    });
    EXPECT_TRUE(centreShown);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(left, -3);
    EXPECT_EQ(right, 11);
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after.alignment, ParaAlignment::Center);
    EXPECT_TRUE(f.item("CenterBtn")->isChecked());  // the refresh ran
}

// alignmentItem[1] gives right alignment. A spacing of 12 is stored as 12 with rule 0. The second
// run sets the spacing back to 0, which is single, while the space after of 6 from the first run
// must survive.
TEST(ParagraphDialog, LineSpacingZeroIsSingleAndTwelveIsAtLeastTwelve) {
    FormattingFixture f;
    f.open();
    f.type("text");
    ParagraphAttributes a = runParagraph(f, [](TParaFormatDlg &d) {
        d.LineSpacing->setValue(12);
        d.SpaceAfter->setValue(6);
        d.FirstIndent->setValue(20);
        d.alignmentItem[1]->setChecked(true);
        d.OkBtn->click();
    });
    EXPECT_EQ(a.lineSpacing, 12);
    EXPECT_EQ(a.lineSpacingRule, 0);
    EXPECT_EQ(a.spaceAfter, 6);
    EXPECT_EQ(a.firstIndent, 20);
    EXPECT_EQ(a.alignment, ParaAlignment::Right);
    a = runParagraph(f, [](TParaFormatDlg &d) {
        d.LineSpacing->setValue(0);
        d.OkBtn->click();
    });
    EXPECT_EQ(a.lineSpacing, 0);
    EXPECT_EQ(a.spaceAfter, 6);
}

// Edits made in the dialog before Cancel must not reach the paragraph, compared field by field
// with the attributes read before.
TEST(ParagraphDialog, CancelChangesNothing) {
    FormattingFixture f;
    f.open();
    f.type("text");
    const ParagraphAttributes before = f.editor()->paragraph();
    const ParagraphAttributes after = runParagraph(f, [](TParaFormatDlg &d) {
        d.FirstIndent->setValue(50);
        d.alignmentItem[2]->setChecked(true);
        d.CancelBtn->click();
    });
    EXPECT_EQ(after, before);
}

// A dialog built without parents has an empty title, a spacing step of 5, a non-negative space
// before, a maximum space after of INT_MAX and a left indent that can go far below zero. Passing 1
// as the third argument disables the spacing group.
TEST(ParagraphDialog, BoundsStepsEmptyTitleAndSpacingGroupByVersion) {
    TParaFormatDlg d(nullptr, nullptr);
    EXPECT_EQ(d.windowTitle(), QString());
    EXPECT_EQ(d.LineSpacing->singleStep(), 5);
    EXPECT_EQ(d.SpaceBefore->minimum(), 0);
    EXPECT_EQ(d.SpaceAfter->maximum(), 2147483647);
    EXPECT_LT(d.LeftIndent->minimum(), -1000000);
    EXPECT_TRUE(d.SpacingBox->isEnabled());
    EXPECT_TRUE(d.OkBtn->isDefault());
    EXPECT_EQ(d.size(), QSize(414, 216));
    TParaFormatDlg old(nullptr, nullptr, 1);
    EXPECT_FALSE(old.SpacingBox->isEnabled());
}

// The language file sets IndentBox and vlevo and gives centralizovat an empty value. Both Label1
// and the left alignment item take the vlevo text, and the empty key yields an empty item text
// rather than the built-in one.
TEST(ParagraphDialog, TextsComeFromTheLanguageFileInForceAtEachCreation) {
    FormattingFixture f("[NASTAVENI]\r\nokno=0\r\njazyk=gb.ini\r\n");
    f.writeLanguage("gb.ini", "[NASTAVENI]\r\nIndentBox=Indents\r\nvlevo=Left\r\ncentralizovat=\r\n");
    f.open();
    QString group, label1, item0, item2, title = "?";
    auto look = [&](TParaFormatDlg &d) {
        group = d.IndentBox->title();
        label1 = d.findChild<QLabel *>("Label1")->text();
        item0 = d.alignmentItem[0]->text();
        item2 = d.alignmentItem[2]->text();
        title = d.windowTitle();
        d.CancelBtn->click();
    };
    runParagraph(f, look);
    EXPECT_EQ(group, "Indents");
    EXPECT_EQ(label1, "Left");
    EXPECT_EQ(item0, "Left");
    EXPECT_EQ(item2, "");  // present and empty
    EXPECT_EQ(title, "");
    // Read again at the next creation; a missing key gives the built-in text.
    f.writeLanguage("gb.ini", "[NASTAVENI]\r\nIndentBox=Margins\r\n");
    runParagraph(f, look);
    EXPECT_EQ(group, "Margins");
    EXPECT_EQ(item2, "centralizovat");
    // The dialog is gone (tool windows of the main window have labels of that name too).
    EXPECT_EQ(f.form->findChild<TParaFormatDlg *>(), nullptr);
}
