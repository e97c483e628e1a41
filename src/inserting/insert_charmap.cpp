/*
 * Shows a character map: a table of named code-point ranges fills an editable list, and choosing a
 * name makes the grid show that range. The grid paints one cell per code point and tracks a
 * selected one that the mouse and the keys move. It floats a magnified label beside the selected
 * cell. The window keeps its own copy of the selection through the grid's selectChar signal, and a
 * double-click or Enter inserts that character into the active editor through the workspace's
 * command guard. The grid ignores any selection outside its range, so setCharRange must come
 * before setCharacter.
 */
#include "inserting/insert_charmap.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "i18n/window_texts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace ru4 {

namespace {

// Ranges are inclusive. The first kListed entries fill the list in this order, and the last two
// are matched only against typed names. The "Undefined" entry covers 0x0000–0x00FF, which is the
// grid's starting range and the list's starting text.
constexpr UnicodeBlock kBlocks[] = {
    {"Alphabetic Presentation Forms", 0xFB00, 0xFB4F},
    {"Arabic", 0x0600, 0x06FF},
    {"Arabic Presentation Forms A", 0xFB50, 0xFDFF},
    {"Arabic Presentation Forms B", 0xFE70, 0xFEFE},
    {"Armenian", 0x0530, 0x058F},
    {"Arrows", 0x2190, 0x21FF},
    {"Basic Latin", 0x0000, 0x007F},
    {"Bengali", 0x0980, 0x09FF},
    {"Block Elements", 0x2580, 0x259F},
    {"Bopomofo", 0x3100, 0x312F},
    {"Bopomofo Extended", 0x31A0, 0x31BF},
    {"Box Drawing", 0x2500, 0x257F},
    {"Braille Patterns", 0x2800, 0x28FF},
    {"Byzantine Musical Symbols", 0x1D000, 0x1D0FF},
    {"C J K Compatibility", 0x3300, 0x33FF},
    {"C J K Compatibility Forms", 0xFE30, 0xFE4F},
    {"C J K Compatibility Ideographs", 0xF900, 0xFAFF},
    {"C J K Compatibility Ideographs Supplement", 0x2F800, 0x2FA1F},
    {"C J K Radicals Supplement", 0x2E80, 0x2EFF},
    {"C J K Symbols And Punctuation", 0x3000, 0x303F},
    {"C J K Unified Ideographs", 0x4E00, 0x9FFF},
    {"C J K Unified Ideographs Extension A", 0x3400, 0x4DB5},
    {"C J K Unified Ideographs Extension B", 0x20000, 0x2A6D6},
    {"Combining Diacritical Marks", 0x0300, 0x036F},
    {"Combining Half Marks", 0xFE20, 0xFE2F},
    {"Combining Marks For Symbols", 0x20D0, 0x20FF},
    {"Control Pictures", 0x2400, 0x243F},
    {"Currency Symbols", 0x20A0, 0x20CF},
    {"Cyrillic", 0x0400, 0x04FF},
    {"Deseret", 0x10400, 0x1044F},
    {"Devanagari", 0x0900, 0x097F},
    {"Dingbats", 0x2700, 0x27BF},
    {"Enclosed Alphanumerics", 0x2460, 0x24FF},
    {"Enclosed C J K Letters And Months", 0x3200, 0x32FF},
    {"General Punctuation", 0x2000, 0x206F},
    {"Geometric Shapes", 0x25A0, 0x25FF},
    {"Georgian", 0x10A0, 0x10FF},
    {"Gothic", 0x10330, 0x1034F},
    {"Greek", 0x0370, 0x03FF},
    {"Greek Extended", 0x1F00, 0x1FFF},
    {"Gujarati", 0x0A80, 0x0AFF},
    {"Gurmukhi", 0x0A00, 0x0A7F},
    {"Half width And Full width Forms", 0xFF00, 0xFFEF},
    {"Hangul Compatibility Jamo", 0x3130, 0x318F},
    {"Hangul Jamo", 0x1100, 0x11FF},
    {"Hangul Syllables", 0xAC00, 0xD7A3},
    {"Hebrew", 0x0590, 0x05FF},
    {"High Private Use Surrogates", 0xDB80, 0xDBFF},
    {"High Surrogates", 0xD800, 0xDB7F},
    {"Hiragana", 0x3040, 0x309F},
    {"Cherokee", 0x13A0, 0x13FF},
    {"Ideographic Description Characters", 0x2FF0, 0x2FFF},
    {"I P A Extensions", 0x0250, 0x02AF},
    {"Kanbun", 0x3190, 0x319F},
    {"Kangxi Radicals", 0x2F00, 0x2FDF},
    {"Kannada", 0x0C80, 0x0CFF},
    {"Katakana", 0x30A0, 0x30FF},
    {"Khmer", 0x1780, 0x17FF},
    {"Lao", 0x0E80, 0x0EFF},
    {"Latin 1 Supplement", 0x0080, 0x00FF},
    {"Latin Extended A", 0x0100, 0x017F},
    {"Latin Extended Additional", 0x1E00, 0x1EFF},
    {"Latin Extended B", 0x0180, 0x024F},
    {"Letterlike Symbols", 0x2100, 0x214F},
    {"Low Surrogates", 0xDC00, 0xDFFF},
    {"Malayalam", 0x0D00, 0x0D7F},
    {"Mathematical Alphanumeric Symbols", 0x1D400, 0x1D7FF},
    {"Mathematical Operators", 0x2200, 0x22FF},
    {"Miscellaneous Symbols", 0x2600, 0x26FF},
    {"Miscellaneous Technical", 0x2300, 0x23FF},
    {"Mongolian", 0x1800, 0x18AF},
    {"Musical Symbols", 0x1D100, 0x1D1FF},
    {"Myanmar", 0x1000, 0x109F},
    {"Number Forms", 0x2150, 0x218F},
    {"Ogham", 0x1680, 0x169F},
    {"Old Italic", 0x10300, 0x1032F},
    {"Optical Character Recognition", 0x2440, 0x245F},
    {"Oriya", 0x0B00, 0x0B7F},
    {"Private Use", 0xE000, 0xF8FF},
    {"Runic", 0x16A0, 0x16FF},
    {"Sinhala", 0x0D80, 0x0DFF},
    {"Small Form Variants", 0xFE50, 0xFE6F},
    {"Spacing Modifier Letters", 0x02B0, 0x02FF},
    {"Specials", 0xFFF0, 0xFFFD},
    {"Syriac", 0x0700, 0x074F},
    {"Tags", 0xE0000, 0xE007F},
    {"Tamil", 0x0B80, 0x0BFF},
    {"Telugu", 0x0C00, 0x0C7F},
    {"Thaana", 0x0780, 0x07BF},
    {"Thai", 0x0E00, 0x0E7F},
    {"Tibetan", 0x0F00, 0x0FFF},
    {"Undefined", 0x0000, 0x00FF},
    {"Unified Canadian Aboriginal Syllabics", 0x1400, 0x167F},
    {"Yi Radicals", 0xA490, 0xA4CF},
    {"Yi Syllables", 0xA000, 0xA48F},
    // Known to the list's handler, not offered in the list.
    {"Ethiopic", 0x1200, 0x137F},
    {"Superscripts And Subscripts", 0x2070, 0x209F},
};
constexpr size_t kListed = 95;
// Adding a block that the list should offer means raising kListed and putting the entry before the
// last two, or this assertion fails.
static_assert(std::size(kBlocks) == kListed + 2);

// fromUcs4 with a length of 1 yields one UTF-16 unit, or a surrogate pair for points above 0xFFFF.
QString textOf(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

}  // namespace

// Only the first kListed entries, in table order, which is the order of the list's items.
std::span<const UnicodeBlock> listedUnicodeBlocks() { return std::span(kBlocks, kListed); }
// The whole table, so that a name typed into the list also matches the two unlisted blocks.
std::span<const UnicodeBlock> knownUnicodeBlocks() { return std::span(kBlocks); }

bool insertableCodePoint(char32_t codePoint) {
    // Anything above the last Unicode code point is rejected before the category lookup.
    if (codePoint > 0x10FFFF)
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate: return false;
    // Among control characters only the tab counts: 0x09 gives true, 0x0A gives false.
    case QChar::Other_Control: return codePoint == u'\t';
    default: return true;
    }
}

