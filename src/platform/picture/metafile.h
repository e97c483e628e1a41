#pragma once
// Windows metafiles: the vector page pictures of the preview and the metafile pictures that
// documents carry.
//
// Writing: MetafileWriter is a paint device; whatever a QPainter draws on it (text, lines,
// shapes, images) becomes metafile records, either a Windows metafile with the placeable
// header (".wmf") or an enhanced metafile (".emf"). writeMetafile() replays a QPicture onto it.
//
// Reading: renderMetafile() plays a WMF (with or without the placeable header) or an EMF onto
// a QPainter, scaled into a target rectangle. It draws the records that pages, clip art and
// word processors use (bitmaps, lines, shapes, text, the window/viewport mapping) and skips
// every other record. Malformed input is read within its bounds: the reader never reads past
// the data, never loops without progress and caps the number of records it draws.

#include <QByteArray>
#include <QPaintDevice>
#include <QPicture>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QImage;

namespace ru4::picture {

enum class MetafileKind { Wmf, Emf };

// A name ending in ".wmf" (any letter case) is a Windows metafile, any other an enhanced one.
MetafileKind kindForFileName(const QString &fileName);

class MetafilePaintEngine;

// A page of `pixelSize` device pixels at `dpi` pixels per inch that records into a metafile.
// Draw on it with a QPainter, end the painter, then take the bytes with data().
class MetafileWriter : public QPaintDevice {
public:
    MetafileWriter(MetafileKind kind, QSize pixelSize, int dpi);
    ~MetafileWriter() override;

    MetafileKind kind() const { return kind_; }
    QSize pixelSize() const { return size_; }
    int dpi() const { return dpi_; }
    // The finished metafile. Valid once every painter on the device has ended.
    QByteArray data() const;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    MetafileKind kind_;
    QSize size_;
    int dpi_;
    std::unique_ptr<MetafilePaintEngine> engine_;
};

// Paints a page onto a painter whose device is the page (device pixels, 96 dpi text).
using PagePainter = std::function<void(QPainter &)>;

// The page that `paint` draws, as a metafile of `pixelSize` device pixels at `dpi`.
QByteArray writeMetafile(const PagePainter &paint, QSize pixelSize, int dpi, MetafileKind kind);
// Replays `picture` (drawn in the coordinates of a `pixelSize` page at `dpi`) into a metafile.
QByteArray writeMetafile(const QPicture &picture, QSize pixelSize, int dpi, MetafileKind kind);
// The same, written to `fileName` in the kind its extension names. Throws ru4::Error when the
// file cannot be written.
void saveMetafile(const QString &fileName, const PagePainter &paint, QSize pixelSize, int dpi);

// What a metafile's header says about it.
struct MetafileInfo {
    MetafileKind kind = MetafileKind::Wmf;
    bool placeable = false;  // a WMF with the placeable header
    QRectF frame;            // the picture's frame in its own logical units (may be empty)
    QSizeF sizeMm;           // its size in millimetres where the header gives one
    QSize pixelSize;         // its natural size in pixels at 96 dpi (at least 1 × 1)
};

// Recognises a metafile and reads its header; nothing for anything else.
std::optional<MetafileInfo> inspectMetafile(const QByteArray &data);

// Plays the metafile onto the painter, its frame scaled into `target`. Returns false when the
// data is no metafile; a metafile with damaged records draws what it can.
bool renderMetafile(const QByteArray &data, QPainter &painter, const QRectF &target);

// The metafile drawn on white into an image of `size` (its natural size when empty); a null
// image when the data is no metafile.
QImage metafileToImage(const QByteArray &data, QSize size = {});

}  // namespace ru4::picture
