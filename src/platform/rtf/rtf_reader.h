#pragma once
// The RTF reader's state, shared by its parts:
//   rtf_reader.cpp               the tokenizer, text output, character and document words
//   rtf_reader_destinations.cpp  font table, pictures, embedded objects, hyperlink fields
//   rtf_reader_tables.cpp        paragraphs, tables and lists
//   rtf_reader_kept.cpp          what is kept to be written back (sections, headers, bookmarks,
//                                fields, drawings), text boxes, notes and annotations
// A single pass over the bytes, a stack of group states, and a cursor that builds the
// QTextDocument as the text arrives. Every limit keeps hostile input from costing more than a
// small multiple of its own size.

#include "platform/rtf/rtf_internal.h"
#include "platform/rtf/rtf_kept.h"
#include "platform/textformat/text_properties.h"

#include <QColor>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ru4::rtf::detail::reading {


constexpr int kMaxDepth = 256;          // deeper groups are read as skipped
constexpr int kMaxWordLength = 32;      // longer control words are cut
constexpr int kMaxTableColumns = 64;    // further cells join the last one
constexpr qsizetype kMaxTableCells = 200000;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColours = 4096;
constexpr int kMaxPictureSide = 8000;   // placeholder and decoded pictures, in pixels
constexpr qsizetype kTableCost = 8;  // what a table costs of the cell limit beyond its cells

// A control word as it stands in the data; comparing it with a literal checks the length first.
using Word = std::string_view;

enum class Dest {
    Normal,
    Skip,
    FontTable,
    ColorTable,
    Picture,
    FieldInstruction,
    Field,
    Object,
    ObjectClass,
    ObjectData,
    ListTable,
    ListOverrideTable,
    OldNumbering,
    Shape,  // inside \shp or \do: only its text box, result and kept parts are read
};

struct CharState {
    int font = -1;  // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    int vertical = 0;  // 0 normal, 1 superscript, 2 subscript
    int raise = 0;     // \up (positive) and \dn (negative) in half-points
    int foreground = 0;
    int background = 0;
    QString href;
    int field = 0;       // 1 + index into Reader::fieldKept_: the field whose result this is
    int annotation = 0;  // 1 + index into Reader::annotationKept_
    bool operator==(const CharState &) const = default;
};

struct ParaState {
    int align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
    int lineSpacing = 0, lineMultiple = 0;
    QList<text::TabStop> tabs;
    text::TabAlignment tabAlign = text::TabAlignment::Left;
    text::TabLeader tabLeader = text::TabLeader::None;
    bool inTable = false;
    int nestLevel = 0;
    int listOverride = 0;
    int listLevel = 0;
    text::Numbering oldNumbering = text::Numbering::None;
    bool pageBreakBefore = false;
    QByteArray frame;  // frame words (\posx, \absw …) as they came, kept with the paragraph
};

struct GroupState {
    Dest dest = Dest::Normal;
    CharState ch;
    ParaState para;
    int uc = 1;
    qsizetype start = 0;  // where the group's '{' stands in the data
};

struct Font {
    QString name;
    int codePage = 0;
    int charset = -1;  // as the font table gave it, -1 when it gave none
};

// Where the reader is in the document: settings before the first paragraph belong to the
// document, those after a section break to the paragraph that starts the next section.
enum class Phase { Prologue, Body, BetweenSections };

// A field being read: its instruction and whether its result showed anything.
struct FieldState {
    size_t depth = 0;
    QString instruction;
    qsizetype shownBefore = 0;  // characters shown before its result began
    bool symbol = false;
    QByteArray raw;             // the instruction's group as it came
};

