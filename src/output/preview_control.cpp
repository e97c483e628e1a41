/*
 * Lays out an ordered list of page pictures as a scrollable grid and paints only the pages that
 * meet the viewport. Every setter clamps its value and then calls relayout. relayout turns the
 * scale mode, the page size at 100 percent, the spacing and the shadow into a scale, a column
 * count, an on-screen page size and scroll bar ranges. pageRect, paintEvent, mousePressEvent,
 * topRow and visibleRows all read that stored layout. Pictures are cached by page index and
 * dropped when the page size on screen or the device changes; beginUpdate and endUpdate fold the
 * announcements between them into one changed signal.
 */
#include "output/preview_control.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ru4 {

namespace {
// The logical screen resolution used to turn a page's device dots into screen pixels at 100
// percent.
constexpr qreal kScreenDpi = 96.0;
}

PreviewControl::PreviewControl(QWidget *parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("JvPreviewControl1"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // While the slider is dragged, the tooltip names the first page of the top row, one-based:
    // with 3 laid-out columns and top row 2 that is page 2*3+1 = 7. The text is also kept in hint_
    // for scrollHint.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this] {
        const int page = topRow() * layoutCols_ + 1;
        hint_ = pageHint_ ? pageHint_(page) : QString::number(page);
        QToolTip::showText(QCursor::pos(), hint_, this);
    });
    // Sets the first scroll ranges from the default options and the initial device, before any
    // page exists.
    relayout();
}

void PreviewControl::clear() {
    pages_.clear();
    cache_.clear();
    selected_ = -1;
    relayout();
    announce();
}

void PreviewControl::add(PagePicture page) {
    // The first page after an empty list replaces device_, so the page geometry stays the same
    // after a later clear.
    if (pages_.empty())
        device_ = page.device();
    pages_.push_back(std::move(page));
    relayout();
    announce();
}

void PreviewControl::setSelectedPage(int index) {
    // Any index out of range, pageCount itself included, becomes -1 (no selection). An unchanged
    // selection neither repaints nor announces.
    index = index >= 0 && index < pageCount() ? index : -1;
    if (index == selected_)
        return;
    selected_ = index;
    // A repaint is enough, since the selection changes only the frame's pen and not the layout.
    viewport()->update();
    announce();
}

void PreviewControl::setDevice(const PageDevice &device) {
    device_ = device;
    cache_.clear();
    relayout();
    announce();
}

void PreviewControl::setCols(int value) {
    cols_ = std::max(1, value);
    // Asking for columns on a full page shows them.
    if (mode_ == FullPage)
        mode_ = ColsAndRows;
    relayout();
    announce();
}
void PreviewControl::setRows(int value) {
    rows_ = std::max(1, value);
    if (mode_ == FullPage)
        mode_ = ColsAndRows;
    relayout();
    announce();
}
void PreviewControl::setScale(int value) {
    scale_ = std::clamp(value, 1, 500);
    // Setting a scale is a request to use it.
    if (mode_ == FullPage || mode_ == PageWidth || mode_ == ColsAndRows)
        mode_ = UseScale;
    relayout();
    announce();
}
void PreviewControl::setScaleMode(int mode) {
    // A value outside FullPage..ColsAndRows leaves the mode as it was, but the control still
    // relayouts and announces.
    if (mode >= FullPage && mode <= ColsAndRows)
        mode_ = ScaleMode(mode);
    relayout();
    announce();
}
void PreviewControl::setShadowWidth(int value) {
    // A negative width draws the shadow up and to the left; the layout reserves its absolute value
    // beside and below each page.
    shadow_ = std::clamp(value, -100, 100);
    viewport()->update();
    announce();
}
void PreviewControl::setVertSpacing(int value) {
    vertSpacing_ = std::clamp(value, 0, 500);
    relayout();
    announce();
}
void PreviewControl::setHorzSpacing(int value) {
    horzSpacing_ = std::clamp(value, 0, 500);
    relayout();
    announce();
}

void PreviewControl::beginUpdate() { ++updating_; }

void PreviewControl::endUpdate() {
    // Calls are counted, so only the outermost endUpdate emits, and only if something was
    // announced in between. An endUpdate at zero does nothing.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        emit changed();
    }
}

