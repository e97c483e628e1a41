// RTF reader: paragraphs, tables and lists.

#include "platform/rtf/rtf_reader.h"

namespace ru4::rtf::detail::reading {

namespace {

QTextListFormat::Style styleOfLevelFormat(int nfc) {
    switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23: return QTextListFormat::ListDisc;
    case 255: return QTextListFormat::ListStyleUndefined;
    default: return QTextListFormat::ListDecimal;
    }
}

QTextListFormat::Style styleOfNumbering(text::Numbering n) {
    switch (n) {
    case text::Numbering::Bullet: return QTextListFormat::ListDisc;
    case text::Numbering::Arabic: return QTextListFormat::ListDecimal;
    case text::Numbering::LowerLetter: return QTextListFormat::ListLowerAlpha;
    case text::Numbering::UpperLetter: return QTextListFormat::ListUpperAlpha;
    case text::Numbering::LowerRoman: return QTextListFormat::ListLowerRoman;
    case text::Numbering::UpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListStyleUndefined;
    }
}

}  // namespace

// Puts the cursor where the next content of the current paragraph goes: into or out of a
// table, into a new row, after a paragraph mark.
void Reader::prepare(bool forceTable) {
    // enterBody runs before anything else, so content never goes into the document before the body
    // has begun. Table membership is read from the current paragraph state, and forceTable lets a
    // cell mark put text into a table even when \intbl was never given.
    enterBody();
    const ParaState &p = state().para;
    const bool wantTable = forceTable || p.inTable || p.nestLevel > 0;
    // Once a paragraph no longer asks for a table, the open table ends here, before its content is
    // placed. This also happens after \pard, because \pard resets inTable.
    if (!wantTable && table_)
        closeTable();
    // Rows and cell moves are applied lazily, on the first content after \row or \cell. A trailing
    // \row therefore never leaves an empty row behind.
    if (wantTable && !table_) {
        openTable();
    } else if (wantTable && newRowPending_) {
        newRowPending_ = false;
        // The cell budget is checked before the row is added. For example, with 10 columns and 3
        // rows, the new row is allowed only if 40 is at most kMaxTableCells.
        if ((table_->rows() + 1) * static_cast<qsizetype>(table_->columns()) > kMaxTableCells) {
            // Too many cells: the rest goes into the last cell as paragraphs.
            pendingBlock_ = true;
        } else if (spend(cells_, table_->columns(), limits_.cells, "table cells")) {
            table_->appendRows(1);
            row_ = table_->rows() - 1;
            column_ = 0;
            // A row whose \cellx list is wider than the table widens the table first, so column 0
            // and later cells exist.
            widenTo(static_cast<int>(cellRights_.size()));
            cursor_ = table_->cellAt(row_, 0).firstCursorPosition();
            pendingBlock_ = false;
        }
    } else if (wantTable && cellMovePending_) {
        cellMovePending_ = false;
        // A cell mark past the last column first tries to add columns. widenTo may refuse because
        // of the column cap, the cell cap or the budget, and then the else branch below runs.
        if (column_ >= table_->columns())
            widenTo(column_ + 1);
        if (column_ < table_->columns()) {
            cursor_ = table_->cellAt(row_, column_).firstCursorPosition();
            pendingBlock_ = false;
        } else {
            // Beyond the last column the cells run on in the last one.
            column_ = table_->columns() - 1;
            // The tab keeps the extra cells' text apart inside the last cell.
            pendingBlock_ = false;
            cursor_.insertText(QStringLiteral("\t"));
        }
    }
    // pendingBlock_ is the paragraph break left by the last \par. It becomes a real block only
    // now, when more content arrives, so a final \par adds no empty paragraph.
    if (pendingBlock_) {
        // When the paragraph budget refuses, no block is inserted and the early return also skips
        // the page-break reset below, so pendingPageBreak_ stays set.
        if (!spend(paragraphs_, 1, limits_.paragraphs, "paragraphs")) {
            pendingBlock_ = false;
            return;
        }
        cursor_.insertBlock(QTextBlockFormat());
        pendingBlock_ = false;
        // The page break from \page goes onto the new block. applyParagraph later keeps it,
        // because it copies PageBreak_AlwaysBefore from the block's current format.
        if (pendingPageBreak_) {
            QTextBlockFormat f = cursor_.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor_.setBlockFormat(f);
        }
    }
    // This is reached with or without an inserted block, so a \page break can only land on the
    // block inserted in this same call.
    pendingPageBreak_ = false;
}

