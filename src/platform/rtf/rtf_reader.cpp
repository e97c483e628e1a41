// RTF reader: the tokenizer, text output, character and document control words.

#include "platform/rtf/rtf_reader.h"

#include <QTextFrame>

namespace ru4::rtf::detail {
namespace reading {

// Dispatches byte by byte. Raw CR and LF are not text in RTF and are dropped. Reading stops early
// only when closeGroup reports that the outermost group has closed.
void Reader::parse() {
    while (pos_ < size_) {
        const char c = data_[pos_];
        if (c == '{') {
            ++pos_;
            openGroup();
        } else if (c == '}') {
            ++pos_;
            if (!closeGroup())
                return;
        } else if (c == '\\') {
            ++pos_;
            controlSequence();
        } else if (c == '\r' || c == '\n') {
            ++pos_;
        } else {
            textBytes();
        }
    }
}

void Reader::openGroup() {
    skipChars_ = 0;
    // Past kMaxDepth, groups are only counted in overflow_, and their contents are ignored until
    // that many closing braces have come.
    if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
        ++overflow_;
        return;
    }
    // Each group starts as a copy of its parent's state, so formatting set inside it is undone
    // when it closes.
    GroupState next = stack_.back();
    next.start = pos_ - 1;
    // groupFirst_ lets word_ try kept destinations only for the first word of the new group.
    groupFirst_ = true;
    if (next.dest == Dest::Picture || next.dest == Dest::ColorTable)
        next.dest = Dest::Skip;  // nothing we read lives in groups inside these
    stack_.push_back(std::move(next));
    started_ = true;
}

// False when the outermost group has closed: the document ends there.
bool Reader::closeGroup() {
    skipChars_ = 0;
    groupFirst_ = false;
    ignorableNext_ = false;
    if (overflow_ > 0) {
        --overflow_;
        return true;
    }
    // A '}' that finds only the base state is ignored before any group has opened, and ends the
    // document after one has.
    if (stack_.size() <= 1)
        return !started_;
    if (redirect_ && redirect_->depth == stack_.size()) {
        // The last paragraph of a note or text box ends with its group: its own properties,
        // not those of the text around it.
        flushRun();
        // pendingBlock_ marks the paragraph as already applied, so the text around the note or box
        // does not apply it a second time.
        if (!pendingBlock_) {
            applyParagraph();
            pendingBlock_ = true;
        }
    }
    GroupState closing = std::move(stack_.back());
    stack_.pop_back();
    // The last font entry may lack its ';', so it is committed when the table closes.
    if (closing.dest == Dest::FontTable)
        commitFont();
    // The stored depths make only the group that started a picture, object or field instruction
    // finish it, not a group nested inside.
    if (closing.dest == Dest::Picture && stack_.size() + 1 == pictureDepth_) {
        finishPicture();
        pictureDepth_ = 0;
    }
    if (objectDepth_ > 0 && stack_.size() + 1 == objectDepth_) {
        finishObject();
        objectDepth_ = 0;
    }
    if (closing.dest == Dest::FieldInstruction && stack_.size() + 1 == fieldInstructionDepth_) {
        fieldInstructionDone(closing.start);
        fieldInstructionDepth_ = 0;
    }
    // Depth counts the base state, so the group just closed sat at stack size + 1.
    const size_t depth = stack_.size() + 1;  // of the group just closed
    if (keptDepth_ == depth) {
        keptDepth_ = 0;
        finishKept(closing.start);
    }
    // Marks where the shape's result group ended, next to where it began.
    if (closing.start == shapeResultStart_)
        shapeResultEnd_ = pos_;
    if (redirect_ && redirect_->depth == depth) {
        if (redirect_->kind == Redirect::TextBox)
            finishTextBox();
        else
            finishNote();
    }
    if (shapeDepth_ == depth) {
        shapeDepth_ = 0;
        finishShape(pos_);
    }
    if (annotationDepth_ == depth)
        annotationDepth_ = 0;
    if (closing.dest == Dest::Field && !fields_.empty() && fields_.back().depth == depth)
        finishField(closing);
    // The paragraph numbering read inside an old-style numbering group is copied up to the
    // paragraph around it; the rest of that group's state is dropped.
    if (closing.dest == Dest::OldNumbering && state().dest == Dest::Normal)
        state().para.oldNumbering = closing.para.oldNumbering;
    if (closing.dest == Dest::ListOverrideTable)
        inListOverride_ = false;
    // False once only the base state is left: the outermost group has closed.
    return stack_.size() > 1;
}

void Reader::controlSequence() {
    if (pos_ >= size_)
        return;
    const char c = data_[pos_];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        const qsizetype start = pos_;
        while (pos_ < size_ && ((data_[pos_] >= 'a' && data_[pos_] <= 'z') || (data_[pos_] >= 'A' && data_[pos_] <= 'Z')))
            ++pos_;
        // All letters are consumed, but the word is cut to kMaxWordLength, so an overlong word
        // cannot match a longer name by accident.
        const Word word(data_ + start, static_cast<size_t>(std::min<qsizetype>(pos_ - start, kMaxWordLength)));
        bool hasParam = false;
        bool negative = false;
        long long value = 0;
        // A '-' counts as a sign only when a digit follows it.
        if (pos_ + 1 < size_ && data_[pos_] == '-' && data_[pos_ + 1] >= '0' && data_[pos_ + 1] <= '9') {
            negative = true;
            ++pos_;
        }
        while (pos_ < size_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
            hasParam = true;
            // The value stops growing past the cap, and clampParam then brings it into int range.
            if (value < 10000000000LL)
                value = value * 10 + (data_[pos_] - '0');
            ++pos_;
        }
        // A single space ends a control word and belongs to it, not to the text.
        if (pos_ < size_ && data_[pos_] == ' ')
            ++pos_;
        const int param = clampParam(negative ? -value : value);
        if (overflow_ > 0) {
            // Inside overflowed groups words are ignored, but \bin data is still skipped so its
            // bytes are not read as braces.
            if (word == "bin" && hasParam)
                skipBinary(param, false);
            return;
        }
        word_(word, hasParam, param);
        return;
    }
    ++pos_;
    if (overflow_ > 0) {
        if (c == '\'')
            pos_ = std::min(size_, pos_ + 2);
        return;
    }
    if (c == '\'') {
        int hi = pos_ < size_ ? hexValue(data_[pos_]) : -1;
        // Both digits must be hex; e.g. \'e9 gives byte 233. A malformed \' drops itself and the
        // next two bytes.
        int lo = pos_ + 1 < size_ ? hexValue(data_[pos_ + 1]) : -1;
        if (hi < 0 || lo < 0) {
            pos_ = std::min(size_, pos_ + 2);
            return;
        }
        pos_ += 2;
        byte(static_cast<unsigned char>(hi * 16 + lo));
        return;
    }
    symbol(c);
}

