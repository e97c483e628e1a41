/*
 * Converts between Qt's block format and the editor's paragraph attributes. Reading takes the
 * paragraph at the cursor and rounds each length to whole points. It also recombines Qt's left
 * margin and text indent into the editor's absolute first indent and relative left indent. Writing
 * reverses this inside one edit block: it rewrites the selection's block format, then adds or
 * removes list membership. The partial write compares against a set read earlier, so untouched
 * attributes keep their finer stored values.
 */
#include "platform/richedit/paragraph_attributes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <cmath>

namespace ru4 {
namespace {

// Rounds to the nearest point, halves away from zero, so 10.5 points becomes 11.
int toPoints(double units) { return static_cast<int>(std::lround(text::unitsToPoints(units))); }

// No list reads as None. Any list style outside the numbered ones (disc, circle, square or other)
// reads as Bullet.
text::Numbering numberingOf(const QTextList *list) {
    if (!list)
        return text::Numbering::None;
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal: return text::Numbering::Arabic;
    case QTextListFormat::ListLowerAlpha: return text::Numbering::LowerLetter;
    case QTextListFormat::ListUpperAlpha: return text::Numbering::UpperLetter;
    case QTextListFormat::ListLowerRoman: return text::Numbering::LowerRoman;
    case QTextListFormat::ListUpperRoman: return text::Numbering::UpperRoman;
    default: return text::Numbering::Bullet;
    }
}

// Not the exact inverse of numberingOf: Bullet and any other value map to a disc, so a newly
// created bullet list always uses the disc style.
QTextListFormat::Style styleOf(text::Numbering n) {
    switch (n) {
    case text::Numbering::Arabic: return QTextListFormat::ListDecimal;
    case text::Numbering::LowerLetter: return QTextListFormat::ListLowerAlpha;
    case text::Numbering::UpperLetter: return QTextListFormat::ListUpperAlpha;
    case text::Numbering::LowerRoman: return QTextListFormat::ListLowerRoman;
    case text::Numbering::UpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

}  // namespace

static void writeParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &a, const ParagraphAttributes *previous);

ParagraphAttributes paragraphAttributes(const QTextCursor &cursor) {
    const QTextBlockFormat f = cursor.blockFormat();
    ParagraphAttributes a;
    // Only the horizontal bits count, with AlignAbsolute dropped, so AlignRight|AlignAbsolute
    // still reads as Right. Anything unmatched reads as Left.
    switch (f.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
    case Qt::AlignRight: a.alignment = ParaAlignment::Right; break;
    case Qt::AlignHCenter: a.alignment = ParaAlignment::Center; break;
    case Qt::AlignJustify: a.alignment = ParaAlignment::Justify; break;
    default: a.alignment = ParaAlignment::Left; break;
    }
    // Qt: left margin for every line, text indent added to the first line.
    // Editor: first line absolute, the others relative to the first.
    a.numbering = numberingOf(cursor.currentList());
    const double left = f.leftMargin();
    const double indent = text::firstLineIndent(f, a.numbering != text::Numbering::None);
    // Example: a left margin of 36 points and a text indent of -18 give firstIndent 18 and
    // leftIndent 36 - 18 = 18. Each value is rounded separately before the subtraction.
    a.firstIndent = toPoints(left + indent);
    a.leftIndent = toPoints(left) - a.firstIndent;
    a.rightIndent = toPoints(f.rightMargin());
    a.spaceBefore = toPoints(f.topMargin());
    a.spaceAfter = toPoints(f.bottomMargin());
    // Line spacing lives in two custom properties, the rule and a value in twips, which is read
    // back in points.
    a.lineSpacingRule = f.intProperty(text::LineSpacingRuleProperty);
    a.lineSpacing = f.intProperty(text::LineSpacingValueProperty) / text::kTwipsPerPoint;
    a.tabs = text::tabStops(f);
    return a;
}

void setParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &a) {
    writeParagraphAttributes(cursor, a, nullptr);
}

void setParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &a, const ParagraphAttributes &previous) {
    writeParagraphAttributes(cursor, a, &previous);
}