// Where the content goes while a text box or note is read: the body's place, kept aside.
struct Redirect {
    enum Kind { TextBox, Note } kind = TextBox;
    size_t depth = 0;
    QTextCursor cursor;
    QTextTable *table = nullptr;
    int row = 0, column = 0;
    bool newRowPending = false, cellMovePending = false, pendingBlock = false, pendingPageBreak = false;
    std::vector<int> cellRights;
    int rowLeft = 0, rowGap = 0;
    QTextList *oldList = nullptr;
    text::Numbering oldListKind = text::Numbering::None;
    std::map<std::pair<int, int>, QTextList *> listObjects;  // lists live in their own document
    KeptRtf inlineKept;
    Phase phase = Phase::Body;
};

struct ListDef {
    int id = 0;
    std::vector<int> levelFormats;  // \levelnfc per level
};

// An embedded object (\object): its class and data, attached to the first picture of its
// result; an object without any result gets a placeholder so its data is not lost. A result
// of text alone stands as it is.
struct ObjectState {
    QByteArray className;
    QByteArray data;
    int width = 0, height = 0;  // \objw, \objh in twips
    bool halfNibble = false;
    char nibble = 0;
    bool attached = false;
    bool hadResult = false;
};

constexpr qsizetype kMaxObjectClass = 256;

struct PictureState {
    QByteArray data;
    QString kind;
    int width = 0, height = 0, goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
    int bitsPerPixel = 0, widthBytes = 0;
    bool halfNibble = false;
    char nibble = 0;
};

inline int clampParam(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL));
}

inline int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline double twipsToUnits(double twips) { return text::pointsToUnits(twips / text::kTwipsPerPoint); }

class Reader {
public:
    Reader(QTextDocument *doc, const QByteArray &data, const ReadLimits &limits)
        : doc_(doc), data_(data.constData()), size_(data.size()), cursor_(doc), limits_(limits),
          pixelsLeft_(limits.pixels) {
        cursor_.movePosition(QTextCursor::End);
    }

    const QString &limit() const { return limit_; }

    QHash<QUrl, QImage> run() {
        stack_.reserve(64);
        stack_.push_back(GroupState{});
        // One edit block: the document settles its frames and layouts once, at the end.
        QTextCursor block(doc_);
        block.beginEditBlock();
        parse();
        finish();
        block.endEditBlock();
        return images_;
    }

private:
    // ---- state ------------------------------------------------------------------------
    QTextDocument *doc_;
    const char *data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    QTextCursor cursor_;
    std::vector<GroupState> stack_;
    int overflow_ = 0;  // groups opened beyond kMaxDepth, all skipped
    bool started_ = false;
    bool ignorableNext_ = false;
    bool groupFirst_ = false;  // no control word yet in the group just opened
    int skipChars_ = 0;

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    int fontTableId_ = 0;
    QByteArray fontName_;
    int fontCharset_ = -1;
    int fontCpg_ = 0;
    std::vector<QColor> colours_;
    int red_ = -1, green_ = -1, blue_ = -1;

    std::vector<ListDef> lists_;
    std::map<int, int> overrides_;  // \ls -> \listid
    bool inListOverride_ = false;
    int overrideListId_ = 0;
    std::map<std::pair<int, int>, QTextList *> listObjects_;
    QTextList *oldList_ = nullptr;
    text::Numbering oldListKind_ = text::Numbering::None;

    // text run waiting to be inserted
    QString run_;
    CharState runState_;
    int lead_ = -1;  // a lead byte of a double-byte code page waiting for its trail
    int leadCodePage_ = 0;
    CharState formatState_;
    QTextCharFormat format_;
    bool formatValid_ = false;

    bool pendingBlock_ = false;
    bool pendingPageBreak_ = false;

    // tables
    QTextTable *table_ = nullptr;
    int row_ = 0, column_ = 0;
    bool newRowPending_ = false;
    bool cellMovePending_ = false;
    std::vector<int> cellRights_;
    int rowLeft_ = 0, rowGap_ = 0;

