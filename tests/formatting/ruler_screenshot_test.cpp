// Looks at the pixels: the markers are drawn where the indents are, and the drag line shows
// over the editor while a marker is held.
#include "formatting_fixture.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

bool dark(QRgb c) { return qGray(c) < 80; }

int darkPixelsInColumn(const QImage &image, int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        n += dark(image.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(RulerScreenshot, MarkersAreDrawnAtTheIndents) {
    FormattingFixture f;
    f.open();
    f.type("text");
    f.setParagraph(60, -30, 30);
    const QImage strip = f.strip()->grab().toImage();
    const int first = f.textLeft() + 80, left = f.textLeft() + 40, right = f.textRight() - 40;
    EXPECT_GE(darkPixelsInColumn(strip, first, 2, 11), 6);   // the first-line arrow, upper half
    EXPECT_LE(darkPixelsInColumn(strip, first, 15, 24), 3);  // nothing below it but ticks
    EXPECT_GE(darkPixelsInColumn(strip, left, 15, 23), 6);   // the left arrow, lower half
    EXPECT_GE(darkPixelsInColumn(strip, right, 13, 24), 2);  // the outlined right arrow
    // Between the markers the upper half is empty.
    EXPECT_EQ(darkPixelsInColumn(strip, (first + right) / 2, 2, 10), 0);
}

TEST(RulerScreenshot, TheDragLineShowsOverTheEditorWhileAMarkerIsHeld) {
    FormattingFixture f;
    f.open();
    f.type("text");
    QWidget *m = f.marker("FirstInd");
    const int target = f.textLeft() + 200;
    QTest::mousePress(m, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(m, QPoint(target - m->x(), 5));
    const QImage during = f.editor()->viewport()->grab().toImage();
    const int x = f.editor()->viewport()->mapFrom(f.form.get(), f.strip()->mapTo(f.form.get(), QPoint(target, 0))).x();
    const int h = during.height() - 1;
    EXPECT_GE(darkPixelsInColumn(during, x, 40, h), (h - 40) / 3);  // dotted: every other pixel
    QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage after = f.editor()->viewport()->grab().toImage();
    EXPECT_EQ(darkPixelsInColumn(after, x, 40, after.height() - 1), 0);
}
