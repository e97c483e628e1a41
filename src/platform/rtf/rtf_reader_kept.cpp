// RTF reader: what the editor does not show is kept with the document to be written back in
// its place (document and section settings, headers and footers, bookmarks, drawings, frame
// words, field instructions); text boxes, footnotes, endnotes and annotations are shown.
//
// Where a kept piece goes depends on where it stands: before the first paragraph it belongs to
// the document, after a section break to the paragraph that starts the next section, inside a
// paragraph to the next character (or to the paragraph's end when no character follows).

#include "platform/rtf/rtf_reader.h"

#include "platform/picture/lazy_pictures.h"

#include <QTextDocumentFragment>
#include <QTextFrame>

#include <cctype>

namespace ru4::rtf::detail::reading {

namespace {

// Groups kept for the document wherever they stand.
constexpr Word kDocumentGroups[] = {"info", "docvar", "userprops", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc",
                                    "ftncn", "aftncn"};
// Groups kept where they stand (document, section or character).
constexpr Word kPlacedGroups[] = {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
                                  "bkmkstart", "bkmkend", "atrfstart", "atrfend", "xe", "tc", "pnseclvl", "shpgrp"};
// Parts of an annotation kept with its text.
constexpr Word kAnnotationParts[] = {"atndate", "atnref", "atntime", "atnicn", "atnparent"};
// Words that the writer puts in a header of its own.
constexpr Word kNotKeptWords[] = {"rtf", "ansi", "ansicpg", "mac", "pc", "pca", "deff", "adeff", "fromtext",
                                  "fromhtml", "uc", "chftn", "chatn", "chdate", "chpgn"};
// Paragraph words that place a paragraph in a frame.
constexpr Word kFrameWords[] = {
    "posx", "posxc", "posxi", "posxo", "posxl", "posxr", "posy", "posyc", "posyb", "posyt", "posyil", "posyin",
    "posyout", "posnegx", "posnegy", "absw", "absh", "phmrg", "phpg", "phcol", "pvmrg", "pvpg", "pvpara",
    "dxfrtext", "dfrmtxtx", "dfrmtxty", "nowrap", "overlay", "absnoovrlp", "abslock", "dropcapli", "dropcapt",
    "wrapdefault", "wraparound", "wraptight", "wrapthrough", "frmtxlrtb", "frmtxtbrl", "frmtxbtlr", "frmtxlrtbv",
    "frmtxtbrlv"};
constexpr qsizetype kMaxFrameWords = 1024;

template <size_t N>
bool isOneOf(Word w, const Word (&list)[N]) {
    for (const Word name : list)
        if (w == name)
            return true;
    return false;
}

int charsetOf(int codePage) {
    switch (codePage) {
    case 1252: return 0;
    case 10000: return 77;
    case 932: return 128;
    case 949: return 129;
    case 936: return 134;
    case 950: return 136;
    case 1253: return 161;
    case 1254: return 162;
    case 1258: return 163;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1251: return 204;
    case 874: return 222;
    case 1250: return 238;
    case 437: return 254;
    case 850: return 255;
    default: return 1;  // the default charset
    }
}

bool isSymbolFont(const QString &name) {
    static const QStringList fonts{QStringLiteral("Symbol"), QStringLiteral("Wingdings"), QStringLiteral("Wingdings 2"),
                                   QStringLiteral("Wingdings 3"), QStringLiteral("Webdings"), QStringLiteral("Marlett"),
                                   QStringLiteral("MT Extra"), QStringLiteral("ZapfDingbats")};
    return fonts.contains(name, Qt::CaseInsensitive);
}

// The first word of a field instruction, in capitals.
QString fieldName(const QString &instruction) {
    const QString t = instruction.trimmed();
    qsizetype end = 0;
    while (end < t.size() && !t.at(end).isSpace() && t.at(end) != QLatin1Char('\\'))
        ++end;
    return t.left(end).toUpper();
}

}  // namespace

// ---- kept groups and words ---------------------------------------------------------------

bool Reader::keptDestination(Word w) {
    GroupState &s = state();
    if (s.dest == Dest::Shape) {
        if (w == "shpinst")
            return true;  // read on: it holds the text box
        if (w == "shptxt" || w == "dptxbxtext") {
            if (!redirect_ && !shapeHasText_ && annotationDepth_ == 0)
                beginTextBox();
            else
                s.dest = Dest::Skip;
            return true;
        }
        if (w == "shprslt") {
            if (shapeHasText_) {
                // The text box's text again, for readers that know no shapes: left out.
                shapeResultStart_ = s.start;
                s.dest = Dest::Skip;
            } else {
                s.dest = Dest::Normal;
            }
            return true;
        }
        if (w == "sp" || w == "sn" || w == "sv") {
            s.dest = Dest::Skip;
            return true;
        }
        return false;
    }
    if (s.dest != Dest::Normal || keptDepth_ != 0)
        return false;
    if (w == "stylesheet") {
        beginKept(KeptTarget::Styles);
        return true;
    }
    if (isOneOf(w, kDocumentGroups)) {
        beginKept(KeptTarget::Document);
        return true;
    }
    if (annotationDepth_ != 0 && isOneOf(w, kAnnotationParts)) {
        beginKept(KeptTarget::AnnotationInner);
        return true;
    }
    if (w == "atnid" || w == "atnauthor") {
        beginKept(KeptTarget::AnnotationPrefix);
        return true;
    }
    if (isOneOf(w, kPlacedGroups)) {
        beginKept(KeptTarget::Here);
        return true;
    }
    if (w == "shp" || w == "do") {
        if (shapeDepth_ == 0)
            beginShape();
        else
            s.dest = Dest::Skip;
        return true;
    }
    if (w == "footnote") {
        if (!redirect_ && annotationDepth_ == 0)
            beginNote();
        else
            s.dest = Dest::Skip;
        return true;
    }
    if (w == "annotation") {
        if (!redirect_ && annotationDepth_ == 0)
            beginAnnotation();
        else
            s.dest = Dest::Skip;
        return true;
    }
    return false;
}

void Reader::beginKept(KeptTarget target) {
    keptDepth_ = stack_.size();
    keptTarget_ = target;
    state().dest = Dest::Skip;
}

void Reader::finishKept(qsizetype start) {
    const QByteArray raw(data_ + start, pos_ - start);
    switch (keptTarget_) {
    case KeptTarget::Document: keepInto(documentKept_, raw); break;
    case KeptTarget::Styles: keepInto(stylesKept_, raw); break;
    case KeptTarget::AnnotationPrefix: keepInto(annotationPrefix_, raw); break;
    case KeptTarget::AnnotationInner:
        if (!annotationKept_.empty()) {
            KeptRtf k = KeptRtf::decode(annotationKept_.back());
            KeptRtf parts = k;
            parts.rtf.clear();
            keepInto(parts, raw);
            k.after += parts.rtf;
            k.fonts = parts.fonts;
            k.colours = parts.colours;
            annotationKept_.back() = k.encode();
            formatValid_ = false;
        }
        break;
    case KeptTarget::Here:
        keepHere(raw);
        if (raw.startsWith("{\\shpgrp") || raw.startsWith("{\\*\\shpgrp"))
            showGroupText(raw);
        break;
    }
}

void Reader::keepInto(KeptRtf &into, const QByteArray &raw) {
    into.rtf += renumber(raw, [&](NumberKind kind, int n) {
        if (kind == NumberKind::Font) {
            KeptFont f;
            auto it = fonts_.find(n);
            if (it == fonts_.end())
                it = fonts_.find(defaultFont_);
            if (it != fonts_.end()) {
                f.name = it->second.name;
                f.charset = it->second.charset >= 0 ? it->second.charset
                                                    : charsetOf(it->second.codePage > 0 ? it->second.codePage : documentCodePage_);
            } else {
                f.charset = charsetOf(documentCodePage_);
            }
            qsizetype i = into.fonts.indexOf(f);
            if (i < 0) {
                into.fonts.append(f);
                i = into.fonts.size() - 1;
            }
            return static_cast<int>(i);
        }
        const QColor c = n > 0 && n < static_cast<int>(colours_.size()) ? colours_[n] : QColor();
        qsizetype i = into.colours.indexOf(c);
        if (i < 0) {
            into.colours.append(c);
            i = into.colours.size() - 1;
        }
        return static_cast<int>(i);
    });
}

void Reader::keepHere(const QByteArray &raw) {
    if (redirect_) {
        keepInto(inlineKept_, raw);  // inside a text box or note: with its text
        return;
    }
    switch (phase_) {
    case Phase::Prologue: keepInto(documentKept_, raw); break;
    case Phase::BetweenSections: keepInto(beforeKept_, raw); break;
    case Phase::Body: keepInto(inlineKept_, raw); break;
    }
}

// A control word the reader has no use for: settings before the first paragraph and after a
// section break are kept; elsewhere it is dropped.
void Reader::keepWord(Word w, bool hasParam, int param) {
    if (w == "chftn") {
        if (redirect_ && redirect_->kind == Redirect::Note)
            noteMark();
        return;
    }
    if (w == "ftnalt") {
        if (redirect_ && redirect_->kind == Redirect::Note)
            noteEndnote_ = true;
        return;
    }
    if (phase_ == Phase::Body || redirect_ || isOneOf(w, kNotKeptWords))
        return;
    QByteArray raw = "\\" + QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    if (hasParam)
        raw += QByteArray::number(param);
    keepInto(phase_ == Phase::Prologue ? documentKept_ : beforeKept_, raw);
}

void Reader::sectionBreak() {
    if (table_ && newRowPending_ && run_.isEmpty() && !redirect_) {
        // A section break right after a table's last row ends the table: the next section
        // starts with the paragraph after it.
        closeTable();
        state().para.inTable = false;
        state().para.nestLevel = 0;
    } else if (!pendingBlock_ || !run_.isEmpty()) {
        // A section break right after a paragraph mark ends no paragraph of its own.
        endParagraph();
    }
    if (redirect_)
        return;
    ++pages_;
    phase_ = Phase::BetweenSections;
    beforeKept_ = KeptRtf{};
    beforeKept_.sectionBreak = true;
}

// The paragraph's share of what was kept: the section that starts with it, what stood after
// its last character, and the note it belongs to.
void Reader::attachParagraphKept(QTextBlockFormat &f) {
    if (!beforeKept_.isEmpty() && phase_ == Phase::Body && !redirect_) {
        beforeKept_.id = nextKeptId();
        f.setProperty(text::KeptBeforeProperty, beforeKept_.encode());
        beforeKept_ = KeptRtf{};
    }
    if (!inlineKept_.isEmpty()) {
        inlineKept_.id = nextKeptId();
        f.setProperty(text::KeptEndProperty, inlineKept_.encode());
        inlineKept_ = KeptRtf{};
    }
    if (redirect_ && redirect_->kind == Redirect::Note)
        f.setProperty(text::NoteIdProperty, noteId_);
}

void Reader::attachCharacterKept(QTextCharFormat &f) {
    if (inlineKept_.isEmpty())
        return;
    inlineKept_.id = nextKeptId();
    f.setProperty(text::KeptInlineProperty, inlineKept_.encode());
    inlineKept_ = KeptRtf{};
}

bool Reader::frameWord(Word w, bool hasParam, int param) {
    if (!isOneOf(w, kFrameWords))
        return false;
    QByteArray &frame = state().para.frame;
    if (frame.size() < kMaxFrameWords) {
        frame += "\\" + QByteArray(w.data(), static_cast<qsizetype>(w.size()));
        if (hasParam)
            frame += QByteArray::number(param);
    }
    return true;
}

// ---- redirected content: text boxes and notes ----------------------------------------------

void Reader::beginRedirect(Redirect::Kind kind, QTextDocument *target) {
    flushRun();
    Redirect r;
    r.kind = kind;
    r.depth = stack_.size();
    r.cursor = cursor_;
    r.table = table_;
    r.row = row_;
    r.column = column_;
    r.newRowPending = newRowPending_;
    r.cellMovePending = cellMovePending_;
    r.pendingBlock = pendingBlock_;
    r.pendingPageBreak = pendingPageBreak_;
    r.cellRights = cellRights_;
    r.rowLeft = rowLeft_;
    r.rowGap = rowGap_;
    r.oldList = oldList_;
    r.oldListKind = oldListKind_;
    r.listObjects = std::move(listObjects_);
    listObjects_.clear();
    r.inlineKept = std::move(inlineKept_);
    r.phase = phase_;
    redirect_ = std::move(r);
    inlineKept_ = KeptRtf{};
    cursor_ = QTextCursor(target);
    cursor_.movePosition(QTextCursor::End);
    table_ = nullptr;
    newRowPending_ = cellMovePending_ = pendingPageBreak_ = false;
    pendingBlock_ = target->characterCount() > 1;
    oldList_ = nullptr;
    phase_ = Phase::Body;
    // The content starts as a paragraph of its own, outside any table of the text around it.
    state().para = ParaState{};
    state().dest = Dest::Normal;
}

void Reader::endRedirect() {
    flushRun();
    if (!pendingBlock_)
        applyParagraph();
    Redirect r = std::move(*redirect_);
    redirect_.reset();
    cursor_ = r.cursor;
    table_ = r.table;
    row_ = r.row;
    column_ = r.column;
    newRowPending_ = r.newRowPending;
    cellMovePending_ = r.cellMovePending;
    pendingBlock_ = r.pendingBlock;
    pendingPageBreak_ = r.pendingPageBreak;
    cellRights_ = std::move(r.cellRights);
    rowLeft_ = r.rowLeft;
    rowGap_ = r.rowGap;
    oldList_ = r.oldList;
    oldListKind_ = r.oldListKind;
    listObjects_ = std::move(r.listObjects);
    inlineKept_ = std::move(r.inlineKept);
    phase_ = r.phase;
}

void Reader::beginShape() {
    enterBody();
    shapeDepth_ = stack_.size();
    shapeStart_ = state().start;
    shapeHasText_ = false;
    shapeTextEnd_ = -1;
    shapeResultStart_ = shapeResultEnd_ = -1;
    shapePrefix_.clear();
    shapeShownBefore_ = shown_;
    state().dest = Dest::Shape;
}

void Reader::beginTextBox() {
    shapeHasText_ = true;
    shapePrefix_ = QByteArray(data_ + shapeStart_, pos_ - shapeStart_);
    if (!shapePrefix_.endsWith(' ') && !shapePrefix_.endsWith('{'))
        shapePrefix_ += ' ';
    boxDoc_ = std::make_unique<QTextDocument>();
    boxDoc_->setDefaultFont(doc_->defaultFont());
    beginRedirect(Redirect::TextBox, boxDoc_.get());
}

void Reader::finishTextBox() {
    endRedirect();
    shapeTextEnd_ = pos_ - 1;  // the '}' that ends the text
}

void Reader::finishShape(qsizetype end) {
    if (shapeHasText_ && boxDoc_ && shapeTextEnd_ >= shapeStart_) {
        QByteArray after(data_ + shapeTextEnd_, end - shapeTextEnd_);
        if (shapeResultStart_ > shapeTextEnd_ && shapeResultEnd_ > shapeResultStart_ && shapeResultEnd_ <= end)
            after.remove(shapeResultStart_ - shapeTextEnd_, shapeResultEnd_ - shapeResultStart_);
        KeptRtf kept;
        keepInto(kept, shapePrefix_);
        KeptRtf rest = kept;
        rest.rtf.clear();
        keepInto(rest, after);
        kept.after = rest.rtf;
        kept.fonts = rest.fonts;
        kept.colours = rest.colours;
        kept.id = nextKeptId();
        placeTextBox(kept);
    } else if (shown_ == shapeShownBefore_) {
        // A drawing without text or picture: kept as it came.
        keepHere(QByteArray(data_ + shapeStart_, end - shapeStart_));
    }
    boxDoc_.reset();
    shapeHasText_ = false;
}

// The text box's paragraphs go in a framed block just before the paragraph that anchors it.
void Reader::placeTextBox(const KeptRtf &kept) {
    prepare(false);
    if (!limit_.isEmpty())
        return;
    flushRun();
    QTextCursor at(cursor_);
    at.movePosition(QTextCursor::StartOfBlock);
    QTextFrameFormat ff;
    ff.setBorder(1);
    ff.setBorderBrush(QColor(128, 128, 128));
    ff.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    ff.setPadding(text::pointsToUnits(4));
    ff.setMargin(text::pointsToUnits(2));
    ff.setProperty(text::KeptTextBoxProperty, kept.encode());
    QTextFrame *frame = at.insertFrame(ff);
    QTextCursor inside = frame->firstCursorPosition();
    inside.insertFragment(QTextDocumentFragment(boxDoc_.get()));
    // A fragment does not carry its first paragraph's format.
    QTextCursor first = frame->firstCursorPosition();
    first.setBlockFormat(boxDoc_->begin().blockFormat());
    shown_ += boxDoc_->characterCount();
    // Qt leaves an empty paragraph where the frame split the anchor's: joined to the one before.
    const QTextBlock gap = doc_->findBlock(frame->firstPosition() - 1);
    if (!table_ && gap.isValid() && gap.length() == 1 && gap.previous().isValid() &&
        QTextCursor(gap).currentFrame() == QTextCursor(gap.previous()).currentFrame()) {
        QTextCursor join(gap);
        join.deletePreviousChar();
    }
    cursor_ = frame->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    cursor_.movePosition(QTextCursor::EndOfBlock);
}

namespace {

// The index just past the group that opens at rtf[i] (escapes and binary data passed over).
qsizetype groupEnd(const QByteArray &rtf, qsizetype i) {
    int depth = 0;
    while (i < rtf.size()) {
        const char c = rtf[i++];
        if (c == '\\') {
            if (i < rtf.size() && !std::isalpha(static_cast<unsigned char>(rtf[i]))) {
                ++i;  // \{ \} \\ and the other control symbols
                continue;
            }
            const qsizetype name = i;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                ++i;
            const bool bin = rtf.mid(name, i - name) == "bin";
            const qsizetype digits = i;
            while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i])))
                ++i;
            if (bin && i > digits) {
                const qint64 n = rtf.mid(digits, std::min<qsizetype>(i - digits, 12)).toLongLong();
                if (i < rtf.size() && rtf[i] == ' ')
                    ++i;
                i = static_cast<qsizetype>(std::min<qint64>(rtf.size(), i + n));
            }
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return i;
}