    // pictures and fields
    PictureState picture_;
    size_t pictureDepth_ = 0;
    QString fieldInstruction_;
    size_t fieldInstructionDepth_ = 0;
    ObjectState object_;
    size_t objectDepth_ = 0;  // depth of the open \object group, 0 when none
    QHash<QUrl, QImage> images_;

    // kept pieces (rtf_reader_kept.cpp)
    Phase phase_ = Phase::Prologue;
    KeptRtf documentKept_, stylesKept_;
    KeptRtf beforeKept_;  // for the paragraph that starts the next section
    KeptRtf inlineKept_;  // for the next character (or the paragraph's end)
    KeptRtf runKept_;     // taken by the run being built, for its first character
    size_t keptDepth_ = 0;
    enum class KeptTarget { Here, Document, Styles, AnnotationPrefix, AnnotationInner } keptTarget_ = KeptTarget::Here;
    std::vector<FieldState> fields_;
    std::vector<QByteArray> fieldKept_;       // encoded field instructions
    std::vector<QByteArray> annotationKept_;  // encoded annotation parts
    KeptRtf annotationPrefix_;                // \atnid, \atnauthor waiting for their annotation
    size_t annotationDepth_ = 0;
    qsizetype shown_ = 0;  // characters shown so far
    int pages_ = 1;        // pages begun by explicit breaks so far
    std::vector<std::pair<QTextCursor, QTextCharFormat>> pageCounts_;  // NUMPAGES results to fill in at the end
    // shapes and drawing objects (\shp, \do)
    size_t shapeDepth_ = 0;
    qsizetype shapeStart_ = 0;
    bool shapeHasText_ = false;
    qsizetype shapeTextEnd_ = -1;                 // where the text box's content ended
    qsizetype shapeResultStart_ = -1, shapeResultEnd_ = -1;  // a \shprslt left out
    QByteArray shapePrefix_;
    qsizetype shapeShownBefore_ = 0;
    std::unique_ptr<QTextDocument> boxDoc_;     // the text box being read
    // notes
    std::unique_ptr<QTextDocument> notesDoc_;   // all notes, placed at the end
    int noteId_ = 0;
    int noteNumber_ = 0;
    bool noteEndnote_ = false;
    bool noteMarked_ = false;
    qsizetype noteStart_ = 0;  // position of the note's first paragraph in notesDoc_
    int footnotes_ = 0, endnotes_ = 0;
    std::optional<Redirect> redirect_;

    // what the document has cost so far
    ReadLimits limits_;
    qsizetype paragraphs_ = 0;
    qsizetype cells_ = 0;
    qint64 pixelsLeft_;
    QString limit_;  // the limit that stopped the reading; empty while within them

    GroupState &state() { return stack_.back(); }

    // Counts amount against a limit of the document; past it the reading stops.
    bool spend(qsizetype &spent, qsizetype amount, qsizetype max, const char *what) {
        spent += amount;
        if (spent <= max)
            return true;
        if (limit_.isEmpty())
            limit_ = QStringLiteral("it has more than %L1 %2").arg(max).arg(QLatin1String(what));
        pos_ = size_;  // nothing more is read
        return false;
    }

    // ---- tokenizer --------------------------------------------------------------------
    void parse();

    void openGroup();

    // False when the outermost group has closed: the document ends there.
    bool closeGroup();

    void controlSequence();

    // Plain bytes, taken in runs where possible.
    void textBytes();

    // One byte of text (raw or \'hh) in the current destination.
    void byte(unsigned char b);

    void skipBinary(int count, bool keep);

    // ---- text output ------------------------------------------------------------------
    int codePageOf(const CharState &ch) const;

    void appendByte(unsigned char b);

    // One character from \'hh or \u: control characters and the document's own structure
    // characters are not text.
    static bool isText(char16_t c);
    void appendCharacter(char16_t c);