// ---- the grid --------------------------------------------------------------------------------

CharMapGrid::CharMapGrid(QWidget *parent) : QAbstractScrollArea(parent) {
    // Strong focus lets a click or Tab give the grid focus, so the arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always present, the viewport width, and so the cell size, does not change when
    // a range becomes long enough to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The zoom label is an unparented top-level tool-tip window, so it can float outside the grid.
    // It takes no focus, so the grid keeps the keyboard. Having no parent also means the
    // destructor must delete it.
    zoomView_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    zoomView_->setObjectName(QStringLiteral("ZoomPanel"));
    zoomView_->setAttribute(Qt::WA_ShowWithoutActivating);
    zoomView_->setAlignment(Qt::AlignCenter);
    zoomView_->setFixedSize(64, 64);
    zoomView_->setFrameShape(QFrame::Box);
    zoomView_->setAutoFillBackground(true);
    // The colours are fixed to black on white whatever the theme's palette is.
    QPalette p = zoomView_->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    zoomView_->setPalette(p);
    QFont big = font();
    big.setPointSize(28);
    zoomView_->setFont(big);
}

// The label has no Qt parent, so nothing else frees it.
CharMapGrid::~CharMapGrid() { delete zoomView_; }

void CharMapGrid::setColumns(int columns) {
    // At least one column, because rowCount, codePointAt, cellRect and resizeEvent all divide by
    // columns_. cell_ keeps its old size until the next resize.
    columns_ = std::max(1, columns);
    updateScrollBar();
    viewport()->update();
}

