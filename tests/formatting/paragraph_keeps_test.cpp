// Changing one paragraph attribute keeps every other one exactly as the document had it, be
// it from a ruler marker, an alignment button or the paragraph dialog.
#include "formatting_fixture.h"

#include "formatting/format_dialogs.h"
#include "formatting/para_format_dialog.h"
#include "platform/textformat/text_properties.h"

#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

// A justified paragraph with a line spacing of 1.15 lines and a right indent of 0.3 points,
// both finer than whole points.
const QByteArray kSpaced = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qj\\ri6\\sl276\\slmult1\\f0\\fs20 "
                           "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                           "incididunt ut labore et dolore magna aliqua.\\par}";

// Loads the single justified paragraph and puts the caret at 5, inside it, so that paragraph() and
// the ruler refer to it.
void loadSpaced(FormattingFixture &f) {
    f.editor()->loadFromStream(kSpaced);
    f.editor()->setSelStart(5);
}

// The document has a single paragraph, so the first block is the one under the caret.
QTextBlockFormat block(FormattingFixture &f) { return f.editor()->document()->firstBlock().blockFormat(); }

// One parameter of the suite. The name becomes the test's suffix and decides whether the right
// margin is exempt. run makes the change and check verifies what that change itself set.
struct Change {
    const char *name;
    std::function<void(FormattingFixture &)> run;
    std::function<void(FormattingFixture &)> check;  // what the change itself did
};

class ParagraphKeeps : public ::testing::TestWithParam<Change> {};

}  // namespace

// The RTF gives \sl276\slmult1, a multiple of 240 twips per line, so 276 means 1.15 lines (276 /
// 240). Each change must keep that value, its rule 1 and the proportional height, and must keep
// the 0.3-point right indent (6 twips) exactly.
TEST_P(ParagraphKeeps, MultipleLineSpacingAndFineIndentsStay) {
    FormattingFixture f;
    f.open();
    loadSpaced(f);
    ASSERT_EQ(block(f).intProperty(text::LineSpacingValueProperty), 276);
    const double rightBefore = block(f).rightMargin();

    GetParam().run(f);
    GetParam().check(f);

    const QTextBlockFormat now = block(f);
    EXPECT_EQ(now.intProperty(text::LineSpacingValueProperty), 276);
    EXPECT_EQ(now.intProperty(text::LineSpacingRuleProperty), 1);
    EXPECT_EQ(now.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    // The right-marker change is exempt because setting the right indent is exactly what it does.
    if (std::string(GetParam().name) != "RightMarker")
        EXPECT_DOUBLE_EQ(now.rightMargin(), rightBefore);
    const QByteArray rtf = f.editor()->saveToStream();
    // The save must still write the original spacing, not a value rounded to whole points.
    EXPECT_TRUE(rtf.contains("\\sl276\\slmult1")) << rtf.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ParagraphKeeps,
    ::testing::Values(
        Change{"RightMarker", [](FormattingFixture &f) { f.drag("RightInd", f.textRight() - 40); },
               [](FormattingFixture &f) {
                   // The marker is dropped 40 pixels inside the right edge. At 3 points per 4
                   // pixels that is 30 points, and the justification stays.
                   EXPECT_EQ(f.editor()->paragraph().rightIndent, 30);
                   EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Justify);
               }},
        Change{"FirstLineMarker", [](FormattingFixture &f) { f.drag("FirstInd", f.textLeft() + 28); },
               [](FormattingFixture &f) { EXPECT_EQ(f.editor()->paragraph().firstIndent, 21); }},
        Change{"AlignmentButton", [](FormattingFixture &f) { click(f.item("CenterBtn")); },
               [](FormattingFixture &f) { EXPECT_EQ(f.editor()->paragraph().alignment, ParaAlignment::Center); }},
        Change{"DialogSpaceAfter",
               [](FormattingFixture &f) {
                   // Only the space after is changed in the dialog. Every other field goes back as
                   // the dialog read it.
                   ScopedDialogRunner runner([](QDialog &d) {
                       auto &dialog = dynamic_cast<TParaFormatDlg &>(d);
                       dialog.SpaceAfter->setValue(6);
                       dialog.OkBtn->click();
                       return dialog.result();
                   });
                   click(f.item("Paragraph1"));
               },
               [](FormattingFixture &f) { EXPECT_EQ(f.editor()->paragraph().spaceAfter, 6); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Once the user edits the line spacing, it is stored as an "at least" value. 18 points is 360
// twips with rule 0, shown as a minimum line height.
TEST(ParagraphKeeps, DialogLineSpacingChangedByTheUserBecomesAtLeast) {
    FormattingFixture f;
    f.open();
    loadSpaced(f);
    ScopedDialogRunner runner([](QDialog &d) {
        auto &dialog = dynamic_cast<TParaFormatDlg &>(d);
        dialog.LineSpacing->setValue(18);
        dialog.OkBtn->click();
        return dialog.result();
    });
    click(f.item("Paragraph1"));
    EXPECT_EQ(block(f).intProperty(text::LineSpacingValueProperty), 360);
    EXPECT_EQ(block(f).intProperty(text::LineSpacingRuleProperty), 0);
    EXPECT_EQ(block(f).lineHeightType(), QTextBlockFormat::MinimumHeight);
}
