#pragma once
// Properties that the editor's documents carry beyond what QTextDocument draws by itself,
// shared by the RTF reader and writer, the editor layer and the formatting commands.
//
// Lengths: the document lays out at 96 logical dots per inch, so one point (1/72 inch) is
// 4/3 of a document unit. Paragraph attributes are exchanged in points; QTextBlockFormat
// margins and indents hold document units.

#include <QList>
#include <QTextBlockFormat>

namespace ru4::text {

inline constexpr double kUnitsPerPoint = 96.0 / 72.0;
inline double pointsToUnits(double pt) { return pt * kUnitsPerPoint; }
inline double unitsToPoints(double units) { return units / kUnitsPerPoint; }
inline constexpr int kTwipsPerPoint = 20;

enum class TabAlignment { Left = 0, Center = 1, Right = 2, Decimal = 3, Bar = 4 };
enum class TabLeader { None = 0, Dots = 1, Hyphens = 2, Underline = 3, ThickLine = 4, Equals = 5 };

struct TabStop {
    double position = 0;  // points from the left edge of the text
    TabAlignment alignment = TabAlignment::Left;
    TabLeader leader = TabLeader::None;
    friend bool operator==(const TabStop &, const TabStop &) = default;
};

inline constexpr int kMaxTabStops = 32;

// Reads the stored tab stops of a paragraph (sorted by position). Paragraphs that only have
// Qt's own tab positions (pasted HTML, say) get those as left, centre or right stops.
QList<TabStop> tabStops(const QTextBlockFormat &format);

// Stores the tab stops (sorted, at most kMaxTabStops kept) and mirrors them into Qt's tab
// positions so the layout honours them; bar stops are kept but not laid out. Set the
// paragraph's indents first: see tabOrigin.
void setTabStops(QTextBlockFormat &format, QList<TabStop> stops);

// Tab stops count from the left edge of the text area, whatever the paragraph's indents; Qt
// counts its tab positions from where each line starts. The mirror is made for the first line
// (left margin plus first-line indent, in document units), the line that holds tabs in nearly
// every paragraph. A hanging first line also gets the left indent as a tab stop of its own, as
// word processors do for numbered and bulleted paragraphs.
double tabOrigin(const QTextBlockFormat &format);

// Paragraph numbering as the editor knows it.
enum class Numbering { None = 0, Bullet = 1, Arabic = 2, LowerLetter = 3, UpperLetter = 4, LowerRoman = 5, UpperRoman = 6 };

// Custom property ids in QTextFormat's user range; every layer uses these names.
enum Property {
    TabStopsProperty = QTextFormat::UserProperty + 1,  // QString, see text_properties.cpp
    LineSpacingRuleProperty,                           // int, the RTF \slmult/\sl rule as stored
    LineSpacingValueProperty,                          // int, twips as stored in RTF \sl
    PictureSourceProperty,                             // QByteArray, original picture bytes
    PictureKindProperty,                               // QString: "png", "jpeg", "wmf", "emf", "dib"
    ListFirstIndentProperty,                           // double, units: see setFirstLineIndent
    // A picture that shows an embedded object: the object's class ("Package", …) and its data
    // as RTF \objdata carries it (an OLE 1 object stream), kept byte for byte.
    ObjectClassProperty,                               // QString
    ObjectDataProperty,                                // QByteArray
    // What the editor does not show of an RTF document, kept to be written back in its place
    // (each a QByteArray made by rtf::detail::KeptRtf::encode, written once per document):
    KeptDocumentProperty,        // root frame: page, section and document settings, headers, footers
    KeptStylesProperty,          // root frame: the style sheet
    KeptBeforeProperty,          // paragraph: a section break and the next section's settings
    KeptEndProperty,             // paragraph: items after its last character (a bookmark's end …)
    KeptInlineProperty,          // character: items just before it (bookmarks, drawings, shapes)
    KeptParagraphProperty,       // paragraph: QByteArray of frame words (\posx, \absw …) as they came
    // Shown contents that are written back as what they came as:
    KeptFieldProperty,           // character: the field (its instruction) whose result it shows
    KeptTextBoxProperty,         // frame: a text box or shape with text, written around its content
    KeptNoteProperty,            // character: the mark of a footnote or endnote in the text
    NoteIdProperty,              // paragraph of the notes section: int, the note it belongs to
    NotesSectionProperty,        // frame: bool, the notes at the end of the document
    KeptAnnotationProperty,      // character: the text of an annotation (comment)
};

// The first-line indent (relative to the left indent, in document units) of a paragraph. A
// numbered or bulleted paragraph shows its first line at the left indent and its number in the
// space the first-line indent leaves, as word processors do; Qt draws a list's marker just left
// of where the line starts, so such a paragraph lays out with no text indent and keeps its own
// first-line indent aside.
double firstLineIndent(const QTextBlockFormat &format, bool listed);
void setFirstLineIndent(QTextBlockFormat &format, double units, bool listed);

}  // namespace ru4::text