void CharMapGrid::setCharRange(char32_t first, char32_t last) {
    // Reversed bounds are swapped, and the upper bound is capped at 0x10FFFF.
    if (last < first)
        std::swap(first, last);
    first_ = first;
    last_ = std::min<char32_t>(last, 0x10FFFF);
    // The view goes back to the top row before the scroll range is recomputed for the new row
    // count.
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    // A selection inside the new range is kept. Otherwise it moves to the first code point, and
    // picked_ is cleared so the zoom label stays hidden until the user picks again. No selectChar
    // is emitted here.
    if (selected_ < first_ || selected_ > last_) {
        selected_ = first_;
        picked_ = false;  // nothing of this range has been picked yet
    }
    placeZoom();
    viewport()->update();
}

void CharMapGrid::setCharacter(char32_t codePoint) {
    // Out-of-range points are ignored. In range, picked_ is set and selectChar is emitted even
    // when the point was already selected.
    if (codePoint < first_ || codePoint > last_)
        return;
    selected_ = codePoint;
    picked_ = true;
    ensureVisible(codePoint);
    placeZoom();
    viewport()->update();
    emit selectChar(codePoint);
}

void CharMapGrid::setShowZoomPanel(bool on) {
    zoom_ = on;
    placeZoom();
}

// Reports whether the label is actually on screen, unlike showZoomPanel, which reports the
// setting.
bool CharMapGrid::zoomPanelVisible() const { return zoomView_->isVisible(); }

// Rounds the count of last_ - first_ + 1 points up to whole rows. For 0..0xFF with 20 columns,
// (255 + 20) / 20 = 13 rows, the last holding 16 cells. qint64 keeps the sum from overflowing.
qint64 CharMapGrid::rowCount() const { return (static_cast<qint64>(last_ - first_) + columns_) / columns_; }