    template <typename T>
    void appendText(const T &text) {
        if (state().dest != Dest::Normal)
            return;
        lead_ = -1;  // a lead byte followed by other text stands for nothing
        if (!inlineKept_.isEmpty()) {
            flushRun();
            runKept_ = std::move(inlineKept_);
            inlineKept_ = KeptRtf{};
        }
        if (!run_.isEmpty() && !(runState_ == state().ch))
            flushRun();
        if (run_.isEmpty()) {
            runState_ = state().ch;
            prepare(false);
        }
        run_.append(text);
        if constexpr (std::is_same_v<T, QChar>)
            ++shown_;
        else
            shown_ += text.size();
    }

    void flushRun();

    QTextCharFormat charFormat(const CharState &ch);

    // Puts the cursor where the next content of the current paragraph goes: into or out of a
    // table, into a new row, after a paragraph mark.
    void prepare(bool forceTable);

    void openTable();

    QList<QTextLength> widths(int columns) const;

    void widenTo(int columns);

    void closeTable();

    QTextBlockFormat blockFormat(const ParaState &p, bool listed) const;

    // The list style the paragraph asks for, or undefined when it is not in a list.
    QTextListFormat::Style listStyle(const ParaState &p) const;

    // Applies the paragraph's format (and list) to the block the cursor is in.
    void applyParagraph();

    void endParagraph();

    void endCell();

    void endRow();

    void finish();

    // ---- kept pieces, text boxes, notes, annotations, fields (rtf_reader_kept.cpp) ------
    bool keptDestination(Word w);
    void beginKept(KeptTarget target);
    void finishKept(qsizetype start);
    void keepWord(Word w, bool hasParam, int param);
    void keepInto(KeptRtf &into, const QByteArray &raw);
    void keepHere(const QByteArray &raw);
    void enterBody() { phase_ = Phase::Body; }
    void sectionBreak();
    void attachParagraphKept(QTextBlockFormat &f);
    void attachCharacterKept(QTextCharFormat &f);
    bool frameWord(Word w, bool hasParam, int param);
    void beginShape();
    void finishShape(qsizetype end);
    void placeTextBox(const KeptRtf &kept);
    void showGroupText(const QByteArray &group);
    static QString equationText(const QString &instruction);
    QString formFieldText(const QByteArray &raw, bool checkBox) const;
    void beginTextBox();
    void finishTextBox();
    void beginRedirect(Redirect::Kind kind, QTextDocument *target);
    void endRedirect();
    void beginNote();
    void noteMark();
    void finishNote();
    void placeNotes();
    void beginAnnotation();
    void fieldInstructionDone(qsizetype start);
    void finishField(const GroupState &closing);
    void fillPageCounts();

    // ---- pictures ---------------------------------------------------------------------
    void finishPicture();

    // ---- embedded objects -------------------------------------------------------------
    // The first picture of an object's result shows the object and carries its data.
    void attachObject(QTextImageFormat &f);

    // An object without a result is shown as a grey box of its own size.
    void finishObject();

    // A device-dependent bitmap (\wbitmap): 1, 8, 24 or 32 bits per pixel, top row first.
    static QImage decodeDdb(const PictureState &pic);

    // ---- fields -----------------------------------------------------------------------
    QString hyperlinkTarget();

    // ---- control words ----------------------------------------------------------------
    void symbol(char c);

    void special(QChar ch);

    void beginDestination(Dest d) { state().dest = d; }

    void word_(Word w, bool hasParam, int param);

    bool destination(Word w, bool, int, bool);

    void fontWord(Word w, int param);

    void commitFont();

    void pictureWord(Word w, bool hasParam, int param);

    void listWord(Word w, int param);

    void oldNumberingWord(Word w);

    bool characterWord(Word w, bool hasParam, int param);

    void setTabStop(int twips, text::TabAlignment align);

    bool paragraphWord(Word w, bool hasParam, int param);

    void documentWord(Word w, bool hasParam, int param);
};

}  // namespace ru4::rtf::detail::reading
