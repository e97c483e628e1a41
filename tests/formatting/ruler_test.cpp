/*
 * Checks the ruler of the main window: where the indent markers are drawn for given indents, what
 * indents a drag or a press and release gives, how far markers may go, and the dotted line shown
 * over the editor during a drag. Each test goes through the fixture's drag, centre, textLeft and
 * textRight helpers, which measure in ruler coordinates from the edges of the text area. The
 * expected numbers follow a scale of 4 pixels to 3 points, with truncation in both directions.
 */
#include "formatting_fixture.h"

#include "formatting/ruler.h"

#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

// One placement case. Indents are set to first = points, left = 2 * points and right = points.
struct IndentCase {
    int points;
    int pixels;  // marker centre from the formatting rectangle's left edge
};

// Lets gtest print a case as, for example, 10pt_13px in failure output.
void PrintTo(const IndentCase &c, std::ostream *os) { *os << c.points << "pt_" << c.pixels << "px"; }

class RulerPlacement : public ::testing::TestWithParam<IndentCase> {};

}  // namespace

// Markers are expected at points * 4 / 3 pixels, truncated. A 10-point first indent sits at 13
// pixels (13.33), and a 1-point indent at 1 pixel. The left marker sits at first plus left, 3 *
// points, and the right marker as far in from the right edge as the first-line marker is from the
// left.
TEST_P(RulerPlacement, MarkersSitWhereTheIndentsAre) {
    const IndentCase c = GetParam();
    FormattingFixture f;
    f.open();
    f.type("text");
    f.setParagraph(c.points, 2 * c.points, c.points);
    EXPECT_EQ(f.centre("FirstInd") - f.textLeft(), c.pixels);
    EXPECT_EQ(f.centre("LeftInd") - f.textLeft(), (3 * c.points * 4) / 3);
    EXPECT_EQ(f.textRight() - (f.marker("RightInd")->x() + f.marker("RightInd")->width() / 2), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Indents, RulerPlacement,
                         ::testing::Values(IndentCase{10, 13}, IndentCase{3, 4}, IndentCase{9, 12}, IndentCase{1, 1},
                                           IndentCase{0, 0}, IndentCase{36, 48}));

namespace {

// One drop case, converted by pixels * 3 / 4 with truncation and clamped at 0.
struct DropCase {
    int pixels;  // where the first-line marker's centre is dropped, from the rectangle's left
    int points;  // the first-line indent it gives
};

void PrintTo(const DropCase &c, std::ostream *os) { *os << c.pixels << "px_" << c.points << "pt"; }

class RulerDrop : public ::testing::TestWithParam<DropCase> {};

}  // namespace

// For example, 14 pixels gives 10.5 points, which becomes 10, and 13 pixels gives 9.75, which
// becomes 9. A drop at -3 pixels, left of the text area, gives 0.
TEST_P(RulerDrop, DroppingTheFirstLineMarkerSetsTheIndentTruncated) {
    const DropCase c = GetParam();
    FormattingFixture f;
    f.open();
    f.type("text");
    f.setParagraph(20, 0);
    f.drag("FirstInd", f.textLeft() + c.pixels);
    EXPECT_EQ(f.editor()->paragraph().firstIndent, c.points);
    // The marker is placed again from the new indent.
    EXPECT_EQ(f.centre("FirstInd") - f.textLeft(), (c.points * 4) / 3);
}

INSTANTIATE_TEST_SUITE_P(Drops, RulerDrop,
                         ::testing::Values(DropCase{14, 10}, DropCase{13, 9}, DropCase{4, 3}, DropCase{40, 30},
                                           DropCase{-3, 0}));

// Pressing and releasing without moving still runs the conversion both ways. 10 points is placed
// at 13 pixels, and 13 pixels reads back as 9 points. 12 and 9 points survive the round trip (16
// and 12 pixels).
TEST(Ruler, PressAndReleaseOnTheFirstLineMarkerTruncatesTenPointsToNine) {
    FormattingFixture f;
    f.open();
    f.type("text");
    for (const auto &[before, after] : {std::pair{10, 9}, std::pair{12, 12}, std::pair{9, 9}}) {
        f.setParagraph(before, 0);
        QWidget *m = f.marker("FirstInd");
        QTest::mousePress(m, Qt::LeftButton, {}, QPoint(m->width() / 2, 5));
        QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(m->width() / 2, 5));
        EXPECT_EQ(f.editor()->paragraph().firstIndent, after) << before;
    }
}