void CharMapGrid::updateScrollBar() {
    const int visibleRows = std::max(1, viewport()->height() / cell_);
    // The scroll value counts rows, not pixels. With 13 rows, a 190-pixel viewport and 19-pixel
    // cells, 10 rows fit and the range is 0..3.
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qint64>(0, rowCount() - visibleRows)));
    verticalScrollBar()->setPageStep(visibleRows);
    verticalScrollBar()->setSingleStep(1);
}

QRect CharMapGrid::cellRect(char32_t codePoint) const {
    if (codePoint < first_ || codePoint > last_)
        return {};
    const qint64 index = codePoint - first_;
    // The row is relative to the top visible row, so rows above the view are negative.
    const qint64 row = index / columns_ - verticalScrollBar()->value();
    const int column = static_cast<int>(index % columns_);
    // Rows far outside the view give an empty rect, which keeps the int conversion in range. Row
    // -1 and rows below the viewport still give a rect, which placeZoom tests against the
    // viewport.
    if (row < -1 || row > 10000)
        return {};
    return QRect(column * cell_, static_cast<int>(row) * cell_, cell_, cell_);
}

qint64 CharMapGrid::codePointAt(const QPoint &pos) const {
    // The inverse of cellRect. With 19-pixel cells, scroll value 2 and point (40, 25), column 2
    // and row 1 + 2 = 3 give index 62. Points left of or above the viewport, or right of the last
    // column, give -1.
    if (pos.x() < 0 || pos.y() < 0)
        return -1;
    const int column = pos.x() / cell_;
    // Cells may not fill the viewport width: cell_ is an integer division with a floor of 12, so a
    // strip on the right maps to no code point.
    if (column >= columns_)
        return -1;
    const qint64 index = (pos.y() / cell_ + static_cast<qint64>(verticalScrollBar()->value())) * columns_ + column;
    const qint64 cp = first_ + index;
    return cp <= last_ ? cp : -1;
}

void CharMapGrid::ensureVisible(char32_t codePoint) {
    // Scrolls as little as needed: up until the row is at the top, or down until it is the last
    // fully visible row. Row 15 with 10 visible rows at value 3 becomes value 6.
    const qint64 row = (codePoint - first_) / columns_;
    const int visibleRows = std::max(1, viewport()->height() / cell_);
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(static_cast<int>(row));
    else if (row >= bar->value() + visibleRows)
        bar->setValue(static_cast<int>(row - visibleRows + 1));
}

void CharMapGrid::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().window());
    const qint64 top = verticalScrollBar()->value();
    // One row more than fits whole, so a partly shown bottom row is drawn, but never more rows
    // than remain below the top.
    const int visibleRows = static_cast<int>(std::min<qint64>(viewport()->height() / cell_ + 1, rowCount() - top));
    if (visibleRows <= 0)
        return;
    // Only the cells of the range are drawn: the last row may be partly filled.
    const qint64 lastIndex = static_cast<qint64>(last_ - first_);
    // There are three passes: a base-colour background for cells in range, then the grid lines,
    // then the glyphs, so no line covers a highlight.
    for (int r = 0; r < visibleRows; ++r) {
        // The number of cells in this row. For 0..0xFF with 20 columns, row 12 gets 255 - 240 + 1
        // = 16.
        const int columns = static_cast<int>(std::min<qint64>(columns_, lastIndex - (top + r) * columns_ + 1));
        p.fillRect(QRect(0, r * cell_, columns * cell_, cell_), palette().base());
    }
    p.setPen(palette().mid().color());
    for (int r = 0; r < visibleRows; ++r) {
        const int columns = static_cast<int>(std::min<qint64>(columns_, lastIndex - (top + r) * columns_ + 1));
        for (int c = 0; c < columns; ++c)
            p.drawRect(QRect(c * cell_, r * cell_, cell_, cell_));
    }
    p.setPen(palette().text().color());
    for (int r = 0; r < visibleRows; ++r) {
        for (int c = 0; c < columns_; ++c) {
            const qint64 cp = first_ + (top + r) * columns_ + c;
            if (cp > last_)
                break;
            const QRect cell(c * cell_, r * cell_, cell_, cell_);
            const auto codePoint = static_cast<char32_t>(cp);
            // The selected cell is highlighted inside its border, and the pen is switched for its
            // glyph and restored afterwards.
            if (codePoint == selected_) {
                p.fillRect(cell.adjusted(1, 1, 0, 0), palette().highlight());
                p.setPen(palette().highlightedText().color());
            }
            // Tabs and code points that are not insertable leave the cell empty.
            if (insertableCodePoint(codePoint) && codePoint != u'\t')
                p.drawText(cell, Qt::AlignCenter, textOf(codePoint));
            if (codePoint == selected_)
                p.setPen(palette().text().color());
        }
    }
}

