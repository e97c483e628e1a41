#pragma once
// A document laid out in pages: the editor's document copied and laid out by Qt's paged layout
// for a page of a device, so that printing, the preview's page pictures and the exports draw
// the same pages. Laying out gives the page count; a page is drawn only when asked for.

#include <QMargins>
#include <QMarginsF>
#include <QRect>
#include <QString>
#include <QSize>
#include <QSizeF>

#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

namespace ru4 {

class PageHeaders;

// The page geometry of a device in its own pixels: resolution, the physical page, the printable
// area and the four margins (offsets of the printable area).
struct PageDevice {
    // A4 at 300 dpi with the default margins of 2.5 cm on every side.
    int dpiX = 300;
    int dpiY = 300;
    QSize physical{2480, 3507};
    QSize printable{1890, 2917};
    QMargins margins{295, 295, 295, 295};

    // The preview's device until the user chooses one.
    static PageDevice initial() { return {}; }
    // The printer's page as set up; resolutions above 600 dpi are taken at 600 so that page
    // pictures stay within the 16-bit coordinates of Windows metafiles.
    static PageDevice fromPrinter(const QPrinter &printer);
    // The screen's resolution over the printer's paper.
    static PageDevice fromScreen(const QPrinter &printer, int screenDpi);
    // The area the text is laid out in, in device pixels: the page less the margins.
    QRect contentRect() const;
    bool operator==(const PageDevice &) const = default;
};

class PagedDocument {
public:
    // Copies `source` (with its pictures) and lays it out for pages of `contentSize` in the
    // document's own units (96 per inch).
    PagedDocument(const QTextDocument &source, QSizeF contentSize);
    ~PagedDocument();

    int pageCount() const;
    QSizeF contentSize() const { return contentSize_; }
    // Draws page `index` (from 0) at the painter's origin in document units; the caller scales
    // to its device.
    void drawPage(int index, QPainter &painter) const;
    // Draws page `index`'s header and footer (of its section, see page_headers.h) in the
    // page's margins around the text drawn by drawPage, in document units.
    void drawMargins(int index, QPainter &painter, const QMarginsF &margins) const;
    // The number page `index` shows (sections may restart their numbering).
    int pageNumber(int index) const;
    // Draws page `index` on a page of `device`, in its pixels, inside its margins.
    void drawOnDevice(int index, QPainter &painter, const PageDevice &device) const;

private:
    std::unique_ptr<QTextDocument> doc_;
    std::unique_ptr<PageHeaders> headers_;
    QSizeF contentSize_;
};

// The margins a page starts with until the user sets others: 2.5 cm on every side.
inline constexpr double kDefaultMarginMm = 25.0;
// Gives the printer the default margins.
void setDefaultMargins(QPrinter &printer);

// Prints the document on `printer` as it is set up, laid out over the printable page (no
// further margins), one page per printer page, under `title`: the printer's page range (all
// pages when none is set) and its number of copies. Throws ru4::Error when the printer cannot
// be opened or the range lies past the last page.
void printDocument(const QTextDocument &document, QPrinter &printer, const QString &title);

}  // namespace ru4