// Reading the text of a group's shapes reads RTF within RTF: not again inside that text.
thread_local int groupTextDepth = 0;

}  // namespace

// The text of each shape of a group, shown as text boxes are; the group itself is kept whole
// and written as it came, so these boxes are never written.
void Reader::showGroupText(const QByteArray &group) {
    if (redirect_ || annotationDepth_ != 0 || groupTextDepth > 0 || !limit_.isEmpty())
        return;
    static const QByteArray kText = "\\shptxt";
    qsizetype i = 1;
    while (i < group.size()) {
        const char c = group[i];
        if (c == '\\') {
            i += 2;  // a control symbol's or word's first letter: never a group's start
            continue;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        qsizetype name = i + 1;
        if (group.mid(name, 2) == "\\*")
            name += 2;
        if (group.mid(name, kText.size()) != kText ||
            (name + kText.size() < group.size() && std::isalpha(static_cast<unsigned char>(group[name + kText.size()])))) {
            ++i;  // into the group: the shapes are nested
            continue;
        }
        const qsizetype end = groupEnd(group, i);
        qsizetype from = name + kText.size();
        if (from < end && group[from] == ' ')
            ++from;  // the word's delimiter
        KeptRtf tables;
        keepInto(tables, group.mid(from, end - 1 - from));
        auto box = std::make_unique<QTextDocument>();
        box->setDefaultFont(doc_->defaultFont());
        ReadLimits limits = limits_;
        limits.paragraphs = std::max<qsizetype>(0, limits_.paragraphs - paragraphs_);
        limits.cells = std::max<qsizetype>(0, limits_.cells - cells_);
        limits.pixels = pixelsLeft_;
        ++groupTextDepth;
        const QHash<QUrl, QImage> images = readInto(box.get(), standaloneRtf(tables, tables.rtf), nullptr, limits);
        --groupTextDepth;
        paragraphs_ += box->blockCount();
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            doc_->addResource(QTextDocument::ImageResource, it.key(), it.value());
            images_.insert(it.key(), it.value());
            pixelsLeft_ = std::max<qint64>(0, pixelsLeft_ - qint64(it.value().width()) * it.value().height());
        }
        picture::copyLazyPictures(box.get(), doc_);
        if (!box->isEmpty()) {
            boxDoc_ = std::move(box);
            KeptRtf view;
            view.id = nextKeptId();
            view.shownOnly = true;
            placeTextBox(view);
            boxDoc_.reset();
        }
        i = end;
    }
}

