// Leaders fill exactly the gap that a tab leaves before a stop that has one.
#include "platform/richedit/tab_leaders.h"
#include "platform/textformat/text_properties.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace ru4;
using text::TabAlignment;
using text::TabLeader;
using text::TabStop;

namespace {

// Builds a one-paragraph document with the given tab stops and indents, laid out at a width of 800
// so positions can be measured right after construction.
struct Doc {
    QTextDocument document;
    explicit Doc(const QString &line, const QList<TabStop> &stops, double leftIndentUnits = 0,
                 double firstLineUnits = 0) {
        // The margin of 4 shifts the block layout's position, so measurements subtract or add it
        // through the layout position rather than assuming zero.
        document.setDocumentMargin(4);
        QTextCursor c(&document);
        QTextBlockFormat f;
        f.setLeftMargin(leftIndentUnits);
        f.setTextIndent(firstLineUnits);
        text::setTabStops(f, stops);
        c.setBlockFormat(f);
        c.insertText(line);
        document.setTextWidth(800);
        (void)document.documentLayout()->documentSize();
    }
    QTextBlock block() const { return document.firstBlock(); }
    // Document x of the cursor before `pos` in the first paragraph.
    qreal xAt(int pos) const {
        const QTextLayout *l = block().layout();
        // cursorToX is relative to the layout, so adding the layout's x turns it into a document x
        // that leader gaps can be compared against.
        return l->position().x() + l->lineForTextPosition(pos).cursorToX(pos);
    }
};

}  // namespace

// Stops count from the text area's left edge, as in RTF, whatever the paragraph's indents; a
// hanging first line also stops at the left indent.
TEST(TabLayout, StopsCountFromTheTextAreaNotTheIndent) {
    // Indents are in layout units and stops in points, so expected ends use pointsToUnits where a
    // stop is reached and a plain unit value where the left indent is.
    const struct Case {
        const char *what;
        double left, first;  // units
        QList<double> stops;  // points
        double expectedEnd;  // units from the text area's left edge
    } cases[] = {
        {"no indent", 0, 0, {90}, text::pointsToUnits(90)},
        {"left indent", 60, 0, {90}, text::pointsToUnits(90)},
        {"first-line indent", 0, 30, {90}, text::pointsToUnits(90)},
        {"hanging line stops at the left indent first", 60, -30, {90}, 60},
        {"hanging line with no stops of its own", 60, -30, {}, 60},
        {"hanging line with a stop before the left indent", 60, -30, {30, 90}, text::pointsToUnits(30)},
        {"stop left of the line start is skipped", 60, 0, {20, 90}, text::pointsToUnits(90)},
    };
    // Every stop here is a left stop with no leader, so only the tab's end position is tested, not
    // leader drawing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<TabStop> stops;
        for (double p : c.stops)
            stops.append({p, TabAlignment::Left, TabLeader::None});
        Doc d(QStringLiteral("a\tb"), stops, c.left, c.first);
        // Position 2 is just after the tab in "a\tb"; subtracting the layout x measures from the
        // text area's edge, within half a unit.
        EXPECT_NEAR(d.xAt(2) - d.block().layout()->position().x(), c.expectedEnd, 0.5);
    }
}