// Plain bytes, taken in runs where possible.
void Reader::textBytes() {
    if (overflow_ > 0) {
        ++pos_;
        return;
    }
    const Dest dest = state().dest;
    if (dest == Dest::Normal && skipChars_ == 0 && lead_ < 0) {
        const qsizetype start = pos_;
        while (pos_ < size_) {
            const unsigned char b = static_cast<unsigned char>(data_[pos_]);
            if (b == '\\' || b == '{' || b == '}' || b >= 0x80 || b < 0x20)
                break;
            ++pos_;
        }
        if (pos_ > start) {
            appendText(QLatin1StringView(data_ + start, pos_ - start));
            return;
        }
    }
    const unsigned char b = static_cast<unsigned char>(data_[pos_++]);
    // Tab is the only control byte kept as text.
    if (b < 0x20 && b != '\t')
        return;  // control bytes in the text are not part of it
    byte(b);
}

// One byte of text (raw or \'hh) in the current destination.
void Reader::byte(unsigned char b) {
    GroupState &s = state();
    switch (s.dest) {
    case Dest::Normal:
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        appendByte(b);
        return;
    case Dest::FontTable:
        // ';' ends a font name; names are capped at 256 bytes.
        if (b == ';')
            commitFont();
        else if (fontName_.size() < 256)
            fontName_.append(static_cast<char>(b));
        return;
    case Dest::ColorTable:
        if (b == ';') {
            if (colours_.size() < kMaxColours) {
                // An entry with no \red, \green or \blue is "auto", an invalid colour. Otherwise
                // values are clamped to 0–255, so a missing component (still -1) reads as 0 and
                // \red300 as 255.
                if (red_ < 0 && green_ < 0 && blue_ < 0)
                    colours_.push_back(QColor());
                else
                    colours_.push_back(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
            }
            // Resets the components so the next entry starts with none.
            red_ = green_ = blue_ = -1;
        }
        return;
    case Dest::Picture: {
        const int v = hexValue(static_cast<char>(b));
        if (v < 0)
            return;
        // Picture data is hex text. Pairs of digits form bytes ("4a" → 0x4A), and anything that is
        // not hex, such as line breaks, is skipped.
        if (picture_.halfNibble) {
            picture_.data.append(static_cast<char>(picture_.nibble * 16 + v));
            picture_.halfNibble = false;
        } else {
            picture_.nibble = static_cast<char>(v);
            picture_.halfNibble = true;
        }
        return;
    }
    case Dest::ObjectClass:
        if (object_.className.size() < kMaxObjectClass)
            object_.className.append(static_cast<char>(b));
        return;
    case Dest::ObjectData: {
        const int v = hexValue(static_cast<char>(b));
        if (v < 0)
            return;
        if (object_.halfNibble) {
            object_.data.append(static_cast<char>(object_.nibble * 16 + v));
            object_.halfNibble = false;
        } else {
            object_.nibble = static_cast<char>(v);
            object_.halfNibble = true;
        }
        return;
    }
    case Dest::FieldInstruction:
        if (fieldInstruction_.size() < 4096) {
            // The instruction text is decoded with the current font's single-byte table; on
            // multi-byte pages each byte is taken as Latin-1.
            const char16_t *table = CodePageTable::singleByte(codePageOf(s.ch));
            fieldInstruction_.append(table ? QChar(table[b]) : QChar(QLatin1Char(static_cast<char>(b))));
        }
        return;
    default:
        return;
    }
}

void Reader::skipBinary(int count, bool keep) {
    const qsizetype n = std::clamp<qsizetype>(count, 0, size_ - pos_);
    // Binary data is kept only when asked: in object data it goes to the object, otherwise to the
    // picture. In every case pos_ moves past it.
    if (keep && state().dest == Dest::ObjectData)
        object_.data.append(data_ + pos_, n);
    else if (keep)
        picture_.data.append(data_ + pos_, n);
    pos_ += n;
}

// Uses the run's font, or the default font when none is set. It gives that font's code page when
// positive, else the document's.
int Reader::codePageOf(const CharState &ch) const {
    const int id = ch.font >= 0 ? ch.font : defaultFont_;
    auto it = fonts_.find(id);
    if (it != fonts_.end() && it->second.codePage > 0)
        return it->second.codePage;
    return documentCodePage_;
}

void Reader::appendByte(unsigned char b) {
    if (lead_ >= 0) {
        // The trail of a two-byte character, whether it came as \'hh or as a byte, in this
        // group or the next one: decoded in the lead byte's code page.
        const char16_t c = CodePageTable::doubleByte(leadCodePage_, static_cast<unsigned char>(lead_), b);
        // Clearing lead_ before appending means a trail byte is never taken as a lead; a pair with
        // no character (0) is dropped by isText.
        lead_ = -1;
        appendCharacter(c);
        return;
    }
    const int cp = codePageOf(state().ch);
    // On a single-byte page each byte maps straight through its 256-entry table.
    if (const char16_t *table = CodePageTable::singleByte(cp)) {
        appendCharacter(table[b]);
        return;
    }
    // A lead byte adds nothing yet; its character comes with the next byte.
    if (CodePageTable::isLeadByte(cp, b)) {
        lead_ = b;
        leadCodePage_ = cp;
        return;
    }
    appendCharacter(CodePageTable::singleOfDoubleBytePage(cp, b));
}

// One character from \'hh or \u: control characters and the document's own structure
// characters are not text.
bool Reader::isText(char16_t c) {
    // These characters would be taken by QTextDocument as block or frame boundaries, embedded
    // objects or a byte order mark, not as text.
    return !((c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFEFF);
}

void Reader::appendCharacter(char16_t c) {
    if (isText(c))
        appendText(QChar(c));
}

void Reader::flushRun() {
    // run_ holds text not yet inserted, all in runState_'s format, so each run is inserted once.
    if (run_.isEmpty())
        return;
    const QTextCharFormat format = charFormat(runState_);
    // A block length of 1 counts only its separator, so the block has no text yet.
    if (cursor_.block().length() == 1) {  // still empty, so the cursor is at its start
        // A paragraph's own character format (its list number is drawn in it) is that of
        // its first text, not whatever the paragraph before ended with.
        QTextCharFormat own = format;
        // The link is taken off the block's own format, so a link at a paragraph's start does not
        // spread to the whole block.
        own.clearProperty(QTextFormat::AnchorHref);
        own.clearProperty(QTextFormat::IsAnchor);
        cursor_.setBlockCharFormat(own);
    }
    if (!runKept_.isEmpty()) {
        // What was kept before the run stays with its first character.
        QTextCharFormat first = format;
        // The kept data goes on the first character alone, a whole surrogate pair when it starts
        // one, and runKept_ is then cleared so it is attached only once.
        runKept_.id = nextKeptId();
        first.setProperty(text::KeptInlineProperty, runKept_.encode());
        runKept_ = KeptRtf{};
        const qsizetype n = run_.size() > 1 && run_.at(0).isHighSurrogate() ? 2 : 1;
        cursor_.insertText(run_.left(n), first);
        run_.remove(0, n);
        if (run_.isEmpty())
            return;
    }
    cursor_.insertText(run_, format);
    run_.clear();
}

QTextCharFormat Reader::charFormat(const CharState &ch) {
    // Results are cached by CharState; inputs outside it, such as the default font, must clear
    // formatValid_ when they change.
    if (formatValid_ && formatState_ == ch)
        return format_;
    QTextCharFormat f;
    const int id = ch.font >= 0 ? ch.font : defaultFont_;
    auto it = fonts_.find(id);
    if (it != fonts_.end() && !it->second.name.isEmpty())
        f.setFontFamilies(QStringList{it->second.name});
    // Half-points are clamped to 2–3276, which is 1 to 1638 points; e.g. \fs24 → 12 pt.
    f.setFontPointSize(std::clamp(ch.halfPoints, 2, 3276) / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
    if (ch.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(ch.underline);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (ch.raise != 0)  // half-points above (below) the baseline, as a share of the font's size
        f.setBaselineOffset(ch.raise * 100.0 / std::clamp(ch.halfPoints, 2, 3276));
    // Colour index 0 and any index outside the table or naming "auto" leave the default colour.
    if (ch.foreground > 0 && ch.foreground < static_cast<int>(colours_.size()) && colours_[ch.foreground].isValid())
        f.setForeground(colours_[ch.foreground]);
    if (ch.background > 0 && ch.background < static_cast<int>(colours_.size()) && colours_[ch.background].isValid())
        f.setBackground(colours_[ch.background]);
    if (!ch.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(ch.href);
    }
    // Field and annotation numbers are 1-based positions in their kept lists; 0 means none.
    if (ch.field > 0 && ch.field <= static_cast<int>(fieldKept_.size()))
        f.setProperty(text::KeptFieldProperty, fieldKept_[ch.field - 1]);
    if (ch.annotation > 0 && ch.annotation <= static_cast<int>(annotationKept_.size())) {
        f.setProperty(text::KeptAnnotationProperty, annotationKept_[ch.annotation - 1]);
        f.setBackground(QColor(255, 240, 150));  // annotations are marked
    }
    formatState_ = ch;
    format_ = f;
    formatValid_ = true;
    return f;
}

// An open note or text box is closed first, so the text flushed after it goes to the main
// document.
void Reader::finish() {
    // A text box or note the data left open ends here.
    if (redirect_) {
        if (redirect_->kind == Redirect::Note) {
            finishNote();
        } else {
            endRedirect();
            shapeTextEnd_ = size_;
            finishShape(size_);
        }
    }
    flushRun();
    // The last paragraph gets its properties unless already applied, except an empty last block
    // inside a table. There, pending inline kept data is still put on the block unless the block
    // already carries kept end data.
    if (!pendingBlock_ && (cursor_.block().length() > 1 || !table_)) {
        applyParagraph();
    } else if (!inlineKept_.isEmpty() && !cursor_.blockFormat().hasProperty(text::KeptEndProperty)) {
        QTextBlockFormat f = cursor_.blockFormat();
        attachParagraphKept(f);
        cursor_.setBlockFormat(f);
    }
    // Notes and page counts are placed only once all text is in.
    placeNotes();
    fillPageCounts();
    if (!documentKept_.isEmpty() || !stylesKept_.isEmpty()) {
        QTextFrameFormat root = doc_->rootFrame()->frameFormat();
        if (!documentKept_.isEmpty()) {
            // Fresh ids are given just before encoding; both pieces are stored on the root frame's
            // format.
            documentKept_.id = nextKeptId();
            root.setProperty(text::KeptDocumentProperty, documentKept_.encode());
        }
        if (!stylesKept_.isEmpty()) {
            stylesKept_.id = nextKeptId();
            root.setProperty(text::KeptStylesProperty, stylesKept_.encode());
        }
        doc_->rootFrame()->setFrameFormat(root);
    }
}

void Reader::symbol(char c) {
    const Dest dest = state().dest;
    // '*' is noted even in skipped groups, for the word right after it.
    if (c == '*') {
        ignorableNext_ = true;
        return;
    }
    if (dest == Dest::Skip)
        return;
    switch (c) {
    case '\\': case '{': case '}':
        if (dest == Dest::Normal && skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (dest == Dest::Normal)
            appendText(QChar(QLatin1Char(c)));
        else if (dest == Dest::FieldInstruction)
            fieldInstruction_.append(QLatin1Char(c));
        else if (dest == Dest::FontTable)
            fontName_.append(c);
        return;
    case '~': special(QChar(0x00A0)); return;
    case '-': special(QChar(0x00AD)); return;
    case '_': special(QChar(0x2011)); return;
    // A backslash before a line break ends the paragraph, like \par.
    case '\r': case '\n':
        if (dest == Dest::Normal) {
            if (skipChars_ > 0) {
                --skipChars_;
                return;
            }
            endParagraph();
        }
        return;
    case '\t': special(QChar(u'\t')); return;
    // Unknown symbols add nothing, but still use up one fallback character.
    default:
        if (dest == Dest::Normal && skipChars_ > 0)
            --skipChars_;
        return;
    }
}

void Reader::special(QChar ch) {
    if (state().dest != Dest::Normal)
        return;
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    appendText(ch);
}

void Reader::word_(Word w, bool hasParam, int param) {
    GroupState &s = state();
    // The \* mark is consumed at once, so it applies only to the word right after it.
    const bool ignorable = ignorableNext_;
    ignorableNext_ = false;
    // \bin is handled before the Skip check so its data is stepped over in every destination, and
    // it uses up one fallback character.
    if (w == "bin") {
        if (skipChars_ > 0 && s.dest == Dest::Normal)
            --skipChars_;
        skipBinary(hasParam ? param : 0, s.dest == Dest::Picture || s.dest == Dest::ObjectData);
        return;
    }
    if (s.dest == Dest::Skip)
        return;

    // Destinations. Those kept or shown in their own way stand first in their group.
    if (std::exchange(groupFirst_, false) && keptDestination(w))
        return;
    if (destination(w, hasParam, param, ignorable))
        return;
    // An ignorable word that names no known destination makes the whole group skipped.
    if (ignorable) {
        s.dest = Dest::Skip;
        return;
    }

    switch (s.dest) {
    case Dest::FontTable: fontWord(w, param); return;
    case Dest::ColorTable:
        // The components collect until ';' in byte() makes them an entry.
        if (w == "red") red_ = param;
        else if (w == "green") green_ = param;
        else if (w == "blue") blue_ = param;
        return;
    case Dest::Picture: pictureWord(w, hasParam, param); return;
    case Dest::Object:
        if (w == "objw") object_.width = param;
        else if (w == "objh") object_.height = param;
        return;
    case Dest::ListTable: listWord(w, param); return;
    case Dest::ListOverrideTable:
        // Each \lsN inside a \listoverride maps to the \listid read before it; at most 4096 are
        // kept.
        if (w == "listoverride") {
            inListOverride_ = true;
            overrideListId_ = 0;
        } else if (w == "listid") {
            overrideListId_ = param;
        } else if (w == "ls" && inListOverride_ && overrides_.size() < 4096) {
            overrides_[param] = overrideListId_;
        }
        return;
    case Dest::OldNumbering: oldNumberingWord(w); return;
    case Dest::Normal: break;
    default: return;
    }

    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    // Character words are tried first, then paragraph words; whatever is left goes to
    // documentWord.
    if (characterWord(w, hasParam, param))
        return;
    if (paragraphWord(w, hasParam, param))
        return;
    documentWord(w, hasParam, param);
}

bool Reader::characterWord(Word w, bool hasParam, int param) {
    CharState &c = state().ch;
    const bool on = !hasParam || param != 0;
    if (w == "plain") {
        // \plain resets the character formatting but keeps the link, field and annotation, which
        // come from the groups around the text.
        const QString href = c.href;
        const int field = c.field, annotation = c.annotation;
        c = CharState{};
        c.href = href;
        c.field = field;
        c.annotation = annotation;
    } else if (w == "f") c.font = std::max(param, 0);
    else if (w == "fs") c.halfPoints = hasParam && param > 0 ? param : 24;
    else if (w == "b") c.bold = on;
    else if (w == "i") c.italic = on;
    else if (w == "strike" || w == "striked") c.strike = on;
    else if (w == "ul" || w == "ulw" || w == "uldb" || w == "ulth" || w == "ulthd" || w == "ulthdash" || w == "ulhwave" || w == "ululdbwave")
        c.underline = on ? (w == "ulthd" ? QTextCharFormat::DotLine : w == "ulthdash" ? QTextCharFormat::DashUnderline
                            : (w == "ulhwave" || w == "ululdbwave") ? QTextCharFormat::WaveUnderline : QTextCharFormat::SingleUnderline)
                         : QTextCharFormat::NoUnderline;
    else if (w == "uld") c.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline;
    else if (w == "uldash" || w == "ulldash") c.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline;
    else if (w == "uldashd") c.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline;
    else if (w == "uldashdd") c.underline = on ? QTextCharFormat::DashDotDotLine : QTextCharFormat::NoUnderline;
    else if (w == "ulwave") c.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline;
    else if (w == "ulnone") c.underline = QTextCharFormat::NoUnderline;
    else if (w == "super") c.vertical = 1;
    else if (w == "sub") c.vertical = 2;
    else if (w == "nosupersub") c.vertical = 0;
    else if (w == "up") c.raise = std::clamp(hasParam ? param : 6, -3276, 3276);
    else if (w == "dn") c.raise = -std::clamp(hasParam ? param : 6, -3276, 3276);
    else if (w == "cf") c.foreground = std::max(param, 0);
    else if (w == "highlight" || w == "cb" || w == "chcbpat") c.background = std::max(param, 0);
    else if (w == "uc") state().uc = std::clamp(param, 0, 1000);
    else if (w == "u") {
        const int code = param < 0 ? param + 65536 : param;
        appendCharacter(static_cast<char16_t>(code & 0xffff));
        skipChars_ = state().uc;
    } else if (w == "tab") special(QChar(u'\t'));
    else if (w == "line") special(QChar(QChar::LineSeparator));
    else if (w == "emdash") special(QChar(0x2014));
    else if (w == "endash") special(QChar(0x2013));
    else if (w == "bullet") special(QChar(0x2022));
    else if (w == "lquote") special(QChar(0x2018));
    else if (w == "rquote") special(QChar(0x2019));
    else if (w == "ldblquote") special(QChar(0x201C));
    else if (w == "rdblquote") special(QChar(0x201D));
    else if (w == "emspace") special(QChar(0x2003));
    else if (w == "enspace") special(QChar(0x2002));
    else if (w == "qmspace") special(QChar(0x2005));
    else if (w == "zwj") special(QChar(0x200D));
    else if (w == "zwnj") special(QChar(0x200C));
    else if (w == "ltrmark") special(QChar(0x200E));
    else if (w == "rtlmark") special(QChar(0x200F));
    else return false;
    return true;
}

void Reader::documentWord(Word w, bool hasParam, int param) {
    // Only code pages from 1 to 65535 are taken; any other \ansicpg value is ignored.
    if (w == "ansicpg" && hasParam) {
        if (param > 0 && param < 65536)
            documentCodePage_ = param;
    } else if (w == "deff") {
        defaultFont_ = std::max(param, 0);
        // charFormat caches by CharState alone, so a new default font must invalidate the cache.
        formatValid_ = false;
    } else if (w == "pc") {
        documentCodePage_ = 437;
    } else if (w == "pca") {
        documentCodePage_ = 850;
    } else if (w == "mac") {
        documentCodePage_ = 10000;
    } else {
        // Words no other handler knows are handed to keepWord.
        keepWord(w, hasParam, param);
    }
}

}  // namespace reading

QHash<QUrl, QImage> readInto(QTextDocument *document, const QByteArray &data, QString *limit,
                             const ReadLimits &limits) {
    // Building the document is not a user's edit: nothing goes on the undo stack.
    const bool undo = document->isUndoRedoEnabled();
    // Undo and redo are restored to their earlier setting once reading is over.
    document->setUndoRedoEnabled(false);
    reading::Reader reader(document, data, limits);
    QHash<QUrl, QImage> images = reader.run();
    document->setUndoRedoEnabled(undo);
    // The limit is reported after the whole read, whether or not a limit stopped it.
    if (limit)
        *limit = reader.limit();
    return images;
}

}  // namespace ru4::rtf::detail
