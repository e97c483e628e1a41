#pragma once
// JvPreviewControl1: the preview's page grid. It holds an ordered list of page pictures and
// lays them out by its options: columns, rows, scale in percent, scale mode, spacing between
// pages, the shadow's offset and the selected page (the page last clicked, -1 when none).
// Only the pages in view are drawn; a page's picture is made when it first comes into view.

#include "output/page_pictures.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <vector>

namespace ru4 {

class PreviewControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    // In the order of the scale mode box.
    enum ScaleMode { FullPage = 0, PageWidth = 1, UseScale = 2, AutoScale = 3, ColsAndRows = 4 };

    explicit PreviewControl(QWidget *parent = nullptr);

    // ---- pages -----------------------------------------------------------------------------
    void clear();
    void add(PagePicture page);
    int pageCount() const { return int(pages_.size()); }
    const PagePicture &page(int index) const { return pages_.at(size_t(index)); }
    int selectedPage() const { return selected_; }
    void setSelectedPage(int index);

    // The device whose page geometry the control lays out (until pages come with their own).
    const PageDevice &device() const { return device_; }
    void setDevice(const PageDevice &device);

    // ---- options ---------------------------------------------------------------------------
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int scale() const { return scale_; }
    ScaleMode scaleMode() const { return mode_; }
    int shadowWidth() const { return shadow_; }
    int vertSpacing() const { return vertSpacing_; }
    int horzSpacing() const { return horzSpacing_; }
    // Each setter keeps the value in its range (columns, rows and scale at least 1; scale at
    // most 500; spacing 0..500; shadow -100..100) and announces the change. Columns or rows
    // asked for on a full page switch to columns and rows; a scale asked for in a fitting mode
    // switches to that scale.
    void setCols(int value);
    void setRows(int value);
    void setScale(int value);
    void setScaleMode(int mode);
    void setShadowWidth(int value);
    void setVertSpacing(int value);
    void setHorzSpacing(int value);
    // Changes made between these two are announced once, at the end.
    void beginUpdate();
    void endUpdate();

    // ---- what is laid out ------------------------------------------------------------------
    int colsLaidOut() const { return layoutCols_; }
    int visibleRows() const;
    int topRow() const;
    // The hint shown while the scroll bar is dragged, made of the top page's number by the
    // window's language ("strana 3").
    QString scrollHint() const { return hint_; }
    void setPageHint(std::function<QString(int page)> hint) { pageHint_ = std::move(hint); }
    // The rectangle page `index` occupies in the viewport (empty when it has none).
    QRect pageRect(int index) const;

signals:
    void changed();   // pages or options changed
    void scrolled();  // the view moved

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void announce();
    QSizeF pageSizeAt100() const;
    QPixmap pagePixmap(int index, QSize size);

    std::vector<PagePicture> pages_;
    PageDevice device_ = PageDevice::initial();
    int cols_ = 1, rows_ = 1, scale_ = 100, shadow_ = 4, vertSpacing_ = 8, horzSpacing_ = 8;
    ScaleMode mode_ = FullPage;
    int selected_ = -1;
    int updating_ = 0;
    bool pending_ = false;
    // Layout
    int layoutCols_ = 1;
    QSize pagePx_;  // a page on screen
    QHash<int, QPixmap> cache_;
    QString hint_;
    std::function<QString(int)> pageHint_;
};

}  // namespace ru4
