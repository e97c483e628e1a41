#include "output/paged_document.h"

#include "output/page_headers.h"

#include "platform/error/error.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ru4 {

namespace {

constexpr qreal kUnitsPerInch = 96.0;
constexpr int kMaxPictureDpi = 600;

}  // namespace

PageDevice PageDevice::fromPrinter(const QPrinter &printer) {
    PageDevice d;
    const int dpi = std::clamp(printer.resolution(), 72, kMaxPictureDpi);
    d.dpiX = d.dpiY = dpi;
    const QPageLayout layout = printer.pageLayout();
    d.physical = layout.fullRectPixels(dpi).size();
    d.margins = layout.marginsPixels(dpi);
    d.printable = QRect(QPoint(0, 0), d.physical).marginsRemoved(d.margins).size();
    return d;
}

PageDevice PageDevice::fromScreen(const QPrinter &printer, int screenDpi) {
    PageDevice d;
    const int dpi = std::clamp(screenDpi, 48, kMaxPictureDpi);
    d.dpiX = d.dpiY = dpi;
    // The paper with the margins of the page set-up.
    const QPageLayout layout = printer.pageLayout();
    d.physical = layout.fullRectPixels(dpi).size();
    d.margins = layout.marginsPixels(dpi);
    d.printable = QRect(QPoint(0, 0), d.physical).marginsRemoved(d.margins).size();
    return d;
}

QRect PageDevice::contentRect() const {
    QRect r(QPoint(0, 0), physical);
    r = r.marginsRemoved(margins);
    if (r.width() < 1)
        r.setWidth(1);
    if (r.height() < 1)
        r.setHeight(1);
    return r;
}

PagedDocument::PagedDocument(const QTextDocument &source, QSizeF contentSize)
    : doc_(source.clone()),
      headers_(std::make_unique<PageHeaders>(source)),
      contentSize_(contentSize.expandedTo(QSizeF(10, 10))) {
    copyPictures(source, *doc_);
    doc_->setUndoRedoEnabled(false);
    // Sections that start on a new page do so on paper.
    headers_->breakSections(*doc_);
    // The device's margins are the page's margins; the text starts at the printable area.
    QTextFrameFormat root = doc_->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    doc_->rootFrame()->setFrameFormat(root);
    doc_->setPageSize(contentSize_);
    headers_->paginate(*doc_, contentSize_.height());
}

PagedDocument::~PagedDocument() = default;

int PagedDocument::pageCount() const { return doc_->pageCount(); }

void PagedDocument::drawPage(int index, QPainter &painter) const {
    const QRectF page(0, index * contentSize_.height(), contentSize_.width(), contentSize_.height());
    painter.save();
    painter.translate(0, -page.top());
    painter.setClipRect(page, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout also draws a paragraph that only touches the page's edge (the first one of the
    // next page starts exactly there); the painter's clip hides it, but a PDF would still carry
    // its text. Half a unit inside the edges leaves such paragraphs out.
    context.clip = page.adjusted(0, 0.5, 0, -0.5);
    context.palette.setColor(QPalette::Text, Qt::black);
    doc_->documentLayout()->draw(&painter, context);
    painter.restore();
}

void PagedDocument::drawMargins(int index, QPainter &painter, const QMarginsF &margins) const {
    headers_->draw(index, painter, contentSize_, margins);
}

int PagedDocument::pageNumber(int index) const { return headers_->pageNumber(index); }

void PagedDocument::drawOnDevice(int index, QPainter &painter, const PageDevice &device) const {
    const QRect content = device.contentRect();
    const qreal sx = content.width() / contentSize_.width();
    const qreal sy = content.height() / contentSize_.height();
    painter.save();
    painter.translate(content.topLeft());
    painter.scale(sx, sy);
    drawPage(index, painter);
    drawMargins(index, painter,
                QMarginsF(content.left() / sx, content.top() / sy, (device.physical.width() - content.right() - 1) / sx,
                          (device.physical.height() - content.bottom() - 1) / sy));
    painter.restore();
}

void setDefaultMargins(QPrinter &printer) {
    printer.setPageMargins(QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm),
                           QPageLayout::Millimeter);
}

void printDocument(const QTextDocument &document, QPrinter &printer, const QString &title) {
    printer.setDocName(title);
    printer.setFullPage(false);
    // The printable page in the document's units.
    const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Inch);
    const PagedDocument pages(document, QSizeF(paint.width() * kUnitsPerInch, paint.height() * kUnitsPerInch));
    // The pages the print dialog chose: all of them, or its range (cut at the last page). The
    // dialog sets the range only with "pages from ... to" chosen and clears it otherwise.
    const int count = pages.pageCount();
    int first = 1;
    int last = count;
    if (printer.fromPage() > 0) {
        first = printer.fromPage();
        last = printer.toPage() > 0 ? std::min(printer.toPage(), count) : count;
        if (first > last)
            throw Error(ErrorKey::NothingToPrint, count, first);
    }
    // Copies are made here where the printer does not make them itself (a PDF file).
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QList<int> order;
    for (int copy = 0; copy < copies; ++copy)
        for (int page = first; page <= last; ++page)
            order << page - 1;
    if (!printer.collateCopies())
        std::stable_sort(order.begin(), order.end());
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(ErrorKey::PrinterOpen, printer.printerName());
    const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
    const qreal sx = area.width() / pages.contentSize().width();
    const qreal sy = area.height() / pages.contentSize().height();
    // The paper around the printable page, for headers and footers.
    const QRectF full = printer.pageLayout().fullRect(QPageLayout::Inch);
    const QMarginsF margins((paint.left() - full.left()) * kUnitsPerInch, (paint.top() - full.top()) * kUnitsPerInch,
                            (full.right() - paint.right()) * kUnitsPerInch,
                            (full.bottom() - paint.bottom()) * kUnitsPerInch);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0 && !printer.newPage())
            throw Error(ErrorKey::PrintPage, order[i] + 1);
        painter.save();
        painter.scale(sx, sy);
        pages.drawPage(order[i], painter);
        pages.drawMargins(order[i], painter, margins);
        painter.restore();
    }
    if (!painter.end())
        throw Error(ErrorKey::PrinterRefused);
}

}  // namespace ru4
