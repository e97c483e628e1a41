#pragma once
// Paragraph attributes in the editor's own terms: whole points, the first-line indent absolute
// and the left indent relative to the first line, alignment left 0, right 1, centre 2,
// justified 3. These are what the ruler, the paragraph dialog and the tab stop dialog read and
// write; the conversion to Qt's margins lives here and nowhere else.

#include "platform/textformat/text_properties.h"

#include <QList>

class QTextBlockFormat;
class QTextCursor;

namespace ru4 {

enum class ParaAlignment { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct ParagraphAttributes {
    ParaAlignment alignment = ParaAlignment::Left;
    int firstIndent = 0;  // points from the left edge to the first line
    int leftIndent = 0;   // points from the first line's start to the other lines' start
    int rightIndent = 0;  // points
    text::Numbering numbering = text::Numbering::None;
    int spaceBefore = 0;  // points
    int spaceAfter = 0;   // points
    int lineSpacing = 0;  // points; 0 = single
    int lineSpacingRule = 0;
    QList<text::TabStop> tabs;
    friend bool operator==(const ParagraphAttributes &, const ParagraphAttributes &) = default;
};

// The attributes of the paragraph that holds the cursor's position.
ParagraphAttributes paragraphAttributes(const QTextCursor &cursor);

// Writes the attributes to every paragraph of the cursor's selection.
void setParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &attributes);
// Writes only the attributes that differ from `previous` (the paragraph's attributes as read
// before the change); the paragraph keeps everything else exactly as it was.
void setParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &attributes,
                            const ParagraphAttributes &previous);

}  // namespace ru4