void Reader::beginNote() {
    enterBody();
    if (!notesDoc_) {
        notesDoc_ = std::make_unique<QTextDocument>();
        notesDoc_->setDefaultFont(doc_->defaultFont());
    }
    noteId_ = nextKeptId();
    noteNumber_ = 0;
    noteEndnote_ = false;
    noteMarked_ = false;
    beginRedirect(Redirect::Note, notesDoc_.get());
    if (pendingBlock_) {
        cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
        pendingBlock_ = false;
    }
    noteStart_ = cursor_.position();
}

// The note's mark (\chftn) inside its own text.
void Reader::noteMark() {
    if (noteMarked_)
        return;
    if (!noteNumber_)
        noteNumber_ = noteEndnote_ ? ++endnotes_ : ++footnotes_;
    prepare(false);
    flushRun();
    QTextCharFormat f = charFormat(state().ch);
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    f.setProperty(text::NoteIdProperty, noteId_);
    cursor_.insertText(noteMarkText(noteNumber_, noteEndnote_), f);
    noteMarked_ = true;
}

void Reader::finishNote() {
    if (!noteNumber_)
        noteNumber_ = noteEndnote_ ? ++endnotes_ : ++footnotes_;
    const QString mark = noteMarkText(noteNumber_, noteEndnote_);
    const QTextCharFormat noteFormat = charFormat(state().ch);
    endRedirect();
    if (!noteMarked_) {
        QTextCursor m(notesDoc_.get());
        m.setPosition(std::min<qsizetype>(noteStart_, notesDoc_->characterCount() - 1));
        QTextCharFormat f = noteFormat;
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        f.setProperty(text::NoteIdProperty, noteId_);
        m.insertText(mark, f);
        // The mark's paragraph belongs to the note even where Qt made it (before a table).
        QTextBlockFormat bf = m.blockFormat();
        if (!bf.hasProperty(text::NoteIdProperty)) {
            bf.setProperty(text::NoteIdProperty, noteId_);
            m.setBlockFormat(bf);
        }
    }
    // The mark in the text carries the note.
    KeptRtf kept;
    kept.id = noteId_;
    kept.number = noteNumber_;
    kept.endnote = noteEndnote_;
    prepare(false);
    if (!limit_.isEmpty())
        return;
    flushRun();
    QTextCharFormat f = charFormat(state().ch);
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    f.setProperty(text::KeptNoteProperty, kept.encode());
    attachCharacterKept(f);
    cursor_.insertText(mark, f);
    shown_ += mark.size();
}