// Any button gives the grid focus, but only the left button over a cell selects.
void CharMapGrid::mousePressEvent(QMouseEvent *event) {
    const qint64 cp = codePointAt(event->position().toPoint());
    if (cp >= 0 && event->button() == Qt::LeftButton)
        setCharacter(static_cast<char32_t>(cp));
    setFocus();
}

void CharMapGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    // Emitted only over a cell. The press before the double-click has already selected it.
    if (event->button() == Qt::LeftButton && codePointAt(event->position().toPoint()) >= 0)
        emit doubleClicked();
}

void CharMapGrid::keyPressEvent(QKeyEvent *event) {
    // Targets are worked out in qint64, so stepping before first_ or past last_ cannot wrap. They
    // are then clamped: from 5 with 20 columns, Up gives -15, which becomes first_.
    qint64 target = selected_;
    const int visibleRows = std::max(1, viewport()->height() / cell_);
    switch (event->key()) {
    case Qt::Key_Left: target -= 1; break;
    case Qt::Key_Right: target += 1; break;
    case Qt::Key_Up: target -= columns_; break;
    case Qt::Key_Down: target += columns_; break;
    case Qt::Key_PageUp: target -= static_cast<qint64>(columns_) * visibleRows; break;
    case Qt::Key_PageDown: target += static_cast<qint64>(columns_) * visibleRows; break;
    case Qt::Key_Home: target = first_; break;
    case Qt::Key_End: target = last_; break;
    // Enter inserts, just as a double-click does.
    case Qt::Key_Return:
    case Qt::Key_Enter: emit doubleClicked(); return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    setCharacter(static_cast<char32_t>(std::clamp<qint64>(target, first_, last_)));
}

void CharMapGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // The cell size follows the width: 390 pixels over 20 columns gives 19. Widths below 12 per
    // column are not followed. The scroll range depends on the cell size, so it is recomputed.
    cell_ = std::max(12, viewport()->width() / columns_);
    updateScrollBar();
    placeZoom();
}

void CharMapGrid::scrollContentsBy(int, int) {
    // Nothing is pixel-scrolled. The paint pass reads the scroll value directly, so a full repaint
    // is enough, and the zoom label moves or hides with its cell.
    viewport()->update();
    placeZoom();
}

void CharMapGrid::showEvent(QShowEvent *event) {
    QAbstractScrollArea::showEvent(event);
    placeZoom();
}

void CharMapGrid::hideEvent(QHideEvent *event) {
    QAbstractScrollArea::hideEvent(event);
    // The label is a separate window and would not hide with the grid on its own.
    zoomView_->hide();
}