// Writes the attributes that differ from `previous` (all of them without one). What is not
// rewritten stays exactly as the paragraph had it: whole points are coarser than what a
// document may carry (a line spacing of 13.8 points, a spacing in multiples of a line).
static void writeParagraphAttributes(QTextCursor cursor, const ParagraphAttributes &a, const ParagraphAttributes *previous) {
    cursor.beginEditBlock();
    QTextBlockFormat f = cursor.blockFormat();
    // Without previous, `was` refers to `a` itself, so every comparison below is equal and `all`
    // alone decides.
    const ParagraphAttributes &was = previous ? *previous : a;
    const bool all = previous == nullptr;
    if (all || a.alignment != was.alignment) {
        switch (a.alignment) {
        case ParaAlignment::Left: f.setAlignment(Qt::AlignLeft); break;
        case ParaAlignment::Right: f.setAlignment(Qt::AlignRight); break;
        case ParaAlignment::Center: f.setAlignment(Qt::AlignHCenter); break;
        case ParaAlignment::Justify: f.setAlignment(Qt::AlignJustify); break;
        }
    }
    // The first-line and left indents make Qt's left margin and text indent together; the tab
    // stops are placed from them.
    const bool indents =
        all || a.firstIndent != was.firstIndent || a.leftIndent != was.leftIndent || a.numbering != was.numbering;
    if (indents) {
        // Reverses the reading: the other lines start at firstIndent + leftIndent, which becomes
        // the left margin, and the text indent is the first line's offset from it. Example: 18 and
        // 18 give a margin of 36 and an indent of -18.
        const int otherLines = a.firstIndent + a.leftIndent;
        f.setLeftMargin(text::pointsToUnits(otherLines));
        text::setFirstLineIndent(f, text::pointsToUnits(a.firstIndent - otherLines),
                                 a.numbering != text::Numbering::None);
    }
    if (all || a.rightIndent != was.rightIndent)
        f.setRightMargin(text::pointsToUnits(a.rightIndent));
    if (all || a.spaceBefore != was.spaceBefore)
        f.setTopMargin(text::pointsToUnits(a.spaceBefore));
    if (all || a.spaceAfter != was.spaceAfter)
        f.setBottomMargin(text::pointsToUnits(a.spaceAfter));
    // The rule and the value are always written together. A positive value also sets a Qt minimum
    // line height, so lines may grow but not shrink below it. A value of 0 returns to single
    // spacing.
    if (all || a.lineSpacing != was.lineSpacing || a.lineSpacingRule != was.lineSpacingRule) {
        f.setProperty(text::LineSpacingRuleProperty, a.lineSpacingRule);
        f.setProperty(text::LineSpacingValueProperty, a.lineSpacing * text::kTwipsPerPoint);
        if (a.lineSpacing > 0)
            f.setLineHeight(text::pointsToUnits(a.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    }
    // Tabs are rewritten when the indents change as well, so tab positions follow a moved indent
    // even when the tab list is equal.
    if (indents || a.tabs != was.tabs)
        text::setTabStops(f, a.tabs);
    // setBlockFormat gives every block of the selection this format. Every selected paragraph
    // therefore takes the cursor paragraph's format plus these changes.
    cursor.setBlockFormat(f);

    // Numbering is checked against the list the cursor is in now, not against previous, so the
    // list is touched only when its state really differs.
    const text::Numbering current = numberingOf(cursor.currentList());
    if (a.numbering != current) {
        if (a.numbering == text::Numbering::None) {
            // Walks from the selection's first block to its last block inclusive, taking each one
            // out of its list and resetting its indent level to 0.
            const QTextBlock end = cursor.document()->findBlock(cursor.selectionEnd());
            for (QTextBlock b = cursor.document()->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
                if (QTextList *list = b.textList())
                    list->remove(b);
                QTextCursor c(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                c.setBlockFormat(bf);
                if (b == end)
                    break;
            }
        } else {
            // Puts the paragraphs under the cursor into a new list of the chosen style at indent
            // level 0.
            QTextListFormat lf;
            lf.setStyle(styleOf(a.numbering));
            lf.setIndent(0);
            cursor.createList(lf);
        }
    }
    // Closes the edit block opened at the start, so the format change and the list change undo as
    // one step.
    cursor.endEditBlock();
}

}  // namespace ru4
