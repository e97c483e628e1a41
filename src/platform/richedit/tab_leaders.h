#pragma once
// Tab leaders: the dots, hyphens, lines or equals signs that fill the gap a tab character leaves
// before a tab stop with a leader. Qt lays tab stops out but draws no leaders, so the editor
// paints them over its text.

#include "platform/textformat/text_properties.h"

#include <QList>
#include <QRectF>

class QPainter;
class QTextBlock;
class QTextDocument;

namespace ru4 {

struct LeaderRun {
    QRectF gap;  // the tab's gap in document coordinates, one line high
    qreal baseline = 0;  // document y of the line's baseline
    text::TabLeader leader = text::TabLeader::None;
    int position = 0;  // document position of the tab character
};

// The leaders of one laid-out paragraph, in document coordinates.
QList<LeaderRun> tabLeaderRuns(const QTextBlock &block);

// Paints the leaders of the paragraphs that meet `visible` (document coordinates); the
// painter is translated so that document coordinates map to the widget.
void paintTabLeaders(QPainter &painter, const QTextDocument &document, const QRectF &visible);

}  // namespace ru4