void PreviewControl::announce() {
    if (updating_) {
        pending_ = true;
        return;
    }
    emit changed();
}

QSizeF PreviewControl::pageSizeAt100() const {
    const PageDevice &d = pages_.empty() ? device_ : pages_.front().device();
    // Converts device dots to screen pixels, e.g. a page 4960 dots wide at 600 dpi is 4960*96/600
    // = 793.6 pixels. A dpi of 0 counts as 1. The first page's device is used when there are
    // pages, device_ otherwise.
    return QSizeF(d.physical.width() * kScreenDpi / std::max(1, d.dpiX), d.physical.height() * kScreenDpi / std::max(1, d.dpiY));
}

void PreviewControl::relayout() {
    const QSizeF page = pageSizeAt100();
    const QSize view = viewport()->size();
    const qreal hs = horzSpacing_, vs = vertSpacing_;
    const int extra = std::abs(shadow_);
    qreal s = scale_ / 100.0;
    int cols = cols_;
    // Worked FullPage case: view 800x600, spacing 8, shadow 4, page 793.6x1122.5. Width ratio
    // (800-16-4)/793.6 = 0.98, height ratio (600-16-4)/1122.5 = 0.52, so s = 0.52 and scale_
    // becomes 52.
    switch (mode_) {
    case FullPage:
        cols = 1;
        s = std::min((view.width() - 2 * hs - extra) / page.width(), (view.height() - 2 * vs - extra) / page.height());
        break;
    case PageWidth: s = (view.width() - (cols + 1) * hs - extra) / (cols * page.width()); break;
    case UseScale: break;
    case AutoScale:
        // Columns that fit the width: view 1000, spacing 8, shadow 4, page width 793.6 at s 0.5
        // gives (1000-8)/(396.8+8+4) = 2.4, so 2 columns.
        cols = std::max(1, int((view.width() - hs) / (page.width() * s + hs + extra)));
        break;
    case ColsAndRows:
        s = std::min((view.width() - (cols + 1) * hs - cols * extra) / (cols * page.width()),
                     (view.height() - (rows_ + 1) * vs - rows_ * extra) / (rows_ * page.height()));
        break;
    }
    // An empty or tiny view gives a scale that is negative, zero, infinite or NaN; each is raised
    // to 1 percent.
    if (!std::isfinite(s) || s <= 0.01)
        s = 0.01;
    // A hidden control has no view to fit into; the scale waits until it is shown.
    if (mode_ != UseScale && mode_ != AutoScale && !viewport()->isVisible())
        s = scale_ / 100.0;
    else if (mode_ != UseScale && mode_ != AutoScale)
        scale_ = std::clamp(int(std::lround(s * 100)), 1, 500);
    // pagePx_ is the page in whole pixels; each grid cell adds the spacing and the shadow's
    // absolute value to it.
    layoutCols_ = cols;
    const QSize px(std::max(1, int(page.width() * s)), std::max(1, int(page.height() * s)));
    // Cached pictures were drawn at the old size, so any size change drops them all.
    if (px != pagePx_)
        cache_.clear();
    pagePx_ = px;
    // Rows round up: 7 pages in 3 columns make 3 rows. Each content size adds one trailing gap to
    // its cells.
    const int rowsTotal = pages_.empty() ? 0 : (pageCount() + cols - 1) / cols;
    const int contentW = int(cols * (px.width() + hs + extra) + hs);
    const int contentH = int(rowsTotal * (px.height() + vs + extra) + vs);
    // The range is the content's overflow past the view; content that fits gets a range of 0.
    horizontalScrollBar()->setRange(0, std::max(0, contentW - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    // One arrow step scrolls a quarter of a row.
    verticalScrollBar()->setSingleStep(std::max(1, int(px.height() + vs + extra) / 4));
    viewport()->update();
}

int PreviewControl::topRow() const {
    const int rowH = pagePx_.height() + vertSpacing_ + std::abs(shadow_);
    // Counts whole row pitches (page height, spacing and shadow) in the scroll offset: offset 500
    // with pitch 250 gives row 2.
    return rowH > 0 ? verticalScrollBar()->value() / rowH : 0;
}

int PreviewControl::visibleRows() const {
    if (pages_.empty())
        return 0;
    const int rowH = std::max(1, pagePx_.height() + vertSpacing_ + std::abs(shadow_));
    const int y0 = verticalScrollBar()->value(), y1 = y0 + viewport()->height();
    const int rowsTotal = (pageCount() + layoutCols_ - 1) / layoutCols_;
    // first and last are the rows under the view's top and bottom edges, last rounded up. For y0
    // 0, height 600, spacing 8 and pitch 300: first 0, last (592+299)/300 = 2, so 2 rows. Both are
    // clamped to rowsTotal.
    const int first = std::clamp((y0 - vertSpacing_) / rowH, 0, rowsTotal);
    const int last = std::clamp((y1 - vertSpacing_ + rowH - 1) / rowH, 0, rowsTotal);
    return std::max(0, last - first);
}

QRect PreviewControl::pageRect(int index) const {
    if (index < 0 || index >= pageCount())
        return {};
    const int extra = std::abs(shadow_);
    // The index's row and column in the laid-out grid, minus the scroll offsets, give viewport
    // coordinates.
    const int col = index % layoutCols_, row = index / layoutCols_;
    const int x = horzSpacing_ + col * (pagePx_.width() + horzSpacing_ + extra) - horizontalScrollBar()->value();
    const int y = vertSpacing_ + row * (pagePx_.height() + vertSpacing_ + extra) - verticalScrollBar()->value();
    // A single column is centred.
    const int contentW = layoutCols_ * (pagePx_.width() + horzSpacing_ + extra) + horzSpacing_;
    // A grid narrower than the viewport is shifted right by half the width left over; a wider grid
    // gets no shift.
    const int offset = std::max(0, (viewport()->width() - contentW) / 2);
    return QRect(QPoint(x + offset, y), pagePx_);
}

QPixmap PreviewControl::pagePixmap(int index, QSize size) {
    // A cached picture is returned without comparing its size. relayout clears the cache on every
    // page size change, which keeps the entries at pagePx_.
    auto it = cache_.constFind(index);
    if (it != cache_.constEnd())
        return *it;
    QPixmap pm(size);
    pm.fill(Qt::white);
    {
        QPainter p(&pm);
        // The painter is closed at the end of this scope, before the picture is copied into the
        // cache.
        pages_[size_t(index)].draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Keep the pages of a few screens at most.
    if (cache_.size() > 64)
        cache_.clear();
    cache_.insert(index, pm);
    return pm;
}

void PreviewControl::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    const QRect view = viewport()->rect();
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        // Pages come in row order. Pages above the view are skipped, and the first page below it
        // ends the loop, since every later page lies lower still.
        if (r.bottom() < view.top())
            continue;
        if (r.top() > view.bottom())
            break;
        if (!r.intersects(view))
            continue;
        if (shadow_ != 0)
            p.fillRect(r.translated(shadow_, shadow_), QColor(64, 64, 64));
        p.drawPixmap(r.topLeft(), pagePixmap(i, r.size()));
        // The selected page gets a 3-pixel frame in the highlight colour; every other page gets a
        // 1-pixel black frame.
        p.setPen(i == selected_ ? QPen(palette().color(QPalette::Highlight), 3) : QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PreviewControl::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    const int before = scale_;
    relayout();
    // In the fitting modes a resize can change the scale. Only then is the change announced, so
    // the window's zoom box shows the new percentage.
    if (scale_ != before)
        announce();
}

void PreviewControl::mousePressEvent(QMouseEvent *event) {
    // A click on a page selects it and is consumed; a click between pages goes on to the scroll
    // area.
    for (int i = 0; i < pageCount(); ++i)
        if (pageRect(i).contains(event->position().toPoint())) {
            setSelectedPage(i);
            return;
        }
    QAbstractScrollArea::mousePressEvent(event);
}

void PreviewControl::scrollContentsBy(int, int) {
    // The offsets are not needed, because pageRect reads the scroll bars directly and a full
    // repaint places every page again. scrolled lets the window refresh its row numbers.
    viewport()->update();
    emit scrolled();
}

}  // namespace ru4
