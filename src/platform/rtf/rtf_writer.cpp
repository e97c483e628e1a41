// RTF writer: the body is written first while fonts, colours and lists are collected; the
// header with their tables is put in front at the end.

#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf_internal.h"
#include "platform/rtf/rtf_kept.h"
#include "platform/textformat/text_properties.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ru4::rtf::detail {

namespace {

// Unicode -> Windows-1250 byte, 0 where the page has none (below 0x80 is ASCII).
const std::array<unsigned char, 65536> &ansiTable() {
    // The table is built once, on the first call, by decoding every byte from 0x80 to 0xFF and
    // recording which byte each resulting character came from. Unicode characters that no byte
    // produces stay 0.
    static const std::array<unsigned char, 65536> table = [] {
        std::array<unsigned char, 65536> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = static_cast<char>(b);
            const QString u = codepage::fromAnsi(&c, 1);
            const char16_t code = u.at(0).unicode();
            if (code >= 0x80 && !(code >= 0x80 && code < 0xA0 && code == b))  // skip undefined bytes
                t[code] = static_cast<unsigned char>(b);
        }
        return t;
    }();
    return table;
}

// The digits are lowercase. They are used for \'hh escapes, for picture data and for object data.
constexpr char kHex[] = "0123456789abcdef";

// One unit is 15 twips here. For example, 10.5 units give 157.5, rounded to 158. The clamp to
// ±316800 twips keeps the int conversion in range.
int toTwips(double units) { return static_cast<int>(std::lround(std::clamp(units * 15.0, -31680.0 * 10, 31680.0 * 10))); }

// The character properties already written, so switchTo only has to write the ones that change.
struct RunState {
    int font = 0;
    // halfPoints 24 is 12 points. cur_ starts with these defaults right after \pard\plain, so a
    // run that matches them writes no words.
    int halfPoints = 24;
    bool bold = false, italic = false, strike = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    // vertical is 0 for normal, 1 for superscript and 2 for subscript, as set by stateOf.
    int vertical = 0;
    int raise = 0;  // half-points, \up positive, \dn negative
    int foreground = 0, background = 0;
};

// These numbers are the inverse of the reader's styleOfLevelFormat. Every other style, including
// ListDisc, becomes 23, which the reader reads back as ListDisc.
int nfcOf(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument *doc) : doc_(doc), ansi_(ansiTable()) {
        const QFont f = doc->defaultFont();
        defaultFamily_ = f.family();
        defaultSize_ = f.pointSizeF() > 0 ? f.pointSizeF() : 12.0;
        // The default family is registered first, so it gets index 0, which is the font that
        // \deff0 in the header names.
        fontIndex(defaultFamily_);
    }

    // The notes are collected before the body is written, so a note mark can find its paragraphs
    // even when the notes section comes later in the document.
    QByteArray run() {
        collectNotes(doc_->rootFrame());
        const QTextFrameFormat root = doc_->rootFrame()->frameFormat();
        // The kept style and document pieces are renumbered before the body is written. Their
        // fonts and colours are added to the tables, which header() writes only after the body is
        // done.
        stylesKept_ = renderKept(root.property(text::KeptStylesProperty).toByteArray());
        documentKept_ = renderKept(root.property(text::KeptDocumentProperty).toByteArray());
        if (!documentKept_.isEmpty())
            documentKept_ += "\r\n";
        // The reservation is only an estimate. body_ grows beyond it as needed.
        body_.reserve(doc_->characterCount() * 2 + 1024);
        body_.append("\\pard\\plain");
        needSpace_ = true;
        writeFrame(doc_->rootFrame(), false);
        // The header is built last so its font, colour and list tables hold everything the body
        // used. The final brace closes the {\rtf1 group that the header opens.
        return header() + body_ + "}";
    }