void Reader::openTable() {
    // The column count comes from the \cellx count of the row just defined. It is at least 1 and
    // at most kMaxTableColumns, so a row with no \cellx still gets a one-column table.
    const int columns = std::clamp(static_cast<int>(cellRights_.size()), 1, kMaxTableColumns);
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellSpacing(0);
    // \trgaph becomes the cell padding and \trleft the left margin. Both are clamped to
    // non-negative twips first: up to 1440 for the gap and up to 31680 for the indent.
    tf.setCellPadding(twipsToUnits(std::clamp(rowGap_, 0, 1440)));
    tf.setLeftMargin(twipsToUnits(std::clamp(rowLeft_, 0, 31680)));
    tf.setColumnWidthConstraints(widths(columns));
    // The table follows the paragraph just ended; Qt keeps the block break itself.
    pendingBlock_ = false;
    // When the budget refuses, table_ stays null and the content goes on as ordinary paragraphs.
    // The next prepare with a table wanted tries again.
    if (!spend(cells_, columns + kTableCost, limits_.cells, "table cells"))
        return;
    table_ = cursor_.insertTable(1, columns, tf);
    row_ = 0;
    column_ = 0;
    // A fresh table starts with no pending row or cell move, because its first cell is already the
    // cursor's place.
    newRowPending_ = false;
    cellMovePending_ = false;
    cursor_ = table_->cellAt(0, 0).firstCursorPosition();
}

QList<QTextLength> Reader::widths(int columns) const {
    QList<QTextLength> list;
    int previous = rowLeft_;
    // Each width is the distance from the previous right edge, starting at \trleft. For example,
    // trleft 0 with cellx 2000 and 5000 gives 2000 and 3000 twips. An edge left of the previous
    // one gives 0. Columns beyond the \cellx list get a default QTextLength.
    for (int i = 0; i < columns; ++i) {
        if (i < static_cast<int>(cellRights_.size())) {
            // Both edges may be any 32-bit value: subtract in 64 bits.
            const int w = static_cast<int>(std::clamp<long long>(static_cast<long long>(cellRights_[i]) - previous, 0, 31680));
            previous = cellRights_[i];
            list.append(QTextLength(QTextLength::FixedLength, twipsToUnits(w)));
        } else {
            list.append(QTextLength());
        }
    }
    return list;
}

void Reader::widenTo(int columns) {
    // The width is capped at kMaxTableColumns. When the table is already this wide, or adding the
    // columns to every existing row would pass kMaxTableCells, nothing changes.
    columns = std::min(columns, kMaxTableColumns);
    if (!table_ || columns <= table_->columns())
        return;
    if (static_cast<qsizetype>(table_->rows()) * columns > kMaxTableCells)
        return;
    // Every existing row gains the new columns, so the cost is rows times the added columns. For
    // example, 4 rows widened from 2 to 3 columns cost 4 cells.
    if (!spend(cells_, static_cast<qsizetype>(table_->rows()) * (columns - table_->columns()), limits_.cells,
               "table cells"))
        return;
    table_->appendColumns(columns - table_->columns());
    QTextTableFormat tf = table_->format();
    // The width constraints are rebuilt for all columns from the current \cellx list, so the new
    // columns get their widths too.
    tf.setColumnWidthConstraints(widths(table_->columns()));
    table_->setFormat(tf);
}

void Reader::closeTable() {
    // NextBlock moves from the table's last cell to the block after the table, which later content
    // uses. Clearing pendingBlock_ keeps that block from being followed by an extra empty one.
    cursor_ = table_->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    table_ = nullptr;
    newRowPending_ = false;
    cellMovePending_ = false;
    pendingBlock_ = false;
}