// All notes in a section of their own at the end of the document.
void Reader::placeNotes() {
    if (!notesDoc_ || notesDoc_->isEmpty())
        return;
    QTextCursor end(doc_);
    end.movePosition(QTextCursor::End);
    QTextFrameFormat ff;
    ff.setProperty(text::NotesSectionProperty, true);
    ff.setTopMargin(text::pointsToUnits(12));
    ff.setBorder(1);
    ff.setBorderBrush(QColor(160, 160, 160));
    ff.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    ff.setPadding(text::pointsToUnits(4));
    QTextFrame *frame = end.insertFrame(ff);
    QTextCursor inside = frame->firstCursorPosition();
    inside.insertFragment(QTextDocumentFragment(notesDoc_.get()));
    QTextCursor first = frame->firstCursorPosition();
    first.setBlockFormat(notesDoc_->begin().blockFormat());
}

// ---- annotations -----------------------------------------------------------------------

// The annotation's text is shown where it stands, marked; its author and the rest are kept.
void Reader::beginAnnotation() {
    enterBody();
    KeptRtf kept = std::move(annotationPrefix_);
    annotationPrefix_ = KeptRtf{};
    kept.id = nextKeptId();
    annotationKept_.push_back(kept.encode());
    annotationDepth_ = stack_.size();
    state().ch.annotation = static_cast<int>(annotationKept_.size());
}