private:
    const QTextDocument *doc_;
    const std::array<unsigned char, 65536> &ansi_;
    QString defaultFamily_;
    double defaultSize_;
    QByteArray body_;
    // When this is set, the next printable text first gets a space, which ends the control word
    // just written.
    bool needSpace_ = false;
    QList<KeptFont> fonts_;          // the body's fonts are Central European (238)
    QHash<QString, int> fontIndex_;  // charset and name -> index
    // The list index is the colour's index in \colortbl. Index 0 is the empty "auto" entry, so
    // colours_[i] has index i + 1.
    QList<QColor> colours_;
    QHash<QRgb, int> colourIndex_;
    // Lists in first-seen order. A list's \ls number is its position plus 1, and header() writes
    // the list table in this same order.
    QList<const QTextList *> lists_;
    QHash<const QTextList *, int> listIndex_;
    RunState cur_;
    // Links, fields and annotations open around the text, innermost last. A field whose result
    // runs on into the next paragraph stays open over the paragraph mark (a table of contents).
    struct OpenGroup {
        // Each kind closes with its own number of braces (see closeInnermost).
        enum Kind { Link, Field, Annotation } kind;
        QByteArray key;  // the link's target, the field's or annotation's encoded piece
        RunState saved;  // the state before it opened, back when it closes
    };
    std::vector<OpenGroup> open_;
    // kept pieces: what has been written (by id), what waits for the next paragraph
    QSet<int> written_;
    // Both are rendered once in run() and placed in the header.
    QByteArray stylesKept_, documentKept_;
    // Text boxes with shapes, waiting to be written at the start of the next paragraph, or by
    // flushShapes when no paragraph follows.
    QByteArray pendingShapes_;
    QHash<int, std::vector<QTextBlock>> notes_;  // note id -> its paragraphs in the notes section
    QString noteMark_;                           // the mark of the note being written


    // ---- low-level output ---------------------------------------------------------------
    void word(const char *w) {
        // Every control word makes the next text start with a delimiting space. \b followed by "x"
        // would otherwise read as one word.
        body_.append('\\');
        body_.append(w);
        needSpace_ = true;
    }
    void word(const char *w, int value) {
        body_.append('\\');
        body_.append(w);
        body_.append(QByteArray::number(value));
        needSpace_ = true;
    }
    void raw(const char *s) {
        // Raw pieces are expected to end in a brace or a space, so no separator is needed.
        // writeNote sets needSpace_ again itself after raw text that ends in a control word.
        body_.append(s);
        needSpace_ = false;
    }

    // space is the caller's needSpace_ flag. It is spent on the first printable ASCII character
    // and cleared by any escape, because an escape begins with a backslash and so ends the word
    // before it.
    void escapeInto(QByteArray &out, QStringView text, bool &space) {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c < 0x80 && c >= 0x20) {
                if (space) {
                    out.append(' ');
                    space = false;
                }
                if (c == '\\' || c == '{' || c == '}')
                    out.append('\\');
                out.append(static_cast<char>(c));
                continue;
            }
            // From here on, every character is written as a control word or escape that starts
            // with a backslash, so no separating space is needed.
            space = false;
            switch (c) {
            case u'\t': out.append("\\tab "); continue;
            case 0x2028: case u'\n': case u'\r': out.append("\\line "); continue;
            case 0x00A0: out.append("\\~"); continue;
            case 0x00AD: out.append("\\-"); continue;
            case 0x2011: out.append("\\_"); continue;
            default: break;
            }
            // Other control characters below 0x20 are dropped.
            if (c < 0x20)
                continue;
            // Every other character as \uN, with its Windows-1250 byte (or '?') for readers
            // that do not know \u.
            out.append("\\u");
            out.append(QByteArray::number(static_cast<int>(static_cast<int16_t>(c))));
            const unsigned char b = ansi_[c];
            if (b) {
                out.append("\\'");
                out.append(kHex[b >> 4]);
                out.append(kHex[b & 15]);
            } else {
                out.append('?');
            }
        }
    }

    // Body text uses the writer's needSpace_ as its separator flag.
    void text(QStringView t) { escapeInto(body_, t, needSpace_); }

    // ---- tables of the header -------------------------------------------------------------
    int fontIndex(const QString &family, int charset = 238) {
        // The body's fonts by name alone; fonts of kept pieces in other charsets by both.
        const QString key = charset == 238 ? family : QString::number(charset) + QLatin1Char('\n') + family;
        // A family is registered once. For example, "Arial" in charset 238 and "Arial" in charset
        // 204 get two entries.
        auto it = fontIndex_.constFind(key);
        if (it != fontIndex_.constEnd())
            return *it;
        const int i = static_cast<int>(fonts_.size());
        fonts_.append(KeptFont{family, charset});
        fontIndex_.insert(key, i);
        return i;
    }

    // Colours that share an rgb() value share one table entry.
    int colourIndex(const QColor &c) {
        const QRgb rgb = c.rgb();
        auto it = colourIndex_.constFind(rgb);
        if (it != colourIndex_.constEnd())
            return *it;
        colours_.append(c);
        const int i = static_cast<int>(colours_.size());  // entry 0 is "auto"
        colourIndex_.insert(rgb, i);
        return i;
    }

    QByteArray header() {
        // \ansicpg1250 names the same code page whose bytes escapeInto writes as fallbacks.
        QByteArray h = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\r\n{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            h += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(fonts_[i].charset);
            // A space is forced before the name, so it does not run into the \fcharset digits.
            bool space = true;
            escapeInto(h, fonts_[i].name, space);
            h += ";}";
        }
        // The leading ";" is entry 0, "auto", which cf0 and highlight0 refer to.
        h += "}\r\n{\\colortbl;";
        for (const QColor &c : colours_)
            h += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                 QByteArray::number(c.blue()) + ";";
        h += "}\r\n";
        h += stylesKept_;
        if (!lists_.isEmpty()) {
            h += "{\\*\\listtable";
            for (int i = 0; i < lists_.size(); ++i) {
                const QTextListFormat lf = lists_[i]->format();
                const int nfc = nfcOf(lf.style());
                // Each list gets id 1000 + i. Its override below gets \ls i+1, which matches the
                // number paragraphWords gave that list.
                const QByteArray id = QByteArray::number(1000 + i);
                h += "{\\list\\listtemplateid" + id;
                // All 9 levels use the list's one number format. Each level's indent steps by 360
                // twips: \li360 for level 0 and \li1080 for level 2.
                for (int level = 0; level < 9; ++level) {
                    h += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn" + QByteArray::number(nfc) +
                         "\\leveljc0\\levelstartat" + QByteArray("1") + "\\levelfollow0";
                    // Format 23 is written as a bullet. Numbered levels get a two-character level
                    // text: the level placeholder byte, then a dot. This works because the level
                    // is below 9, so "\'0" plus the digit is always one two-digit hex escape.
                    if (nfc == 23)
                        h += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                    else
                        h += "{\\leveltext\\'02\\'0" + QByteArray::number(level) + ".;}{\\levelnumbers\\'01;}";
                    h += "\\fi-360\\li" + QByteArray::number(360 * (level + 1)) + "}";
                }
                h += "\\listid" + id + "}\r\n";
            }
            // The override table maps each \lsN to the list of the same position.
            h += "}{\\*\\listoverridetable";
            for (int i = 0; i < lists_.size(); ++i)
                h += "{\\listoverride\\listid" + QByteArray::number(1000 + i) + "\\listoverridecount0\\ls" + QByteArray::number(i + 1) + "}";
            h += "}\r\n";
        }
        h += documentKept_;
        return h;
    }

    // ---- kept pieces --------------------------------------------------------------------------
    // The piece's RTF with its fonts and colours renumbered into this document's tables.
    QByteArray renumbered(const KeptRtf &k, const QByteArray &rtf) {
        return renumber(rtf, [&](NumberKind kind, int n) {
            if (kind == NumberKind::Font) {
                // A font number outside the piece's own table becomes 0, the default font. A kept
                // font with an empty name falls back to the document's default family.
                if (n < 0 || n >= k.fonts.size())
                    return 0;
                const KeptFont &f = k.fonts[n];
                return fontIndex(f.name.isEmpty() ? defaultFamily_ : f.name, f.charset);
            }
            // A colour number outside the piece's table, or one that is not valid, becomes 0,
            // which is auto.
            if (n < 0 || n >= k.colours.size() || !k.colours[n].isValid())
                return 0;
            return colourIndex(k.colours[n]);
        });
    }

    // Groups left open are closed; a piece that would close groups of the document is dropped.
    static bool balance(QByteArray &rtf) {
        int lowest = 0;
        const int depth = braceDepth(rtf, &lowest);
        // lowest below zero means that, at some point, the piece closes more groups than it has
        // opened.
        if (lowest < 0)
            return false;
        // depth is the number of groups still open at the end, and each one gets a closing brace.
        // For example, "{\x{\y" gets "}}".
        rtf.append(QByteArray(depth, '}'));
        return true;
    }

    QByteArray renderKept(const QByteArray &encoded) {
        if (encoded.isEmpty())
            return {};
        const KeptRtf k = KeptRtf::decode(encoded);
        QByteArray out = renumbered(k, k.rtf);
        // An unbalanced piece renders as nothing.
        return balance(out) ? out : QByteArray();
    }

    // Writes a kept piece where it stands, once.
    void writeKept(const QVariant &property) {
        const QByteArray encoded = property.toByteArray();
        if (encoded.isEmpty())
            return;
        const KeptRtf k = KeptRtf::decode(encoded);
        // Ids make a piece that is attached to several formats appear only once. A piece that is
        // empty after renumbering, or unbalanced, is still marked as written.
        if (written_.contains(k.id))
            return;
        written_.insert(k.id);
        QByteArray out = renumbered(k, k.rtf);
        if (out.isEmpty() || !balance(out))
            return;
        body_.append(out);
        // A piece ending in a brace needs no separator before the text that follows. Otherwise it
        // may end in a control word, so a space is asked for.
        needSpace_ = !out.endsWith('}');
    }

    // A paragraph that starts a section not yet written.
    bool startsSection(const QTextBlock &block) const {
        const QTextBlockFormat f = block.blockFormat();
        if (!f.hasProperty(text::KeptBeforeProperty))
            return false;
        const KeptRtf k = KeptRtf::decode(f.property(text::KeptBeforeProperty).toByteArray());
        // A section break is reported only until its kept piece has been written. After that, the
        // same block no longer starts a section.
        return k.sectionBreak && !written_.contains(k.id);
    }

    void collectNotes(const QTextFrame *root) {
        for (auto it = root->begin(); !it.atEnd(); ++it) {
            const QTextFrame *child = it.currentFrame();
            // Only direct children of the root frame are searched for notes sections.
            if (!child || !child->frameFormat().boolProperty(text::NotesSectionProperty))
                continue;
            std::vector<QTextBlock> blocks;
            collectBlocks(child, blocks);
            // Blocks without a note id (id 0) are skipped. The paragraphs of one note keep their
            // document order.
            for (const QTextBlock &b : blocks)
                if (const int id = b.blockFormat().intProperty(text::NoteIdProperty))
                    notes_[id].push_back(b);
        }
    }

    // A text box: its kept shape around its paragraphs, written into the next paragraph.
    void writeTextBox(const QTextFrame *frame, const QByteArray &encoded) {
        const KeptRtf k = KeptRtf::decode(encoded);
        const QByteArray prefix = renumbered(k, k.rtf);
        const QByteArray after = renumbered(k, k.after);
        int lowest = 0;
        // The shape's prefix and the part after it are measured together, so the braces added at
        // the end close whatever the two leave open.
        const int depth = braceDepth(prefix + after, &lowest);
        // Without a prefix, or with a prefix that closes groups it never opened, the box is
        // written as plain paragraphs in place.
        const bool shape = lowest >= 0 && !prefix.isEmpty();
        // The outer body and the waiting shapes are moved aside, so the box's own writeFrame call
        // writes into an empty buffer. Its flushShapes flushes only shapes inside the box.
        QByteArray outer = std::move(body_);
        QByteArray outerShapes = std::move(pendingShapes_);
        body_.clear();
        pendingShapes_.clear();
        // The run state and the separator flag are saved and restored around the box. Its
        // formatting therefore does not change what the outer text thinks is already in effect.
        const RunState state = cur_;
        const bool space = needSpace_;
        if (shape) {
            body_.append(prefix);
            needSpace_ = false;
        }
        writeFrame(frame, false);
        if (shape) {
            body_.append(after);
            body_.append(QByteArray(depth, '}'));
        }
        cur_ = state;
        QByteArray box = std::move(body_);
        body_ = std::move(outer);
        pendingShapes_ = std::move(outerShapes);
        needSpace_ = space;
        // A box with a shape is held until the next paragraph, which writeBlock places right after
        // that paragraph's \pard words.
        if (shape)
            pendingShapes_ += box;
        else
            body_ += box;  // without its shape: its paragraphs where it stands
    }

    void flushShapes() {
        if (pendingShapes_.isEmpty())
            return;
        // Waiting shapes that find no following paragraph get a paragraph of their own. This
        // happens at the end of a frame and before a table.
        word("pard");
        body_.append(pendingShapes_);
        pendingShapes_.clear();
        word("par");
        body_.append("\r\n");
    }

    // A footnote or endnote at its mark, with its paragraphs from the notes section.
    bool writeNote(const KeptRtf &k) {
        if (written_.contains(k.id))
            return false;
        written_.insert(k.id);
        // Any open link, field or annotation is set aside, so the note's paragraphs start outside
        // them. They are put back afterwards, and cur_ is restored because the note's runs change
        // it.
        std::vector<OpenGroup> open = std::exchange(open_, {});
        const RunState state = cur_;
        raw("{\\super\\chftn}{\\footnote");
        if (k.endnote)
            word("ftnalt");
        // The raw text ends in the control word \footnote (or \ftnalt after it), so a separator is
        // needed before text.
        needSpace_ = true;
        noteMark_ = noteMarkText(k.number, k.endnote);
        const std::vector<QTextBlock> blocks = notes_.value(k.id);
        // A note whose paragraphs are not found still gets its mark.
        if (blocks.empty()) {
            word("pard");
            raw("{\\super\\chftn}");
        }
        bool first = true;
        // Each note paragraph starts with \pard from writeBlock. \par is written only between
        // paragraphs, and the closing brace ends the last one.
        for (const QTextBlock &b : blocks) {
            if (!first)
                word("par");
            first = false;
            writeBlock(b, false);
        }
        raw("}");
        noteMark_.clear();
        cur_ = state;
        open_ = std::move(open);
        return true;
    }

    void openField(const QByteArray &encoded) {
        const KeptRtf k = KeptRtf::decode(encoded);
        QByteArray instruction = renumbered(k, k.rtf);
        // An unbalanced instruction is dropped, which leaves an empty instruction in front of the
        // result.
        if (!balance(instruction))
            instruction.clear();
        raw("{\\field");
        body_.append(instruction);
        raw("{\\fldrslt ");
        // The encoded piece is the key. Later fragments that carry the same piece stay inside this
        // field instead of opening a new one.
        open_.push_back(OpenGroup{OpenGroup::Field, encoded, cur_});
    }

    void openAnnotation(const QByteArray &encoded) {
        const KeptRtf k = KeptRtf::decode(encoded);
        // rtf is written before \chatn and after goes inside the annotation group. An unbalanced
        // part is replaced with nothing.
        QByteArray before = renumbered(k, k.rtf), parts = renumbered(k, k.after);
        if (!balance(before))
            before.clear();
        if (!balance(parts))
            parts.clear();
        body_.append(before);
        raw("\\chatn{\\*\\annotation");
        body_.append(parts);
        word("pard");
        word("plain");
        open_.push_back(OpenGroup{OpenGroup::Annotation, encoded, cur_});
        // The annotation's text starts after \plain, so the run state starts from the defaults.
        // The saved state comes back when the group closes.
        cur_ = RunState{};
    }

    void closeInnermost() {
        const OpenGroup g = std::move(open_.back());
        open_.pop_back();
        // The brace count matches each opening: a link opens three groups ({\field, {\fldrslt and
        // the inner {), a field opens two, and an annotation one.
        raw(g.kind == OpenGroup::Link ? "}}}" : g.kind == OpenGroup::Field ? "}}" : "}");
        cur_ = g.saved;
    }

    // ---- structure ------------------------------------------------------------------------
    void writeFrame(const QTextFrame *frame, bool inTable) {
        // These flags describe the frame just passed. They decide whether the next block is a
        // leftover empty paragraph and whether a section break follows a table.
        bool afterNotes = false;
        bool afterTable = false;
        bool afterShown = false;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                afterNotes = false;
                // Only top-level tables count here. Inside a table, frames are walked without
                // writing tables.
                afterTable = qobject_cast<QTextTable *>(child) && !inTable;
                const QTextFrameFormat ff = child->frameFormat();
                // shownOnly boxes are skipped here. Their text is written with the shapes that
                // show it.
                afterShown = ff.hasProperty(text::KeptTextBoxProperty) &&
                             KeptRtf::decode(ff.property(text::KeptTextBoxProperty).toByteArray()).shownOnly;
                if (afterShown)
                    continue;  // its text is written with the shapes it shows
                if (ff.boolProperty(text::NotesSectionProperty)) {
                    afterNotes = true;  // the notes are written at their marks
                    continue;
                }
                if (ff.hasProperty(text::KeptTextBoxProperty) && !inTable) {
                    writeTextBox(child, ff.property(text::KeptTextBoxProperty).toByteArray());
                    continue;
                }
                if (auto *table = qobject_cast<QTextTable *>(child); table && !inTable) {
                    flushShapes();
                    writeTable(table);
                } else {
                    writeFrame(child, inTable);
                }
            } else {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                // Only empty blocks, whose length of 1 is just the block separator, are considered
                // for skipping.
                if (block.length() == 1) {
                    // Empty paragraphs Qt keeps around frames are not the document's.
                    auto next = it;
                    ++next;
                    if (afterNotes && next.atEnd())
                        continue;  // after the notes
                    if (it == frame->begin() && !next.atEnd() && next.currentFrame() &&
                        next.currentFrame()->frameFormat().hasProperty(text::KeptTextBoxProperty))
                        continue;  // before a text box at the start
                    // An empty block is skipped only once after a shown-only box, and only when
                    // another frame follows.
                    if (afterShown && !next.atEnd() && next.currentFrame()) {
                        afterShown = false;
                        continue;  // between the boxes of a shape group's text
                    }
                }
                afterShown = false;
                afterNotes = false;
                // A section that starts right after a top-level table gets its own \pard\sect. The
                // block's KeptBefore piece is then written just below and marks the id as written.
                if (afterTable && startsSection(block)) {
                    // A section that starts right after a table: no paragraph before it ends
                    // the section, the break stands alone.
                    word("pard");
                    word("sect");
                    body_.append("\r\n");
                }
                afterTable = false;
                // Kept pieces before a paragraph are written only outside tables.
                if (!inTable) {
                    const QTextBlockFormat f = block.blockFormat();
                    if (f.hasProperty(text::KeptBeforeProperty))
                        writeKept(f.property(text::KeptBeforeProperty));
                }
                writeBlock(block, inTable, !inTable);
                const QTextBlock following = block.next();
                // \sect replaces this paragraph's \par when the next block starts an unwritten
                // section in the same frame.
                const bool section = !inTable && following.isValid() && startsSection(following) && sameFlow(block, following);
                word(section ? "sect" : "par");
                body_.append("\r\n");
            }
        }
        // Groups still open at the end of the frame are closed. This includes a field carried over
        // from the frame's last paragraph.
        while (!open_.empty())
            closeInnermost();
        flushShapes();
    }

    void writeTable(const QTextTable *table) {
        const QTextTableFormat tf = table->format();
        const int columns = table->columns();
        const QList<QTextLength> constraints = tf.columnWidthConstraints();
        // Column widths in twips: fixed widths as they are, the rest share a text width of 17 cm.
        constexpr int kTextWidth = 9638;
        // Every column width is set from the constraints. For example, fixed 2000 twips, 25% (9638
        // × 25 / 100 = 2409) and one open column give the open column 9638 − 4409 = 5229.
        std::vector<int> widths(columns, 0);
        int fixed = 0, open = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextLength l = c < constraints.size() ? constraints[c] : QTextLength();
            if (l.type() == QTextLength::FixedLength) {
                // Fixed and percentage widths are at least 15 twips. An open column is at least
                // 360 twips, even when the fixed widths use up the whole text width.
                widths[c] = std::max(toTwips(l.rawValue()), 15);
                fixed += widths[c];
            } else if (l.type() == QTextLength::PercentageLength) {
                widths[c] = std::max(static_cast<int>(kTextWidth * l.rawValue() / 100.0), 15);
                fixed += widths[c];
            } else {
                ++open;
            }
        }
        for (int c = 0; c < columns; ++c)
            if (widths[c] == 0)
                widths[c] = std::max((kTextWidth - fixed) / std::max(open, 1), 360);
        const int gap = toTwips(tf.cellPadding());
        const int left = toTwips(tf.leftMargin());
        const bool borders = tf.border() > 0;
        // Each row repeats the full definition: gap, indent and every cell's right edge as a
        // running sum from \trleft.
        for (int r = 0; r < table->rows(); ++r) {
            word("trowd");
            word("trgaph", gap);
            word("trleft", left);
            int right = left;
            for (int c = 0; c < columns; ++c) {
                // With any table border, every cell gets single 10-twip borders on all four sides.
                if (borders)
                    raw("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
                right += widths[c];
                word("cellx", right);
            }
            body_.append("\r\n");
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A position covered by a merged cell gets an empty \pard\intbl. Each row then
                // still has one \cell for each \cellx.
                if (cell.row() != r || cell.column() != c) {
                    word("pard");
                    word("intbl");
                } else {
                    writeCell(cell);
                }
                word("cell");
                body_.append("\r\n");
            }
            word("row");
            body_.append("\r\n");
        }
    }

    void writeCell(const QTextTableCell &cell) {
        bool first = true;
        // Frames inside a cell, nested tables among them, are flattened into their paragraphs, in
        // document order.
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            std::vector<QTextBlock> blocks;
            if (QTextFrame *child = it.currentFrame())
                collectBlocks(child, blocks);
            else if (it.currentBlock().isValid())
                blocks.push_back(it.currentBlock());
            for (const QTextBlock &b : blocks) {
                if (!first)
                    word("par");
                first = false;
                writeBlock(b, true);
            }
        }
        // An empty cell still gets \pard\intbl, so its \cell mark belongs to the table.
        if (first) {
            word("pard");
            word("intbl");
        }
    }

    static void collectBlocks(const QTextFrame *frame, std::vector<QTextBlock> &out) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame())
                collectBlocks(child, out);
            else if (it.currentBlock().isValid())
                out.push_back(it.currentBlock());
        }
    }

    // ---- paragraphs -----------------------------------------------------------------------
    static bool sameFlow(const QTextBlock &a, const QTextBlock &b) {
        // Two blocks are in the same flow when a cursor at each one reports the same innermost
        // frame.
        return QTextCursor(a).currentFrame() == QTextCursor(b).currentFrame();
    }

    // mayCarry: a field open at its end may go on into the next paragraph of the same flow.
    void writeBlock(const QTextBlock &block, bool inTable, bool mayCarry = false) {
        // This records whether the paragraph began inside a carried field. It is checked against
        // open_ after the runs are written.
        const bool insideField = !open_.empty();
        paragraphWords(block, inTable);
        const QTextBlockFormat f = block.blockFormat();
        // Shapes waiting from a text box belong to this paragraph. They go after its \pard words
        // and before its text.
        if (!pendingShapes_.isEmpty()) {
            body_.append(pendingShapes_);
            pendingShapes_.clear();
            needSpace_ = false;
        }
        writeRuns(block, mayCarry);
        // A paragraph that began inside a field which has closed since: its properties hold
        // at its mark, outside the field's groups, so they are given again there.
        if (insideField && open_.empty())
            paragraphWords(block, inTable);
        // A kept end piece comes after the text, before the paragraph mark that the caller writes.
        if (f.hasProperty(text::KeptEndProperty))
            writeKept(f.property(text::KeptEndProperty));
    }

    void paragraphWords(const QTextBlock &block, bool inTable) {
        const QTextBlockFormat f = block.blockFormat();
        word("pard");
        if (inTable)
            word("intbl");
        // Left alignment writes nothing, because \pard already resets to it.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignJustify)
            word("qj");
        else if (a & Qt::AlignHCenter)
            word("qc");
        else if (a & Qt::AlignRight)
            word("qr");
        // Zero values are skipped because \pard resets them. Each value is converted to twips
        // first, so a margin under half of 1/15 of a unit also counts as zero.
        if (const int v = toTwips(text::firstLineIndent(f, block.textList() != nullptr)))
            word("fi", v);
        if (const int v = toTwips(f.leftMargin()))
            word("li", v);
        if (const int v = toTwips(f.rightMargin()))
            word("ri", v);
        if (const int v = toTwips(f.topMargin()))
            word("sb", v);
        if (const int v = toTwips(f.bottomMargin()))
            word("sa", v);
        // The raw values stored by the reader take precedence, so \sl and \slmult come back
        // exactly as read. Otherwise the value is worked out from Qt's height: for example, 150%
        // proportional gives \sl360\slmult1, and a fixed height gives a negative \sl.
        if (f.hasProperty(text::LineSpacingValueProperty)) {
            word("sl", f.intProperty(text::LineSpacingValueProperty));
            word("slmult", f.intProperty(text::LineSpacingRuleProperty) ? 1 : 0);
        } else {
            switch (f.lineHeightType()) {
            case QTextBlockFormat::ProportionalHeight:
                word("sl", static_cast<int>(std::lround(f.lineHeight() * 240.0 / 100.0)));
                word("slmult", 1);
                break;
            case QTextBlockFormat::MinimumHeight:
                word("sl", toTwips(f.lineHeight()));
                word("slmult", 0);
                break;
            case QTextBlockFormat::FixedHeight:
                word("sl", -toTwips(f.lineHeight()));
                word("slmult", 0);
                break;
            default: break;
            }
        }
        // Leader and alignment words come before each \tx or \tb. The reader resets them after
        // every stop, so they apply only to the stop they precede.
        for (const text::TabStop &t : text::tabStops(f)) {
            switch (t.leader) {
            case text::TabLeader::Dots: word("tldot"); break;
            case text::TabLeader::Hyphens: word("tlhyph"); break;
            case text::TabLeader::Underline: word("tlul"); break;
            case text::TabLeader::ThickLine: word("tlth"); break;
            case text::TabLeader::Equals: word("tleq"); break;
            default: break;
            }
            // Positions are stored in points and written in whole twips.
            const int pos = static_cast<int>(std::lround(t.position * text::kTwipsPerPoint));
            switch (t.alignment) {
            case text::TabAlignment::Center: word("tqc"); break;
            case text::TabAlignment::Right: word("tqr"); break;
            case text::TabAlignment::Decimal: word("tqdec"); break;
            default: break;
            }
            word(t.alignment == text::TabAlignment::Bar ? "tb" : "tx", pos);
        }
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            word("pagebb");
        // A list gets its \ls number the first time one of its paragraphs is written. This is its
        // position in lists_ plus 1, matching the \lsN entries in header().
        if (const QTextList *list = block.textList()) {
            auto it = listIndex_.constFind(list);
            int ls;
            if (it == listIndex_.constEnd()) {
                lists_.append(list);
                ls = static_cast<int>(lists_.size());
                listIndex_.insert(list, ls);
            } else {
                ls = *it;
            }
            word("ls", ls);
            // The list's indent is written as \ilvl, clamped to the 9 levels in the list table.
            word("ilvl", std::clamp(list->format().indent(), 0, 8));
        }
        // The kept paragraph words are written as stored, without renumbering.
        if (f.hasProperty(text::KeptParagraphProperty)) {
            body_.append(f.property(text::KeptParagraphProperty).toByteArray());
            needSpace_ = true;
        }
    }

    RunState stateOf(const QTextCharFormat &f) {
        RunState s;
        const QStringList families = f.fontFamilies().toStringList();
        // The first family is used. Any font used here joins the font table.
        s.font = fontIndex(families.isEmpty() || families.first().isEmpty() ? defaultFamily_ : families.first());
        const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultSize_;
        // The size is rounded to whole half-points and clamped to 2..3276. For example, 10.5 pt
        // becomes \fs21.
        s.halfPoints = std::clamp(static_cast<int>(std::lround(size * 2)), 2, 3276);
        // DemiBold and any heavier weight are written as bold.
        s.bold = f.fontWeight() >= QFont::DemiBold;
        s.italic = f.fontItalic();
        s.strike = f.fontStrikeOut();
        s.underline = f.underlineStyle();
        // Spell-check underlines are not part of the document's formatting, so they are written as
        // no underline.
        if (s.underline == QTextCharFormat::SpellCheckUnderline)
            s.underline = QTextCharFormat::NoUnderline;
        s.vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                     : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2 : 0;
        if (const double offset = f.baselineOffset(); offset != 0)
            s.raise = std::clamp(static_cast<int>(std::lround(offset * s.halfPoints / 100.0)), -3276, 3276);
        // Colours are written only for explicit brushes with a style. Otherwise the index stays 0
        // (auto).
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            s.foreground = colourIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            s.background = colourIndex(f.background().color());
        return s;
    }

    void switchTo(const RunState &s) {
        if (s.font != cur_.font) word("f", s.font);
        if (s.halfPoints != cur_.halfPoints) word("fs", s.halfPoints);
        if (s.bold != cur_.bold) s.bold ? word("b") : word("b", 0);
        if (s.italic != cur_.italic) s.italic ? word("i") : word("i", 0);
        if (s.strike != cur_.strike) s.strike ? word("strike") : word("strike", 0);
        if (s.underline != cur_.underline) {
            switch (s.underline) {
            case QTextCharFormat::SingleUnderline: word("ul"); break;
            case QTextCharFormat::DashUnderline: word("uldash"); break;
            case QTextCharFormat::DotLine: word("uld"); break;
            case QTextCharFormat::DashDotLine: word("uldashd"); break;
            case QTextCharFormat::DashDotDotLine: word("uldashdd"); break;
            case QTextCharFormat::WaveUnderline: word("ulwave"); break;
            default: word("ulnone"); break;
            }
        }
        if (s.vertical != cur_.vertical) word(s.vertical == 1 ? "super" : s.vertical == 2 ? "sub" : "nosupersub");
        if (s.raise != cur_.raise) s.raise < 0 ? word("dn", -s.raise) : word("up", s.raise);
        if (s.foreground != cur_.foreground) word("cf", s.foreground);
        // The highlight number is an index into \colortbl, like \cf.
        if (s.background != cur_.background) word("highlight", s.background);
        cur_ = s;
    }

    void openLink(const QString &href) {
        QString target = href;
        // Backslashes are doubled and quotes are percent-encoded so the quoted target stays whole
        // inside the field instruction. text() then escapes it again for RTF. For example, a\b
        // becomes a\\b in the instruction and a\\\\b in the file.
        target.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        target.replace(QLatin1Char('"'), QLatin1String("%22"));
        raw("{\\field{\\*\\fldinst{HYPERLINK \"");
        text(target);
        raw("\"}}{\\fldrslt{");
        // The key is the unchanged href. writeRuns compares it with each later fragment's href.
        open_.push_back(OpenGroup{OpenGroup::Link, href.toUtf8(), cur_});
    }

    // What the writer needs of a character format, worked out once per format of the document.
    struct FormatInfo {
        // The run state is computed once per character format. Any fonts and colours it needs are
        // registered at that point.
        RunState state;
        QByteArray href, field, annotation;
        bool inlineKept = false, note = false, noteMark = false, image = false;
    };
    // Keyed by the document's character-format index, since fragments that share an index share
    // one format.
    QHash<int, FormatInfo> formats_;

    FormatInfo formatInfo(const QTextFragment &fragment) {
        const int index = fragment.charFormatIndex();
        auto it = formats_.constFind(index);
        if (it != formats_.constEnd())
            return *it;
        const QTextCharFormat f = fragment.charFormat();
        FormatInfo info;
        if (f.isAnchor())
            info.href = f.anchorHref().toUtf8();
        if (f.hasProperty(text::KeptFieldProperty))
            info.field = f.property(text::KeptFieldProperty).toByteArray();
        if (f.hasProperty(text::KeptAnnotationProperty))
            info.annotation = f.property(text::KeptAnnotationProperty).toByteArray();
        info.inlineKept = f.hasProperty(text::KeptInlineProperty);
        info.note = f.hasProperty(text::KeptNoteProperty);
        info.noteMark = f.hasProperty(text::NoteIdProperty);
        info.image = f.isImageFormat();
        info.state = stateOf(f);
        if (!info.annotation.isEmpty())
            info.state.background = 0;  // the mark of an annotation, not its format
        formats_.insert(index, info);
        return info;
    }

    // For each fragment, the groups it no longer carries are closed, any new field, link or
    // annotation is opened, the run properties are switched, and then the content is written.
    void writeRuns(const QTextBlock &block, bool mayCarry) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const FormatInfo info = formatInfo(fragment);
            const QByteArray &href = info.href;
            const QByteArray &field = info.field;
            const QByteArray &annotation = info.annotation;
            // A group stays open only while the fragment carries the same non-empty key of that
            // kind.
            auto wanted = [&](const OpenGroup &g) {
                const QByteArray &key = g.kind == OpenGroup::Link ? href : g.kind == OpenGroup::Field ? field : annotation;
                return !key.isEmpty() && key == g.key;
            };
            // What is no longer wanted closes, with everything inside it.
            size_t keep = 0;
            // Open groups are kept from the outermost while each one is still wanted. The first
            // one that is not wanted closes together with everything inside it. For example, with
            // [field F, link L] open and a fragment with field F and no link, only the link
            // closes.
            while (keep < open_.size() && wanted(open_[keep]))
                ++keep;
            while (open_.size() > keep)
                closeInnermost();
            // A kept inline piece goes before the fragment's text, and any field, link or
            // annotation it opens.
            if (info.inlineKept)
                writeKept(fragment.charFormat().property(text::KeptInlineProperty));
            auto isOpen = [&](OpenGroup::Kind kind) {
                return std::any_of(open_.begin(), open_.end(), [&](const OpenGroup &g) { return g.kind == kind; });
            };
            // Fields go outside links: a table of contents is one field of many links.
            if (!field.isEmpty() && !isOpen(OpenGroup::Field))
                openField(field);
            if (!href.isEmpty() && !isOpen(OpenGroup::Link))
                openLink(QString::fromUtf8(href));
            if (!annotation.isEmpty() && !isOpen(OpenGroup::Annotation))
                openAnnotation(annotation);
            switchTo(info.state);
            if (info.image) {
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                // Each character of an image fragment is one object replacement character, so one
                // picture is written per character.
                for (int i = 0; i < fragment.length(); ++i)
                    writeObjectOrPicture(image);
                continue;
            }
            if (!info.note && !info.noteMark) {
                text(fragment.text());
                continue;
            }
            // A fragment that carries a note or a note mark holds the mark's shown text. The
            // written mark (\chftn) stands for it, so the text is taken off.
            QString shown = fragment.text();
            if (info.note) {
                const KeptRtf note = KeptRtf::decode(fragment.charFormat().property(text::KeptNoteProperty).toByteArray());
                const QString mark = noteMarkText(note.number, note.endnote);
                // The first time a note is written, its shown mark is dropped from the text, and
                // any other text of the fragment is dropped with it. When the note was already
                // written, writeNote writes nothing and the whole text is kept.
                if (writeNote(note))
                    shown = shown.startsWith(mark) ? shown.mid(mark.size()) : QString();
            } else {
                // The mark inside a note's own text.
                raw("{\\chftn}");
                // Inside a note's own paragraphs, the mark text of the note being written is
                // removed after {\chftn}. Anything else in the fragment is dropped.
                shown = !noteMark_.isEmpty() && shown.startsWith(noteMark_) ? shown.mid(noteMark_.size()) : QString();
            }
            text(shown);
        }
        // A field that goes on in the next paragraph stays open.
        size_t carry = 0;
        // Only a field that is the outermost open group can carry over. The next block in the same
        // frame must start with the same field piece. The field's inner groups, such as links,
        // still close here.
        if (mayCarry && !open_.empty() && open_.front().kind == OpenGroup::Field) {
            const QTextBlock following = block.next();
            const auto first = following.isValid() ? following.begin() : QTextBlock::iterator();
            if (following.isValid() && !first.atEnd() && sameFlow(block, following) &&
                first.fragment().charFormat().property(text::KeptFieldProperty).toByteArray() == open_.front().key)
                carry = 1;
        }
        while (open_.size() > carry)
            closeInnermost();
    }

    // ---- pictures -------------------------------------------------------------------------
    void hexInto(const QByteArray &bytes) {
        // Every 64 input bytes add a line break. For example, 130 bytes take 260 digits plus 2
        // breaks (after bytes 64 and 128), 264 characters in all.
        const qsizetype start = body_.size();
        body_.resize(start + bytes.size() * 2 + bytes.size() / 64 * 2);
        char *out = body_.data() + start;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            *out++ = kHex[b >> 4];
            *out++ = kHex[b & 15];
            // A CRLF goes after every 64th byte, which keeps the hex data in lines of 128 digits.
            if ((i & 63) == 63) {
                *out++ = '\r';
                *out++ = '\n';
            }
        }
        body_.resize(out - body_.data());
    }

    // A picture that shows an embedded object is written as the object, with its data as it
    // came and the picture as its result.
    void writeObjectOrPicture(const QTextImageFormat &f) {
        // An image with object data is written as an embedded object. Without object data it is
        // written only as a picture.
        const QByteArray data = f.property(text::ObjectDataProperty).toByteArray();
        if (data.isEmpty()) {
            writePicture(f);
            return;
        }
        // The class name keeps only printable ASCII characters other than backslash and braces, so
        // it cannot end the \objclass group early.
        QByteArray className;
        for (const QChar c : f.stringProperty(text::ObjectClassProperty))
            if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'\\' && c != u'{' && c != u'}')
                className.append(static_cast<char>(c.unicode()));
        raw("{\\object\\objemb{\\*\\objclass ");
        body_.append(className);
        raw("}");
        // The object size is written only when the format gives a positive width or height.
        if (f.width() > 0)
            word("objw", toTwips(f.width()));
        if (f.height() > 0)
            word("objh", toTwips(f.height()));
        // The object data is written as it came, in hex. The picture goes in \result as what
        // readers show.
        raw("{\\*\\objdata\r\n");
        hexInto(data);
        raw("}{\\result ");
        writePicture(f);
        raw("}}");
    }

    void writePicture(const QTextImageFormat &f) {
        QByteArray bytes = f.property(text::PictureSourceProperty).toByteArray();
        QString kind = f.stringProperty(text::PictureKindProperty);
        static const QStringList kept{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("emf"),
                                      QStringLiteral("wmf"), QStringLiteral("dib"), QStringLiteral("pict")};
        // A metafile with its bytes and size is written from them: one that was never shown is
        // not drawn for writing.
        const bool metafile = kind == QLatin1String("wmf") || kind == QLatin1String("emf");
        // The image is looked up in the document's resources unless the picture is a metafile with
        // its own bytes and a positive size. That image gives the pixel size, or the PNG bytes
        // when no usable stored bytes exist.
        QImage image;
        if (!metafile || bytes.isEmpty() || f.width() <= 0 || f.height() <= 0) {
            const QVariant res = doc_->resource(QTextDocument::ImageResource, QUrl(f.name()));
            if (res.typeId() == QMetaType::QImage)
                image = res.value<QImage>();
            else if (res.typeId() == QMetaType::QPixmap)
                image = res.value<QPixmap>().toImage();
        }
        // Stored bytes are written only when they are of a kind listed above. Otherwise the image
        // is encoded as PNG, and when there is no image either, nothing is written.
        if (bytes.isEmpty() || !kept.contains(kind)) {
            if (image.isNull())
                return;
            bytes.clear();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            kind = QStringLiteral("png");
        }
        // The goal size comes from the format. Without one it comes from the image's pixel size,
        // and without an image it is 96 units.
        const double wUnits = f.width() > 0 ? f.width() : (image.isNull() ? 96 : image.width());
        const double hUnits = f.height() > 0 ? f.height() : (image.isNull() ? 96 : image.height());
        raw("{\\pict");
        if (kind == QLatin1String("png")) word("pngblip");
        else if (kind == QLatin1String("jpeg")) word("jpegblip");
        else if (kind == QLatin1String("emf")) word("emfblip");
        else if (kind == QLatin1String("wmf")) word("wmetafile", 8);
        else if (kind == QLatin1String("dib")) word("dibitmap", 0);
        else word("macpict");
        // Metafile sizes are in hundredths of a millimetre: 1440 twips gives 2540.
        if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
            // From the goal size as written (whole twips), so that reading it back gives the same.
            word("picw", static_cast<int>(std::lround(toTwips(wUnits) * 2540.0 / 1440.0)));
            word("pich", static_cast<int>(std::lround(toTwips(hUnits) * 2540.0 / 1440.0)));
        } else {
            // Other pictures give their pixel size. When no image was loaded, the size in units is
            // used instead.
            word("picw", image.isNull() ? static_cast<int>(wUnits) : image.width());
            word("pich", image.isNull() ? static_cast<int>(hUnits) : image.height());
        }
        // The goal size is written in twips, through the same toTwips used for every other length.
        word("picwgoal", toTwips(wUnits));
        word("pichgoal", toTwips(hUnits));
        body_.append("\r\n");
        hexInto(bytes);
        raw("}");
    }
};

}  // namespace

// A new Writer is used for each document, so the font, colour and list tables and the set of
// written pieces start empty for every call.
QByteArray write(const QTextDocument *document) {
    Writer writer(document);
    return writer.run();
}

}  // namespace ru4::rtf::detail