// The magnified view floats beside the selected cell while the grid is shown, the view is on
// and a character has been picked; a cell scrolled out of sight hides it.
void CharMapGrid::placeZoom() {
    const QRect cell = cellRect(selected_);
    // The label shows only when the setting is on, something has been picked, the grid is visible
    // and the selected cell overlaps the viewport.
    const bool visible = zoom_ && picked_ && isVisible() && !cell.isEmpty() && viewport()->rect().intersects(cell);
    if (!visible) {
        zoomView_->hide();
        return;
    }
    zoomView_->setText(insertableCodePoint(selected_) && selected_ != u'\t' ? textOf(selected_) : QString());
    // By default the label sits to the right of the cell, centred on it vertically. With a
    // 19-pixel cell and a 64-pixel label, it is shifted up by 32 - 9 = 23 pixels.
    QPoint at = viewport()->mapToGlobal(cell.topRight()) + QPoint(2, -zoomView_->height() / 2 + cell_ / 2);
    // When the label would pass the viewport's right edge, it flips to the cell's left side.
    if (cell.right() + zoomView_->width() > viewport()->width())
        at = viewport()->mapToGlobal(cell.topLeft()) - QPoint(zoomView_->width() + 2, zoomView_->height() / 2 - cell_ / 2);
    zoomView_->move(at);
    zoomView_->show();
    zoomView_->raise();
}

// ---- the window ------------------------------------------------------------------------------

TForm8::TForm8(Workspace &ws, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint), ws_(ws) {
    setObjectName(QStringLiteral("Form8"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(406, 437);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("JvComboBox1"));
    // The list is editable, but typed text never becomes an item. It is matched by name when
    // activated.
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(20);
    for (const UnicodeBlock &b : listedUnicodeBlocks())
        combo_->addItem(QString::fromLatin1(b.name));
    // No item is selected at first. The text shown names the block matching the grid's starting
    // range 0x00–0xFF.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(QStringLiteral("Undefined"));
    grid_ = new CharMapGrid(this);
    grid_->setObjectName(QStringLiteral("JvCharMap1"));
    grid_->setColumns(20);
    grid_->setCharRange(0x0000, 0x00FF);
    grid_->setShowZoomPanel(true);
    // The list and the double-click run through the workspace guard. Selection only records the
    // code point, so it needs no guard.
    connect(combo_, &QComboBox::activated, this, [this] { ws_.guard().run([this] { JvComboBox1Click(); }); });
    connect(grid_, &CharMapGrid::selectChar, this, [this](char32_t cp) { JvCharMap1SelectChar(cp); });
    connect(grid_, &CharMapGrid::doubleClicked, this, [this] { ws_.guard().run([this] { JvCharMap1DblClick(); }); });
    FormCreate();
}

void TForm8::FormCreate() {
    setWindowTitle(ws_.caption());
    ws_.registerTextWindow(this, i18n::TextWindow::CharacterMap);  // its own title
}

void TForm8::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int comboHeight = combo_->sizeHint().height();
    // The layout is manual: the list runs along the top at its hinted height, and the grid fills
    // the rest, which in turn triggers the grid's own resize and cell sizing.
    combo_->setGeometry(0, 0, width(), comboHeight);
    grid_->setGeometry(0, comboHeight, width(), height() - comboHeight);
}

void TForm8::keyPressEvent(QKeyEvent *event) {
    // Only a bare Esc closes. Esc with modifiers, and every other key, go to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm8::closeEvent(QCloseEvent *event) {
    // Turning the zoom setting off hides the floating label, which would otherwise outlive the
    // window on screen.
    FormClose();
    QWidget::closeEvent(event);
}

void TForm8::FormClose() { grid_->setShowZoomPanel(false); }

void TForm8::JvComboBox1Click() {
    // The match is exact and case-sensitive. Text that names no known block leaves the grid as it
    // is.
    const QString text = combo_->currentText();
    for (const UnicodeBlock &b : knownUnicodeBlocks()) {
        if (text == QLatin1String(b.name)) {
            grid_->setCharRange(b.first, b.last);
            return;
        }
    }
}

void TForm8::JvCharMap1SelectChar(char32_t codePoint) { selected_ = codePoint; }

void TForm8::JvCharMap1DblClick() {
    // Nothing happens without an open tab, an active editor, or an insertable selection. A tab
    // character does pass the check.
    if (ws_.tabs().count() == 0)
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor || !insertableCodePoint(selected_))
        return;
    editor->replaceSelection(textOf(selected_));
}

}  // namespace ru4
