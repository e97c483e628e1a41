// With word wrap on, nothing in a document needs a horizontal scroll bar: a wide picture is
// drawn to the text area's width (and keeps its size in the document), a long run of text
// breaks where it must.
#include "formatting_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

// A picture 2000 x 100 pixels as PNG data in RTF, shown at its own size (1500 x 75 points).
QByteArray widePictureRtf() {
    QImage image(2000, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 before {\\pict\\pngblip\\picw2000\\pich100"
           "\\picwgoal30000\\pichgoal1500 " +
           png.toHex() + "} after\\par}";
}

int horizontalRange(FormattingFixture &f) {
    QCoreApplication::processEvents();
    return f.editor()->horizontalScrollBar()->maximum();
}

}  // namespace

TEST(WordWrap, AWidePictureIsDrawnToTheTextWidthAndKeepsItsSize) {
    FormattingFixture f;
    f.open();
    f.editor()->loadFromStream(widePictureRtf());
    EXPECT_EQ(horizontalRange(f), 0);
    const QSizeF laidOut = f.editor()->document()->documentLayout()->documentSize();
    EXPECT_LE(laidOut.width(), f.editor()->viewport()->width());
    // Scaled with its proportions: 20 times as wide as high.
    EXPECT_GT(laidOut.height(), f.editor()->viewport()->width() / 20 - 2);
    const QByteArray rtf = f.editor()->saveToStream();
    EXPECT_TRUE(rtf.contains("\\picwgoal30000")) << rtf.left(400).constData();

    // Without word wrap the picture has its own width again.
    f.editor()->setWordWrap(false);
    EXPECT_GT(horizontalRange(f), 0);
}

TEST(WordWrap, ARunLongerThanALineBreaksInsteadOfScrolling) {
    FormattingFixture f;
    f.open();
    f.type(QString(600, u'x'));
    EXPECT_EQ(horizontalRange(f), 0);
    const QSizeF laidOut = f.editor()->document()->documentLayout()->documentSize();
    EXPECT_LE(laidOut.width(), f.editor()->viewport()->width());
    EXPECT_GT(laidOut.height(), 3 * f.editor()->fontMetrics().height());  // several lines
}