// Other lines start at first plus left, 10 + 20 = 30 points. Dropping the first-line marker at 40
// pixels sets the first indent to 30 and lowers the left indent to 0, so the wrapped lines stay at
// 30.
TEST(Ruler, DraggingTheFirstLineMarkerLeavesTheWrappedLinesWhereTheyWere) {
    FormattingFixture f;
    f.open();
    f.type("text");
    f.setParagraph(10, 20);  // other lines at 30 points
    f.drag("FirstInd", f.textLeft() + 40);
    const ParagraphAttributes a = f.editor()->paragraph();
    EXPECT_EQ(a.firstIndent, 30);
    EXPECT_EQ(a.firstIndent + a.leftIndent, 30);
    EXPECT_EQ(a.leftIndent, 0);
}

// With first 30 and left 0, the left marker at 8 pixels is 6 points, so the left indent becomes 6
// - 30 = -24 and the first indent stays 30. A drop at x = 1, outside the text area, stops the
// marker at the left edge, giving -30.
TEST(Ruler, LeftMarkerGivesANegativeLeftIndentAndStopsAtTheEdge) {
    FormattingFixture f;
    f.open();
    f.type("text");
    f.setParagraph(30, 0);
    f.drag("LeftInd", f.textLeft() + 8);
    EXPECT_EQ(f.editor()->paragraph().firstIndent, 30);
    EXPECT_EQ(f.editor()->paragraph().leftIndent, 6 - 30);
    f.drag("LeftInd", 1);  // left of the formatting rectangle
    EXPECT_EQ(f.editor()->paragraph().leftIndent, -30);
    EXPECT_EQ(f.centre("LeftInd"), f.textLeft());
}

// 40 pixels in from the right edge gives 30 points. A drop beyond the right edge of the text area
// stops at 0 rather than going negative.
TEST(Ruler, RightMarkerSetsTheRightIndentAndStopsAtZero) {
    FormattingFixture f;
    f.open();
    f.type("text");
    f.drag("RightInd", f.textRight() - 40);
    EXPECT_EQ(f.editor()->paragraph().rightIndent, 30);
    f.drag("RightInd", f.strip()->width() - 2);
    EXPECT_EQ(f.editor()->paragraph().rightIndent, 0);
}

// While held, a marker's x is kept between 0 and the strip width minus 10, however far the mouse
// goes past either end.
TEST(Ruler, AMarkerCannotBeDraggedPastEitherEndOfTheRuler) {
    FormattingFixture f;
    f.open();
    f.type("text");
    QWidget *m = f.marker("LeftInd");
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(m, QPoint(f.strip()->width() + 200 - m->x(), 5));
    EXPECT_EQ(m->x(), f.strip()->width() - 10);
    QTest::mouseMove(m, QPoint(-300 - m->x(), 5));
    EXPECT_EQ(m->x(), 0);
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(5, 5));
}

// During the drag the viewport holds a child named RulerDragLine covering its whole rect. After
// release that child is no longer found.
TEST(Ruler, ADraggedMarkerShowsADottedLineOverTheEditorUntilReleased) {
    FormattingFixture f;
    f.open();
    f.type("text");
    QWidget *m = f.marker("RightInd");
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(4, 5));
    QTest::mouseMove(m, QPoint(-30, 5));
    auto *line = f.editor()->viewport()->findChild<QWidget *>("RulerDragLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), f.editor()->viewport()->rect());
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_EQ(f.editor()->viewport()->findChild<QWidget *>("RulerDragLine"), nullptr);
}

// Only start is called, so no document is open. The marker must not move, and no prompt may
// appear.
TEST(Ruler, WithoutADocumentTheMarkersDoNothing) {
    FormattingFixture f;
    f.start();
    f.form->show();
    (void)QTest::qWaitForWindowExposed(f.form.get());
    QWidget *m = f.marker("FirstInd");
    const QPoint before = m->pos();
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(m, QPoint(80, 5));
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(80, 5));
    EXPECT_EQ(m->pos(), before);
    EXPECT_TRUE(f.prompts.shown().isEmpty());
}

// A document given on the command line is opened at start. The ruler is set up after it, with its
// strip inside the widget named Ruler. The caption is a tab and a bar repeated 100 times, one bar
// at each tab stop.
TEST(Ruler, SetUpAfterTheCommandLineDocumentWithABarAtEachTabPosition) {
    FormattingFixture f;
    const QString path = f.dir.write("doc.txt", "hello");
    f.start({path});
    auto *strip = f.strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->parentWidget()->objectName(), "Ruler");
    const QString caption = QString("\t|").repeated(100);
    EXPECT_EQ(static_cast<RulerStrip *>(strip)->caption(), caption);
}