QTextBlockFormat Reader::blockFormat(const ParaState &p, bool listed) const {
    QTextBlockFormat f;
    // align 0 (\ql) sets nothing and leaves the default alignment. The other values come from
    // paragraphWord: 1 is \qr, 2 is \qc, 3 is \qj or \qd.
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignRight); break;
    case 2: f.setAlignment(Qt::AlignHCenter); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (p.left)
        f.setLeftMargin(twipsToUnits(p.left));
    if (p.right)
        f.setRightMargin(twipsToUnits(p.right));
    // listed is passed so that setFirstLineIndent can treat list paragraphs differently. The
    // writer reads the indent back with firstLineIndent using the same flag.
    if (p.first)
        text::setFirstLineIndent(f, twipsToUnits(p.first), listed);
    if (p.before)
        f.setTopMargin(twipsToUnits(p.before));
    if (p.after)
        f.setBottomMargin(twipsToUnits(p.after));
    // The raw \sl value and its rule are stored as properties so the writer can give them back
    // unchanged. The line height below is only what Qt shows. \sl0 sets nothing.
    if (p.lineSpacing) {
        f.setProperty(text::LineSpacingRuleProperty, p.lineMultiple);
        f.setProperty(text::LineSpacingValueProperty, p.lineSpacing);
        // With \slmult, 240 twips is single spacing, so \sl360 gives 150%. The value is clamped so
        // the result lies between about 0.4% and 10000%. Without \slmult, a positive value is a
        // minimum height and a negative one an exact height. For example, -300 gives a fixed
        // height of 300 twips.
        if (p.lineMultiple)
            f.setLineHeight(std::clamp(std::abs(p.lineSpacing), 1, 24000) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(twipsToUnits(std::min(p.lineSpacing, 31680)), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(twipsToUnits(std::min(-static_cast<long long>(p.lineSpacing), 31680LL)), QTextBlockFormat::FixedHeight);
    }
    // Tab stops are also set when the list is empty, as long as the first line hangs (text indent
    // below zero).
    if (!p.tabs.isEmpty() || f.textIndent() < 0)
        text::setTabStops(f, p.tabs);
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!p.frame.isEmpty())
        f.setProperty(text::KeptParagraphProperty, p.frame);
    return f;
}

// The list style the paragraph asks for, or undefined when it is not in a list.
QTextListFormat::Style Reader::listStyle(const ParaState &p) const {
    // For a \ls paragraph, the override number leads to a list id, and the \list with that id
    // gives the level's number format. When no override matches, no list matches, or the level was
    // never defined, a bullet is used.
    if (p.listOverride > 0) {
        const int level = std::clamp(p.listLevel, 0, 8);
        auto o = overrides_.find(p.listOverride);
        if (o != overrides_.end())
            for (const ListDef &l : lists_)
                if (l.id == o->second)
                    return level < static_cast<int>(l.levelFormats.size()) ? styleOfLevelFormat(l.levelFormats[level])
                                                                            : QTextListFormat::ListDisc;
        return QTextListFormat::ListDisc;
    }
    // Old-style \pn numbering is used only when no \ls is given.
    if (p.oldNumbering != text::Numbering::None)
        return styleOfNumbering(p.oldNumbering);
    return QTextListFormat::ListStyleUndefined;
}