// ---- fields ----------------------------------------------------------------------------

// The instruction has been read: a hyperlink becomes a link; any other field keeps its
// instruction with the characters of its result.
void Reader::fieldInstructionDone(qsizetype start) {
    const QString inst = fieldInstruction_.trimmed();
    if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
        state().ch.href = hyperlinkTarget();
        return;
    }
    fieldInstruction_.clear();
    if (fields_.empty() || fields_.back().depth != stack_.size())
        return;
    KeptRtf kept;
    keepInto(kept, QByteArray(data_ + start, pos_ - start));
    kept.id = nextKeptId();
    fieldKept_.push_back(kept.encode());
    state().ch.field = static_cast<int>(fieldKept_.size());
    fields_.back().instruction = inst;
    fields_.back().symbol = fieldName(inst) == QLatin1String("SYMBOL");
    fields_.back().raw = QByteArray(data_ + start, pos_ - start);
}

// The field has ended: SYMBOL shows its character, PAGE and NUMPAGES without a result their
// value.
void Reader::finishField(const GroupState &closing) {
    const FieldState field = fields_.back();
    fields_.pop_back();
    if (closing.ch.field == 0 || state().dest != Dest::Normal)
        return;
    const QString name = fieldName(field.instruction);
    QString shown;
    QString family;
    double size = 0;
    bool count = false;
    if (field.symbol) {
        // SYMBOL code [\f "font"] [\s size] [\u] [\a] [\j] [\h]
        const QStringList tokens = field.instruction.mid(6).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const QString number = tokens.value(0);
        const uint code = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? number.mid(2).toUInt(&ok, 16)
                                                                                       : number.toUInt(&ok, 10);
        bool unicode = false;
        const qsizetype f = field.instruction.indexOf(QLatin1String("\\f"));
        if (f >= 0) {
            const qsizetype open = field.instruction.indexOf(QLatin1Char('"'), f);
            const qsizetype close = open >= 0 ? field.instruction.indexOf(QLatin1Char('"'), open + 1) : -1;
            if (close > open)
                family = field.instruction.mid(open + 1, close - open - 1);
        }
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            if (tokens[i] == QLatin1String("\\u"))
                unicode = true;
            else if (tokens[i] == QLatin1String("\\s") && i + 1 < tokens.size())
                size = tokens[i + 1].toDouble();
        }
        if (!ok || code == 0 || code > 0xffff)
            return;
        char16_t c = static_cast<char16_t>(code);
        if (!unicode && code < 256) {
            if (isSymbolFont(family)) {
                c = static_cast<char16_t>(0xf000 + code);  // symbol fonts map their bytes here
            } else if (const char16_t *table = CodePageTable::singleByte(documentCodePage_)) {
                c = table[code];
            }
        }
        if (!isText(c))
            return;
        shown = QString(QChar(c));
    } else if (shown_ == field.shownBefore && name == QLatin1String("PAGE")) {
        shown = QString::number(pages_);
    } else if (shown_ == field.shownBefore && name == QLatin1String("NUMPAGES")) {
        shown = QStringLiteral("1");
        count = !redirect_;
    } else if (shown_ == field.shownBefore) {
        // A field without a result: an equation shows its text, a form field its value; any
        // other is kept as it came, to be written back in its place.
        if (name == QLatin1String("EQ"))
            shown = equationText(field.instruction);
        else if (name == QLatin1String("FORMDROPDOWN") || name == QLatin1String("FORMCHECKBOX"))
            shown = formFieldText(field.raw, name == QLatin1String("FORMCHECKBOX"));
        if (shown.isEmpty()) {
            keepHere("{\\field" + field.raw + "{\\fldrslt }}");
            return;
        }
    } else {
        return;
    }
    prepare(false);
    if (!limit_.isEmpty())
        return;
    flushRun();
    QTextCharFormat f = charFormat(closing.ch);
    if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    if (size > 0 && size < 1638)
        f.setFontPointSize(size);
    attachCharacterKept(f);
    const int at = cursor_.position();
    cursor_.insertText(shown, f);
    shown_ += shown.size();
    if (count) {
        // The anchor before the text, the position after it and kept there: what follows is
        // not part of it.
        QTextCursor placed(cursor_);
        placed.setPosition(at);
        placed.setPosition(at + static_cast<int>(shown.size()), QTextCursor::KeepAnchor);
        placed.setKeepPositionOnInsert(true);
        pageCounts_.emplace_back(placed, f);
    }
}