TEST(TabLeaders, RunsCoverTheGapUpToTheStopThatWasReached) {
    const struct Case {
        const char *what;
        QList<TabStop> stops;
        double indent;
        QList<TabLeader> expected;  // one per tab that gets a leader, in order
        double left = 0, first = 0;  // overrides `indent` when set
    } cases[] = {
        {"dots to a left stop", {{100, TabAlignment::Left, TabLeader::Dots}}, 0, {TabLeader::Dots}},
        {"indented paragraph", {{150, TabAlignment::Left, TabLeader::Hyphens}}, 40, {TabLeader::Hyphens}},
        {"right stop", {{200, TabAlignment::Right, TabLeader::Equals}}, 0, {TabLeader::Equals}},
        {"only the second stop has one",
         {{60, TabAlignment::Left, TabLeader::None}, {160, TabAlignment::Left, TabLeader::ThickLine}},
         0,
         {TabLeader::ThickLine}},
        {"no leaders", {{100, TabAlignment::Left, TabLeader::None}}, 0, {}},
        {"bar stops draw nothing", {{100, TabAlignment::Bar, TabLeader::Dots}}, 0, {}},
        {"the hanging stop has no leader, the next stop has", {{150, TabAlignment::Left, TabLeader::Dots}}, 0, {TabLeader::Dots}, 40, -30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A nonzero `left` replaces `indent`, so only the hanging case uses both a left indent of
        // 40 and a first-line indent of -30.
        Doc d(QStringLiteral("ab\tcd\tef"), c.stops, c.left ? c.left : c.indent, c.first);
        const QList<LeaderRun> runs = tabLeaderRuns(d.block());
        // "ab\tcd\tef" has tabs at positions 2 and 5, so at most two runs can come back, one for
        // each tab whose stop has a leader.
        ASSERT_EQ(runs.size(), c.expected.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const LeaderRun &r = runs[i];
            EXPECT_EQ(r.leader, c.expected[i]);
            // The gap must run from the cursor before the tab to the cursor after it, i.e. exactly
            // the tab's own width.
            EXPECT_NEAR(r.gap.left(), d.xAt(r.position), 0.01);
            EXPECT_NEAR(r.gap.right(), d.xAt(r.position + 1), 0.01);
            EXPECT_GT(r.gap.width(), 1);
            // The baseline must lie within the gap's height, strictly below its top and no lower
            // than its bottom.
            EXPECT_GT(r.baseline, r.gap.top());
            EXPECT_LE(r.baseline, r.gap.bottom());
        }
    }
    // A left stop's gap ends at the stop itself (measured from the text's left edge).
    Doc left(QStringLiteral("ab\tcd"), {{100, TabAlignment::Left, TabLeader::Dots}}, 40);
    const QList<LeaderRun> runs = tabLeaderRuns(left.block());
    ASSERT_EQ(runs.size(), 1);
    // With a left indent of 40, the gap still ends at the stop counted from the text area's edge,
    // within one unit.
    EXPECT_NEAR(runs[0].gap.right(), left.block().layout()->position().x() + text::pointsToUnits(100), 1.0);
}

TEST(TabLeaders, TextAlreadyPastEveryStopGetsNoLeader) {
    // The text before the tab already extends beyond the only stop at 10 points, so no stop is
    // reached and no run is produced.
    Doc d(QStringLiteral("a long run of text before the tab\tx"), {{10, TabAlignment::Left, TabLeader::Dots}});
    EXPECT_TRUE(tabLeaderRuns(d.block()).isEmpty());
}

TEST(TabLeaders, PaintingDrawsInsideTheGapOnly) {
    Doc d(QStringLiteral("ab\tcd"), {{120, TabAlignment::Left, TabLeader::ThickLine}});
    // value(0) yields a default run when none exists; the ASSERT below then fails instead of
    // indexing an empty list.
    const LeaderRun run = tabLeaderRuns(d.block()).value(0);
    ASSERT_EQ(run.leader, TabLeader::ThickLine);
    // 900 pixels cover the 800-unit text width plus the margin, so anything drawn outside the gap
    // would still land in the image.
    QImage image(900, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so it finishes before the pixels are read.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        paintTabLeaders(painter, d.document, QRectF(0, 0, 900, 100));
    }
    // Pixel centres are tested against the gap grown by one on each side, allowing antialiased
    // edges, yet counted outside if anywhere else.
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++(run.gap.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)) ? inside : outside);
    // At least half the gap's width in pixels must be drawn, so an empty or token paint fails.
    EXPECT_GT(inside, int(run.gap.width() / 2));
    EXPECT_EQ(outside, 0);
}

TEST(TabLeaders, PaintingFindsTheVisibleParagraphsOfALongDocument) {
    QTextDocument document;
    QTextCursor c(&document);
    QTextBlockFormat f;
    text::setTabStops(f, {{120, TabAlignment::Left, TabLeader::Underline}});
    c.setBlockFormat(f);
    for (int i = 0; i < 3000; ++i) {
        // The document starts with one block, so a new block is inserted only from the second line
        // on.
        if (i)
            c.insertBlock(f);
        c.insertText(QStringLiteral("%1\tx").arg(i));
    }
    document.setTextWidth(600);
    // The first, an early, a middle and the last paragraph check that painting finds blocks
    // throughout the 3000.
    for (int number : {0, 1, 2, 1234, 2999}) {
        SCOPED_TRACE(number);
        const QRectF rect = document.documentLayout()->blockBoundingRect(document.findBlockByNumber(number));
        QImage image(600, int(rect.height()) + 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            // The translation maps the block's top to row 0 while the exposed rectangle stays in
            // document coordinates, as a scrolled view would pass them.
            painter.translate(0, -rect.top());
            paintTabLeaders(painter, document, QRectF(0, rect.top(), 600, rect.height()));
        }
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != qRgb(255, 255, 255);
        // More than 20 non-white pixels show the underline leader was drawn for that paragraph.
        EXPECT_GT(drawn, 20);
    }
}