// Applies the paragraph's format (and list) to the block the cursor is in.
void Reader::applyParagraph() {
    const ParaState &p = state().para;
    const QTextListFormat::Style style = listStyle(p);
    // Whether the paragraph is in a list changes how the first-line indent is stored, so the style
    // is worked out before the block format.
    QTextBlockFormat f = blockFormat(p, style != QTextListFormat::ListStyleUndefined);
    if (cursor_.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    attachParagraphKept(f);
    cursor_.setBlockFormat(f);
    // A paragraph outside any list also ends an old-style list. The next \pn paragraph then starts
    // a new list instead of continuing the old one.
    if (style == QTextListFormat::ListStyleUndefined) {
        oldList_ = nullptr;
        return;
    }
    // Lists are keyed by override and level, so every paragraph with the same \ls and \ilvl joins
    // the same QTextList, even with other paragraphs in between. Old-style numbering uses key (0,
    // 0) and level 0.
    const int level = p.listOverride > 0 ? std::clamp(p.listLevel, 0, 8) : 0;
    const std::pair<int, int> key{p.listOverride > 0 ? p.listOverride : 0, level};
    QTextList *list = nullptr;
    if (p.listOverride > 0) {
        auto it = listObjects_.find(key);
        if (it != listObjects_.end())
            list = it->second;
    } else if (oldList_ && oldListKind_ == p.oldNumbering) {
        list = oldList_;
    }
    if (list) {
        list->add(cursor_.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(style);
        // The indent carries the level, and the writer reads it back as \ilvl.
        lf.setIndent(level);
        list = cursor_.createList(lf);
        if (p.listOverride > 0)
            listObjects_[key] = list;
    }
    if (p.listOverride == 0) {
        oldList_ = list;
        oldListKind_ = p.oldNumbering;
    }
}

void Reader::endParagraph() {
    lead_ = -1;
    // The order matters: prepare places the cursor (inserting any deferred block), flushRun writes
    // the buffered text there, and applyParagraph formats that block. Setting pendingBlock_ last
    // defers the break to the next content.
    prepare(false);
    flushRun();
    applyParagraph();
    pendingBlock_ = true;
}

void Reader::endCell() {
    // This branch is taken only when the last \par left nothing behind, the table is open, and no
    // row or cell move is waiting.
    if (pendingBlock_ && run_.isEmpty() && table_ && !newRowPending_ && !cellMovePending_) {
        // A paragraph mark just before the cell mark ends the cell's last paragraph, as
        // the cell mark would: it adds no empty paragraph.
        pendingBlock_ = false;
    } else {
        // A cell mark puts its text into a table even without \intbl, because forceTable is true.
        prepare(true);
        flushRun();
        applyParagraph();
    }
    if (!table_)
        return;
    // The move to the next cell is deferred like the row, so prepare performs it when content
    // arrives.
    ++column_;
    cellMovePending_ = true;
    pendingBlock_ = false;
}

void Reader::endRow() {
    // The text before \row is written into the current cell. The row itself is appended only on
    // the next content (see prepare).
    flushRun();
    if (!table_)
        return;
    newRowPending_ = true;
    cellMovePending_ = false;
    pendingBlock_ = false;
    column_ = 0;
}

void Reader::listWord(Word w, int param) {
    // At most 4096 \list groups are kept. Words of any further list then change the last kept one.
    if (w == "list") {
        if (lists_.size() < 4096)
            lists_.push_back(ListDef{});
    } else if (lists_.empty()) {
        // Words that come before any \list are ignored.
        return;
    } else if (w == "listid") {
        lists_.back().id = param;
    } else if (w == "listlevel") {
        // Only the first 9 \listlevel groups of a list are kept, which matches the 0..8 clamp of
        // \ilvl. A \levelnfc after the ninth level overwrites the ninth.
        if (lists_.back().levelFormats.size() < 9)
            lists_.back().levelFormats.push_back(0);
    } else if ((w == "levelnfc" || w == "levelnfcn") && !lists_.back().levelFormats.empty()) {
        lists_.back().levelFormats.back() = param;
    }
}

void Reader::oldNumberingWord(Word w) {
    ParaState &p = state().para;
    if (w == "pnlvlblt") p.oldNumbering = text::Numbering::Bullet;
    else if (w == "pndec") p.oldNumbering = text::Numbering::Arabic;
    else if (w == "pnlcltr") p.oldNumbering = text::Numbering::LowerLetter;
    else if (w == "pnucltr") p.oldNumbering = text::Numbering::UpperLetter;
    else if (w == "pnlcrm") p.oldNumbering = text::Numbering::LowerRoman;
    else if (w == "pnucrm") p.oldNumbering = text::Numbering::UpperRoman;
}

void Reader::setTabStop(int twips, text::TabAlignment align) {
    ParaState &p = state().para;
    // The cap is four times kMaxTabStops. The position is stored in points, so \tx720 becomes 720
    // / kTwipsPerPoint.
    if (p.tabs.size() < text::kMaxTabStops * 4) {
        text::TabStop t;
        t.position = twips / static_cast<double>(text::kTwipsPerPoint);
        t.alignment = align;
        // Bar tabs never carry a leader.
        t.leader = align == text::TabAlignment::Bar ? text::TabLeader::None : p.tabLeader;
        p.tabs.append(t);
    }
    // Alignment and leader apply to one stop only, so they reset after each \tx or \tb.
    // \tqr\tx1000\tx2000 therefore makes only the first stop right-aligned.
    p.tabAlign = text::TabAlignment::Left;
    p.tabLeader = text::TabLeader::None;
}

bool Reader::paragraphWord(Word w, bool hasParam, int param) {
    ParaState &p = state().para;
    auto paraChange = [&] { flushRun(); };
    if (w == "par") {
        // Inside an annotation, \par adds a line separator to the text instead of ending the
        // document's paragraph.
        if (annotationDepth_ != 0)
            special(QChar(QChar::LineSeparator));  // an annotation's text stays on its line
        else
            endParagraph();
        return true;
    }
    if (w == "pard") {
        enterBody();
        flushRun();
        // \pard resets every paragraph property, including inTable. Unless \intbl follows, the
        // next content closes an open table. Row geometry from \trowd and \cellx is kept.
        p = ParaState{};
        return true;
    }
    if (w == "ql") { p.align = 0; return true; }
    if (w == "qr") { p.align = 1; return true; }
    if (w == "qc") { p.align = 2; return true; }
    if (w == "qj" || w == "qd") { p.align = 3; return true; }
    if (w == "li" || w == "lin") { p.left = param; return true; }
    if (w == "ri" || w == "rin") { p.right = param; return true; }
    if (w == "fi") { p.first = param; return true; }
    // Space before and after is never negative.
    if (w == "sb") { p.before = std::max(param, 0); return true; }
    if (w == "sa") { p.after = std::max(param, 0); return true; }
    if (w == "sl") { p.lineSpacing = param; return true; }
    // \slmult without a parameter counts as 1.
    if (w == "slmult") { p.lineMultiple = hasParam ? (param != 0) : 1; return true; }
    if (w == "tqr") { p.tabAlign = text::TabAlignment::Right; return true; }
    if (w == "tqc") { p.tabAlign = text::TabAlignment::Center; return true; }
    if (w == "tqdec") { p.tabAlign = text::TabAlignment::Decimal; return true; }
    if (w == "tldot") { p.tabLeader = text::TabLeader::Dots; return true; }
    if (w == "tlhyph" || w == "tlmdot") { p.tabLeader = text::TabLeader::Hyphens; return true; }
    if (w == "tlul") { p.tabLeader = text::TabLeader::Underline; return true; }
    if (w == "tlth") { p.tabLeader = text::TabLeader::ThickLine; return true; }
    if (w == "tleq") { p.tabLeader = text::TabLeader::Equals; return true; }
    if (w == "tx") { setTabStop(param, p.tabAlign); return true; }
    if (w == "tb") { setTabStop(param, text::TabAlignment::Bar); return true; }
    // The buffered text is flushed before the table state changes, so text written before \intbl
    // stays outside the table.
    if (w == "intbl") { paraChange(); p.inTable = true; return true; }
    // The nesting depth is clamped to 0..64, and a depth above 0 also marks the paragraph as in a
    // table. Nested cells and rows are not built as tables: \nestcell becomes a tab and \nestrow a
    // paragraph end.
    if (w == "itap") { paraChange(); p.nestLevel = std::clamp(param, 0, 64); p.inTable = p.nestLevel > 0; return true; }
    if (w == "ls") { p.listOverride = std::max(param, 0); return true; }
    if (w == "ilvl") { p.listLevel = std::clamp(param, 0, 8); return true; }
    if (w == "pagebb") { p.pageBreakBefore = !hasParam || param != 0; return true; }
    if (w == "cell") { endCell(); return true; }
    if (w == "nestcell") {
        appendText(QStringLiteral("\t"));
        return true;
    }
    if (w == "row") { endRow(); return true; }
    if (w == "nestrow") { endParagraph(); return true; }
    if (w == "trowd") {
        enterBody();
        // \trowd starts a new row definition: its \cellx edges, \trleft and \trgaph start again
        // from empty and zero.
        cellRights_.clear();
        rowLeft_ = 0;
        rowGap_ = 0;
        return true;
    }
    if (w == "cellx") {
        // Each \cellx adds one right edge, up to kMaxTableColumns. While a row is being filled,
        // the open table widens at once, so later cells in this row exist.
        if (cellRights_.size() < kMaxTableColumns)
            cellRights_.push_back(param);
        if (table_ && !newRowPending_)
            widenTo(static_cast<int>(cellRights_.size()));
        return true;
    }
    if (w == "trleft") { rowLeft_ = param; return true; }
    if (w == "trgaph") { rowGap_ = param; return true; }
    if (w == "page") {
        // The paragraph is ended first, so the break goes before the next paragraph.
        endParagraph();
        pendingPageBreak_ = true;
        ++pages_;
        return true;
    }
    if (w == "sect") { sectionBreak(); return true; }
    // Any word not handled here is passed on to frameWord, and its result is returned.
    return frameWord(w, hasParam, param);
}

}  // namespace ru4::rtf::detail::reading