// The text of an equation's instruction (EQ \f(1,2), EQ \o(a,\s\up8(´)) …): its arguments
// without the switches, a fraction as "1/2".
QString Reader::equationText(const QString &instruction) {
    const QString t = instruction.trimmed().mid(2);
    QString out;
    std::vector<bool> fraction;  // per open parenthesis: an argument list of \f
    QString lastSwitch;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'\\' && i + 1 < t.size() && t.at(i + 1).isLetter()) {
            qsizetype j = i + 1;
            while (j < t.size() && t.at(j).isLetter())
                ++j;
            lastSwitch = t.mid(i + 1, j - i - 1).toLower();
            while (j < t.size() && (t.at(j).isDigit() || t.at(j) == u'-'))
                ++j;
            i = j - 1;
        } else if (c == u'\\' && i + 1 < t.size()) {
            out += t.at(++i);  // an escaped character: \, \( …
        } else if (c == u'(') {
            if (fraction.size() >= 64)
                return {};
            fraction.push_back(lastSwitch == QLatin1String("f"));
            lastSwitch.clear();
        } else if (c == u')') {
            if (!fraction.empty())
                fraction.pop_back();
        } else if (c == u',' && !fraction.empty()) {
            if (fraction.back())
                out += u'/';
        } else {
            lastSwitch.clear();
            out += c;
        }
    }
    return out.trimmed();
}

