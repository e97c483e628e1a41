/*
 * Finds the gap each tab character leaves before a tab stop with a leader, and paints a fill of
 * dots, hyphens, equals signs or a rule across it. tabLeaderRuns works on one laid-out paragraph,
 * matching Qt's laid-out tab positions back to the stops stored in the block format to learn which
 * leader applies. paintTabLeaders walks the paragraphs that meet the visible rectangle, asks each
 * for its runs and draws them in the tab character's own font and colour. A paragraph without a
 * layout yields no runs, so nothing is painted for it.
 */
#include "platform/richedit/tab_leaders.h"

#include "platform/richedit/visible_blocks.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ru4 {

namespace {

// Bar stops are never given leaders here; a paragraph with no other leader skips the layout work
// entirely.
bool hasLeader(const QList<text::TabStop> &stops) {
    for (const text::TabStop &s : stops)
        if (s.leader != text::TabLeader::None && s.alignment != text::TabAlignment::Bar)
            return true;
    return false;
}

// Only glyph leaders get a character; the rest return a null QChar, which paintTabLeaders draws as
// a filled rule instead.
QChar leaderChar(text::TabLeader leader) {
    switch (leader) {
    case text::TabLeader::Dots: return u'.';
    case text::TabLeader::Hyphens: return u'-';
    case text::TabLeader::Equals: return u'=';
    default: return {};
    }
}

}  // namespace

QList<LeaderRun> tabLeaderRuns(const QTextBlock &block) {
    QList<LeaderRun> runs;
    const QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(text::TabStopsProperty))
        return runs;
    const QList<text::TabStop> stops = text::tabStops(format);
    if (!hasLeader(stops))
        return runs;
    const QTextLayout *layout = block.layout();
    // A paragraph not laid out yet, or with no lines, has no gaps to measure.
    if (!layout || layout->lineCount() == 0)
        return runs;
    // Line and cursor positions count from the layout's origin. Qt's tab positions (the mirror
    // of the stops, see setTabStops) count from where each line starts.
    const QPointF origin = layout->position();
    const qreal tabOrigin = text::tabOrigin(format);
    const QList<QTextOption::Tab> laidOut = format.tabPositions();
    const QString text = block.text();
    for (qsizetype i = text.indexOf(u'\t'); i >= 0; i = text.indexOf(u'\t', i + 1)) {
        const QTextLine line = layout->lineForTextPosition(int(i));
        if (!line.isValid())
            continue;
        const qreal from = line.cursorToX(int(i));
        const qreal to = line.cursorToX(int(i) + 1);
        // A gap under one unit wide has no room for a leader.
        if (to - from < 1)
            continue;
        // The position this tab reached: Qt moves to the first one beyond the text before it.
        const auto next = std::find_if(laidOut.cbegin(), laidOut.cend(),
                                       [&](const QTextOption::Tab &t) { return line.x() + t.position > from + 0.5; });
        if (next == laidOut.cend())
            continue;
        // The stored stop it mirrors; the hanging indent's own stop mirrors none.
        const auto reached = std::find_if(stops.cbegin(), stops.cend(), [&](const text::TabStop &s) {
            // The stored position is converted to units and shifted by the tab origin to compare
            // with Qt's mirror; 0.01 absorbs rounding.
            return s.alignment != text::TabAlignment::Bar &&
                   std::abs(text::pointsToUnits(s.position) - tabOrigin - next->position) < 0.01;
        });
        if (reached == stops.cend() || reached->leader == text::TabLeader::None)
            continue;
        LeaderRun run;
        run.gap = QRectF(origin.x() + from, origin.y() + line.y(), to - from, line.height());
        run.baseline = origin.y() + line.y() + line.ascent();
        run.leader = reached->leader;
        run.position = block.position() + int(i);
        runs.append(run);
    }
    return runs;
}

void paintTabLeaders(QPainter &painter, const QTextDocument &document, const QRectF &visible) {
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = firstBlockReaching(document, visible.top()); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > visible.bottom())
            break;
        if (rect.bottom() < visible.top() || !block.isVisible())
            continue;
        for (const LeaderRun &run : tabLeaderRuns(block)) {
            // The leader takes the font and colour of its tab character.
            QTextCursor at(block);
            at.setPosition(run.position + 1);
            const QTextCharFormat chars = at.charFormat();
            const QFont font = chars.font();
            // No foreground brush means the default text colour, which the painter's pen already
            // holds.
            const QColor colour = chars.foreground().style() == Qt::NoBrush ? painter.pen().color()
                                                                             : chars.foreground().color();
            // Saving and restoring keeps the pen and font the editor's other painting relies on.
            painter.save();
            painter.setPen(colour);
            painter.setFont(font);
            // Measured against the painter's device so widths match what is drawn.
            const QFontMetricsF metrics(font, painter.device());
            // A little air on both sides, so the leader never touches the text.
            const qreal left = run.gap.left() + metrics.horizontalAdvance(u' ') / 2;
            const qreal right = run.gap.right() - metrics.horizontalAdvance(u' ') / 2;
            if (right > left) {
                if (const QChar c = leaderChar(run.leader); !c.isNull()) {
                    const qreal step = metrics.horizontalAdvance(c);
                    if (step > 0)
                        for (qreal x = std::ceil(left / step) * step; x + step <= right + 0.01; x += step)
                            painter.drawText(QPointF(x, run.baseline), QString(c));
                } else {
                    // The rule lies at the underline position, twice the font's line width when
                    // thick, and never less than one unit high.
                    const qreal width = run.leader == text::TabLeader::ThickLine ? 2 * metrics.lineWidth()
                                                                                  : metrics.lineWidth();
                    const qreal y = run.baseline + metrics.underlinePos();
                    painter.fillRect(QRectF(left, y, right - left, std::max<qreal>(1, width)), colour);
                }
            }
            painter.restore();
        }
    }
}

}  // namespace ru4