// A drop-down's chosen entry, or a check box as ☐ or ☒, from its \formfield.
QString Reader::formFieldText(const QByteArray &raw, bool checkBox) const {
    auto number = [&](const char *word) {
        const QByteArray w = QByteArray("\\") + word;
        qsizetype at = 0;
        while ((at = raw.indexOf(w, at)) >= 0) {
            at += w.size();
            qsizetype end = at;
            while (end < raw.size() && std::isdigit(static_cast<unsigned char>(raw[end])))
                ++end;
            if (end > at && end - at < 6)
                return raw.mid(at, end - at).toInt();
        }
        return -1;
    };
    int chosen = number("ffres");
    if (chosen < 0 || chosen == 25)
        chosen = std::max(0, number("ffdefres"));
    if (checkBox)
        return chosen == 1 ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
    // The entries: {\*\ffl text}.
    QStringList entries;
    qsizetype at = 0;
    while ((at = raw.indexOf("\\ffl", at)) >= 0 && entries.size() < 256) {
        at += 4;
        if (at < raw.size() && std::isalpha(static_cast<unsigned char>(raw[at])))
            continue;  // \fflN... a longer word
        if (at < raw.size() && raw[at] == ' ')
            ++at;
        const qsizetype end = raw.indexOf('}', at);
        if (end < 0)
            break;
        const QByteArray item = raw.mid(at, end - at);
        QString text;
        const char16_t *table = CodePageTable::singleByte(documentCodePage_);
        for (qsizetype i = 0; i < item.size(); ++i) {
            if (item[i] == '\\' && i + 3 < item.size() && item[i + 1] == '\'') {
                const int b = item.mid(i + 2, 2).toInt(nullptr, 16);
                text += table ? QChar(table[b & 0xff]) : QChar(b & 0xff);
                i += 3;
            } else if (item[i] == '\\' && i + 1 < item.size()) {
                text += QChar(uchar(item[++i]));
            } else {
                text += QChar(uchar(item[i]));
            }
        }
        entries << text;
        at = end;
    }
    return chosen < entries.size() ? entries[chosen] : QString();
}

void Reader::fillPageCounts() {
    for (auto &[c, f] : pageCounts_)
        c.insertText(QString::number(pages_), f);
    pageCounts_.clear();
}

}  // namespace ru4::rtf::detail::reading
