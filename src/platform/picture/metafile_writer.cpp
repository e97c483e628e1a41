// The metafile writer: a paint engine that turns QPainter's drawing into WMF or EMF records.
//
// Coordinates are the page's device pixels (the painter's whole transform is applied here).
// Pens, brushes and fonts become metafile objects that are created when the drawing needs a
// different one, selected, and deleted once replaced. A clip is written as a rectangle inside
// a saved device context; text and images wholly outside it are not written at all.

#include "platform/picture/metafile.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/picture/metafile_records.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QSaveFile>
#include <QTextItem>

#include <cmath>
#include <numeric>
#include <vector>

namespace ru4::picture {

using namespace mf;

// Only a name ending in ".wmf", in any letter case, gives Wmf; every other name, including one
// with no extension, gives Emf.
MetafileKind kindForFileName(const QString &fileName) {
    return fileName.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive) ? MetafileKind::Wmf : MetafileKind::Emf;
}

// Collects every record in out_ from the first begin until finish. It caches the selected pen,
// brush, font, text colour, fill mode and clip, so a record is written only when a value changes.
class MetafilePaintEngine : public QPaintEngine {
public:
    // AllFeatures tells QPainter that this engine takes transforms, paths and images itself, so
    // they all arrive here as calls.
    MetafilePaintEngine(MetafileKind kind, QSize size, int dpi)
        : QPaintEngine(QPaintEngine::AllFeatures), kind_(kind), size_(size), dpi_(dpi) {}

    Type type() const override { return QPaintEngine::User; }

    // Only the first begin resets the buffers and writes the header. Later painters append to the
    // same record stream until finish.
    bool begin(QPaintDevice *) override {
        if (started_)
            return true;  // a second painter continues the same picture
        started_ = true;
        out_ = Bytes();
        records_ = 0;
        maxRecordWords_ = 0;
        slots_.clear();
        xf_ = QTransform();
        writeStart();
        return true;
    }

    bool end() override {
        // The data is finished on request, so that several painters can add to the page.
        return true;
    }

    // The first call closes the picture and caches the bytes; later calls return the same result.
    // If nothing was ever painted, begin runs here so that even an empty picture has a header and
    // an EOF record.
    QByteArray finish() {
        if (finished_)
            return result_;
        if (!started_)
            begin(nullptr);
        // Leave the saved context and free every object before the end record.
        restoreContext();
        // The WMF EOF record has no parameters, only its three header words.
        record(kind_ == MetafileKind::Wmf ? quint32(META_EOF) : quint32(EMR_EOF));
        if (kind_ == MetafileKind::Emf) {
            out_.u32(0);     // palette entries
            out_.u32(0x10);  // palette offset
            out_.u32(20);    // size of this record
        }
        endRecord();
        result_ = out_.data();
        // Patched only now, because the header holds the total size, record count and object
        // count, which include the EOF record.
        patchHeader(result_);
        finished_ = true;
        out_ = Bytes();
        return result_;
    }

    // The pen, brush and transform are only stored here; records for them are written later, when
    // a drawing call needs them.
    void updateState(const QPaintEngineState &state) override {
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            xf_ = state.transform();
        if (flags & DirtyPen)
            pen_ = state.pen();
        if (flags & DirtyBrush)
            brush_ = state.brush();
        if (flags & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled | DirtyTransform)) {
            QPainter *p = painter();
            // The clip becomes the device-space bounding rectangle of the painter's clip, so a
            // rotated or curved clip turns into the upright rectangle around it.
            if (p && p->hasClipping())
                clip_ = p->combinedTransform().mapRect(p->clipBoundingRect()).toAlignedRect();
            else
                clip_.reset();
        }
    }

    // ---- drawing ------------------------------------------------------------------------
    void drawPath(const QPainterPath &path) override {
        // The fill is one poly-polygon drawn with a null pen, so outlines are not drawn twice.
        // Each subpath is then stroked on its own with a null brush, so nothing is filled again.
        const QPainterPath mapped = xf_.map(path);
        if (fillable()) {
            const QList<QPolygonF> polys = mapped.toFillPolygons();
            if (!polys.isEmpty()) {
                usePenAndBrush(false, true);
                fillMode(path.fillRule() == Qt::WindingFill ? WINDING : ALTERNATE);
                writePolyPolygon(polys);
            }
        }
        if (strokable()) {
            usePenAndBrush(true, false);
            // toSubpathPolygons flattens the curves into straight segments, so only polyline
            // records are needed.
            for (const QPolygonF &poly : mapped.toSubpathPolygons())
                writePoly(poly, false);
        }
    }

    // A polyline is only stroked. Any other mode becomes one polygon record with the pen and brush
    // both selected, with the fill rule set from the mode.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << xf_.map(points[i]);
        if (mode == PolylineMode) {
            if (strokable()) {
                usePenAndBrush(true, false);
                writePoly(poly, false);
            }
            return;
        }
        const bool fill = fillable(), stroke = strokable();
        if (!fill && !stroke)
            return;
        usePenAndBrush(stroke, fill);
        fillMode(mode == WindingMode ? WINDING : ALTERNATE);
        writePoly(poly, true);
    }

    void drawRects(const QRectF *rects, int count) override {
        for (int i = 0; i < count; ++i) {
            // Without rotation, a mapped rectangle stays axis-aligned and fits a rectangle record;
            // a rotated one goes through drawPath as a polygon.
            if (!xf_.isRotating()) {
                const bool fill = fillable(), stroke = strokable();
                if (!fill && !stroke)
                    continue;
                usePenAndBrush(stroke, fill);
                QRectF r = xf_.mapRect(rects[i]);
                // Rectangle records exclude the right and bottom edge; a stroked one includes it.
                writeBox(kind_ == MetafileKind::Wmf ? quint32(META_RECTANGLE) : quint32(EMR_RECTANGLE), r,
                         !stroke);
            } else {
                QPainterPath path;
                path.addRect(rects[i]);
                drawPath(path);
            }
        }
    }

    // Each line becomes its own two-point polyline, using the pen with no brush.
    void drawLines(const QLineF *lines, int count) override {
        if (!strokable())
            return;
        usePenAndBrush(true, false);
        for (int i = 0; i < count; ++i)
            writePoly(QPolygonF{xf_.map(lines[i].p1()), xf_.map(lines[i].p2())}, false);
    }

    void drawEllipse(const QRectF &rect) override {
        // A rotated ellipse cannot be an axis-aligned ellipse record, so it is flattened through
        // drawPath.
        if (xf_.isRotating()) {
            QPainterPath path;
            path.addEllipse(rect);
            drawPath(path);
            return;
        }
        const bool fill = fillable(), stroke = strokable();
        if (!fill && !stroke)
            return;
        usePenAndBrush(stroke, fill);
        writeBox(kind_ == MetafileKind::Wmf ? quint32(META_ELLIPSE) : quint32(EMR_ELLIPSE), xf_.mapRect(rect),
                 false);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override {
        // mapRect gives the bounding box of the mapped target, so a shear or mirror only changes
        // the box and never turns or flips the bitmap.
        const QRect dest = xf_.mapRect(r).toAlignedRect();
        if (dest.isEmpty() || image.isNull() || outsideClip(dest))
            return;
        // Only the source rectangle sr, rounded outward to whole pixels, goes into the record.
        QImage part = image.copy(sr.toAlignedRect());
        if (part.isNull())
            return;
        // Metafile bitmaps carry no transparency: transparent pixels show as white paper.
        if (part.hasAlphaChannel()) {
            // The image is composited onto a white RGB888 image, so that semi-transparent pixels
            // blend with white.
            QImage flat(part.size(), QImage::Format_RGB888);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, part);
            p.end();
            part = flat;
        } else {
            part = part.convertToFormat(QImage::Format_RGB888);
        }
        // The clip is written before the bitmap, so the bitmap lands inside the current clip
        // rectangle.
        prepareClip();
        writeStretchDib(dest, part);
    }

    void drawTextItem(const QPointF &p, const QTextItem &ti) override {
        const QString text = ti.text();
        if (text.isEmpty() || pen_.style() == Qt::NoPen || pen_.color().alpha() == 0)
            return;
        const QFont font = ti.font();
        const qreal em = emSize(font);
        // sx and sy are the lengths of the transformed x and y unit vectors. They scale the
        // advances and font height into device units.
        const qreal sx = std::hypot(xf_.m11(), xf_.m12()), sy = std::hypot(xf_.m21(), xf_.m22());
        const QPointF origin = xf_.map(p);
        // The box spans the text's ascent above the origin to its descent below; it is used only
        // to skip text lying wholly outside the clip.
        const QRectF box(origin.x(), origin.y() - ti.ascent() * sy, ti.width() * sx, (ti.ascent() + ti.descent()) * sy);
        if (outsideClip(box.toAlignedRect()))
            return;
        // Advances of the characters, stretched so that they fill the item's laid-out width.
        const QFontMetricsF fm(font);
        std::vector<qreal> advances(size_t(text.size()), 0.0);
        qreal total = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isLowSurrogate())
                continue;
            // A surrogate pair is measured together, and its advance is stored at the high
            // surrogate. The low surrogate is skipped and keeps an advance of zero, so dx still
            // has one entry per UTF-16 unit.
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
            advances[size_t(i)] = fm.horizontalAdvance(text.mid(i, pair ? 2 : 1));
            total += advances[size_t(i)];
        }
        // Scales the measured advances so their sum equals the width the layout gave the item;
        // with no measurable advance, the advances are left as they are.
        const qreal stretch = total > 0 ? ti.width() / total : 1.0;
        std::vector<int> dx(advances.size());
        qreal x = 0;
        int placed = 0;
        // The running position is rounded, not each advance, so the rounding error never adds up.
        // Advances of 10.4, 10.4 and 10.4 give positions 10, 21 and 31, so dx is 10, 11, 10.
        for (size_t i = 0; i < advances.size(); ++i) {
            x += advances[i] * stretch * sx;
            dx[i] = int(std::lround(x)) - placed;
            placed += dx[i];
        }
        prepareClip();
        // The font height is the em size in device units, so text scaled by the painter scales its
        // font too.
        useFont(font, em * sy);
        useTextColor(pen_.color());
        writeText(origin, text, dx, font);
    }

private:
    // ---- records ------------------------------------------------------------------------
    void record(quint32 type) {
        // recordStart_ marks where this record begins, so endRecord can patch its size field.
        recordStart_ = out_.size();
        if (kind_ == MetafileKind::Wmf) {
            out_.u32(0);  // size in words, set by endRecord
            out_.u16(quint16(type));
        } else {
            out_.u32(type);
            out_.u32(0);  // size in bytes, set by endRecord
        }
    }

    // The size covers the whole record, header included, after padding. A WMF SETMAPMODE record
    // has 6 header bytes and 2 parameter bytes, giving 4 words. maxRecordWords_ feeds the WMF
    // header, and records_ feeds the EMF header.
    void endRecord() {
        if (kind_ == MetafileKind::Wmf) {
            out_.pad(2);
            const quint32 words = quint32((out_.size() - recordStart_) / 2);
            out_.putU32At(recordStart_, words);
            maxRecordWords_ = std::max(maxRecordWords_, words);
        } else {
            out_.pad(4);
            out_.putU32At(recordStart_ + 4, quint32(out_.size() - recordStart_));
        }
        ++records_;
    }

    // WMF points are 16-bit, so coordinates beyond ±32767 are clamped by i16; EMF points are
    // 32-bit.
    void point(QPointF p) {
        if (kind_ == MetafileKind::Wmf) {
            out_.i16(int(std::lround(p.x())));
            out_.i16(int(std::lround(p.y())));
        } else {
            out_.i32(std::llround(p.x()));
            out_.i32(std::llround(p.y()));
        }
    }

    // QRect's right and bottom are inclusive: QRectF(0, 0, 10, 5) is written as 0, 0, 9, 4.
    void emfBounds(const QRectF &r) {
        const QRect b = r.toAlignedRect();
        out_.i32(b.left());
        out_.i32(b.top());
        out_.i32(b.right());
        out_.i32(b.bottom());
    }

    void writeStart() {
        if (kind_ == MetafileKind::Wmf) {
            // Placeable header.
            out_.u32(kPlaceableKey);
            out_.u16(0);
            out_.i16(0);
            out_.i16(0);
            out_.i16(size_.width());
            out_.i16(size_.height());
            // The units-per-inch field is 16-bit, so dpi is bounded to 1..65535.
            out_.u16(quint16(qBound(1, dpi_, 65535)));
            out_.u32(0);
            quint16 sum = 0;
            // The checksum is the XOR of the ten 16-bit words written so far, which is the whole
            // placeable header before the checksum itself.
            for (int i = 0; i < 10; ++i)
                sum ^= quint16(uchar(out_.data()[2 * i]) | (uchar(out_.data()[2 * i + 1]) << 8));
            out_.u16(sum);
            // Metafile header: sizes are patched when the picture is finished.
            out_.u16(1);
            out_.u16(9);
            out_.u16(0x0300);
            out_.u32(0);
            out_.u16(0);
            out_.u32(0);
            out_.u16(0);
            record(META_SETMAPMODE);
            out_.u16(MM_ANISOTROPIC);
            endRecord();
            // Anisotropic mapping with a window of the page's pixel size lets the player stretch
            // the picture to any target while coordinates stay in pixels.
            record(META_SETWINDOWORG);
            out_.i16(0);
            out_.i16(0);
            endRecord();
            record(META_SETWINDOWEXT);
            // WMF records carry their parameters in reverse order, so the height comes before the
            // width.
            out_.i16(size_.height());
            out_.i16(size_.width());
            endRecord();
            record(META_SETBKMODE);
            out_.u16(TRANSPARENT);
            endRecord();
            record(META_SETTEXTALIGN);
            out_.u16(TA_BASELINE);
            endRecord();
            // This first save holds no clip; restoreContext returns to it each time the clip
            // changes.
            record(META_SAVEDC);
            endRecord();
        } else {
            record(EMR_HEADER);
            out_.i32(0);  // bounds: the whole page
            out_.i32(0);
            out_.i32(size_.width() - 1);
            out_.i32(size_.height() - 1);
            // Frame in hundredths of a millimetre.
            out_.i32(0);
            out_.i32(0);
            // 2540 hundredths of a millimetre make an inch. A 960-pixel width at 96 dpi gives
            // 25400, written inclusive as 25399.
            out_.i32(std::llround(size_.width() * 2540.0 / dpi_) - 1);
            out_.i32(std::llround(size_.height() * 2540.0 / dpi_) - 1);
            out_.u32(kEmfSignature);
            out_.u32(0x10000);
            out_.u32(0);  // bytes, patched
            out_.u32(0);  // records, patched
            out_.u16(0);  // handles, patched
            out_.u16(0);
            out_.u32(0);  // no description
            out_.u32(0);
            out_.u32(0);  // palette entries
            // The reference device is the page itself.
            out_.i32(size_.width());
            out_.i32(size_.height());
            out_.i32(std::llround(size_.width() * 25.4 / dpi_));
            out_.i32(std::llround(size_.height() * 25.4 / dpi_));
            out_.u32(0);  // no pixel format
            out_.u32(0);
            out_.u32(0);  // no OpenGL
            // 25400 micrometres make an inch, so the same 960 pixels at 96 dpi give 254000.
            out_.u32(quint32(std::llround(size_.width() * 25400.0 / dpi_)));
            out_.u32(quint32(std::llround(size_.height() * 25400.0 / dpi_)));
            endRecord();
            record(EMR_SETMAPMODE);
            out_.u32(MM_TEXT);
            endRecord();
            record(EMR_SETBKMODE);
            out_.u32(TRANSPARENT);
            endRecord();
            record(EMR_SETTEXTALIGN);
            out_.u32(TA_BASELINE);
            endRecord();
            record(EMR_SAVEDC);
            endRecord();
        }
        // These are reset so that the first clip, fill mode and text colour needed are always
        // written.
        emittedClip_.reset();
        fillMode_ = -1;
        textColor_ = QColor();
    }

    void patchHeader(QByteArray &b) const {
        auto put32 = [&](qsizetype at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        auto put16 = [&](qsizetype at, quint16 v) {
            b[at] = char(v & 0xFF);
            b[at + 1] = char(v >> 8);
        };
        if (kind_ == MetafileKind::Wmf) {
            // WMF fields are counted from the metafile header after the 22-byte placeable header:
            // the size in words at +6, the object count at +10 and the largest record at +12.
            const qsizetype h = 22;
            put32(h + 6, quint32((b.size() - h) / 2));
            put16(h + 10, quint16(std::min<size_t>(maxSlots_, 65535)));
            put32(h + 12, maxRecordWords_);
        } else {
            put32(48, quint32(b.size()));
            put32(52, quint32(records_));
            // EMF object indices start at 1, so the handle count is one more than the most slots
            // ever in use.
            put16(56, quint16(std::min<size_t>(maxSlots_ + 1, 65535)));
        }
    }

    // ---- objects ------------------------------------------------------------------------
    enum class Slot { Pen, Brush, Font };
    // Returns the lowest free slot, or appends a new one. With slots {used, free, used}, it
    // returns 1 for WMF and 2 for EMF.
    int createSlot() {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (!slots_[i]) {
                slots_[i] = true;
                return int(i) + (kind_ == MetafileKind::Emf ? 1 : 0);
            }
        slots_.push_back(true);
        maxSlots_ = std::max(maxSlots_, slots_.size());
        return int(slots_.size()) - 1 + (kind_ == MetafileKind::Emf ? 1 : 0);
    }
    void selectObject(int index) {
        record(kind_ == MetafileKind::Wmf ? quint32(META_SELECTOBJECT) : quint32(EMR_SELECTOBJECT));
        if (kind_ == MetafileKind::Wmf)
            out_.u16(quint16(index));
        else
            out_.u32(quint32(index));
        endRecord();
    }
    // A negative index means there is no object, so deleting twice does nothing. The slot is freed
    // for reuse, and the caller's index becomes -1.
    void deleteObject(int &index) {
        if (index < 0)
            return;
        record(kind_ == MetafileKind::Wmf ? quint32(META_DELETEOBJECT) : quint32(EMR_DELETEOBJECT));
        if (kind_ == MetafileKind::Wmf)
            out_.u16(quint16(index));
        else
            out_.u32(quint32(index));
        endRecord();
        slots_[size_t(index - (kind_ == MetafileKind::Emf ? 1 : 0))] = false;
        index = -1;
    }

    // A fully transparent brush counts as none. Any other alpha is written opaque, since colorRef
    // drops alpha.
    bool fillable() const {
        return brush_.style() != Qt::NoBrush && brush_.color().alpha() != 0;
    }
    bool strokable() const { return pen_.style() != Qt::NoPen && pen_.color().alpha() != 0; }

    // prepareClip runs first, because a clip change restores the context and drops the pen and
    // brush selected in it.
    void usePenAndBrush(bool stroke, bool fill) {
        prepareClip();
        // Pen
        QString penKey = QStringLiteral("null");
        int style = PS_NULL, width = 0;
        QColor color;
        if (stroke) {
            switch (pen_.style()) {
            case Qt::DashLine: style = PS_DASH; break;
            case Qt::DotLine: style = PS_DOT; break;
            case Qt::DashDotLine: style = PS_DASHDOT; break;
            case Qt::DashDotDotLine: style = PS_DASHDOTDOT; break;
            default: style = PS_SOLID; break;
            }
            // The square root of the determinant gives the transform's average scale. With a scale
            // of 2 on both axes, the determinant is 4, so a 1.5 pen becomes 3 units wide. A
            // cosmetic pen is always 1 unit wide.
            const qreal scale = std::sqrt(std::abs(xf_.determinant()));
            width = pen_.isCosmetic() ? 1 : std::max(1, int(std::lround(pen_.widthF() * scale)));
            color = pen_.color();
            penKey = QStringLiteral("%1/%2/%3").arg(style).arg(width).arg(color.rgb());
        }
        // The new pen is created and selected before the old one is deleted, so no selected object
        // is ever deleted.
        if (penKey != penKey_) {
            const int index = createSlot();
            record(kind_ == MetafileKind::Wmf ? quint32(META_CREATEPENINDIRECT) : quint32(EMR_CREATEPEN));
            if (kind_ == MetafileKind::Wmf) {
                out_.u16(quint16(style));
                out_.i16(width);
                out_.i16(0);
                out_.u32(colorRef(color));
            } else {
                out_.u32(quint32(index));
                out_.u32(quint32(style));
                out_.i32(width);
                out_.i32(0);
                out_.u32(colorRef(color));
            }
            endRecord();
            selectObject(index);
            deleteObject(pen_index_);
            pen_index_ = index;
            penKey_ = penKey;
        }
        // Brush
        const QString brushKey = fill ? QString::number(brush_.color().rgb()) : QStringLiteral("null");
        if (brushKey != brushKey_) {
            const int index = createSlot();
            record(kind_ == MetafileKind::Wmf ? quint32(META_CREATEBRUSHINDIRECT) : quint32(EMR_CREATEBRUSHINDIRECT));
            if (kind_ == MetafileKind::Emf)
                out_.u32(quint32(index));
            if (kind_ == MetafileKind::Wmf) {
                out_.u16(fill ? BS_SOLID : BS_NULL);
                out_.u32(fill ? colorRef(brush_.color()) : 0);
                out_.u16(0);
            } else {
                out_.u32(fill ? BS_SOLID : BS_NULL);
                out_.u32(fill ? colorRef(brush_.color()) : 0);
                out_.u32(0);
            }
            endRecord();
            selectObject(index);
            deleteObject(brush_index_);
            brush_index_ = index;
            brushKey_ = brushKey;
        }
    }

    // The size of the font's em square in the painter's coordinates, as the layout used it.
    qreal emSize(const QFont &font) {
        // An explicit pixel size is used as it is. Point sizes are looked up through QRawFont once
        // per font key and cached, because that lookup is costly.
        if (font.pixelSize() > 0)
            return font.pixelSize();
        const QString key = font.key();
        auto it = emCache_.constFind(key);
        if (it != emCache_.constEnd())
            return *it;
        qreal size = QRawFont::fromFont(font).pixelSize();
        if (size <= 0)
            size = font.pointSizeF() * 96.0 / 72.0;
        emCache_.insert(key, size);
        return size;
    }

    void useFont(const QFont &font, qreal height) {
        // A negative height asks for the character em height rather than the cell height. It is at
        // least 1 in size.
        const int h = -std::max(1, int(std::lround(height)));
        const bool wide = kind_ == MetafileKind::Emf;
        const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6")
                                .arg(font.family())
                                .arg(h)
                                .arg(font.weight())
                                .arg(font.italic())
                                .arg(font.underline())
                                .arg(font.strikeOut());
        if (key == fontKey_)
            return;
        const int index = createSlot();
        // Qt's weights (100..900) are the metafile's weights.
        const int weight = qBound(0, int(font.weight()), 1000);
        record(wide ? quint32(EMR_EXTCREATEFONTINDIRECTW) : quint32(META_CREATEFONTINDIRECT));
        if (wide) {
            out_.u32(quint32(index));
            out_.i32(h);
            out_.i32(0);
            out_.i32(0);
            out_.i32(0);
            out_.i32(weight);
        } else {
            out_.i16(h);
            out_.i16(0);
            out_.i16(0);
            out_.i16(0);
            out_.i16(weight);
        }
        out_.u8(font.italic() ? 1 : 0);
        out_.u8(font.underline() ? 1 : 0);
        out_.u8(font.strikeOut() ? 1 : 0);
        out_.u8(wide ? DEFAULT_CHARSET : EASTEUROPE_CHARSET);
        out_.u8(0);  // out precision
        out_.u8(0);  // clip precision
        out_.u8(0);  // quality
        out_.u8(0);  // pitch and family
        // The family is cut to 31 characters, so the 32-unit face name always ends in a zero.
        const QString family = font.family().left(31);
        if (wide) {
            for (int i = 0; i < 32; ++i)
                out_.u16(i < family.size() ? family.at(i).unicode() : 0);
        } else {
            // WMF names are 8-bit: converted by toAnsi, padded or cut to 32 bytes, with the last
            // byte forced to zero.
            QByteArray name = codepage::toAnsi(family);
            name.resize(32, '\0');
            name[31] = '\0';
            out_.bytes(name);
        }
        endRecord();
        selectObject(index);
        deleteObject(font_index_);
        font_index_ = index;
        fontKey_ = key;
    }

    void useTextColor(const QColor &color) {
        // An invalid textColor_, after a reset or restore, forces the record to be written.
        if (color.rgb() == textColor_.rgb() && textColor_.isValid())
            return;
        record(kind_ == MetafileKind::Wmf ? quint32(META_SETTEXTCOLOR) : quint32(EMR_SETTEXTCOLOR));
        out_.u32(colorRef(color));
        endRecord();
        textColor_ = color;
    }

    // fillMode_ of -1 means the context's mode is unknown, so the first call always writes a
    // record.
    void fillMode(int mode) {
        if (mode == fillMode_)
            return;
        record(kind_ == MetafileKind::Wmf ? quint32(META_SETPOLYFILLMODE) : quint32(EMR_SETPOLYFILLMODE));
        if (kind_ == MetafileKind::Wmf)
            out_.u16(quint16(mode));
        else
            out_.u32(quint32(mode));
        endRecord();
        fillMode_ = mode;
    }

    // ---- clip ---------------------------------------------------------------------------
    bool outsideClip(const QRect &r) const { return clip_ && !clip_->intersects(r); }

    // The context saved at the start holds no clip; each new clip restores it and intersects
    // afresh. Restoring also drops the objects selected since, so they are deleted and
    // created again when needed.
    void restoreContext() {
        // -1 restores the most recent save. writeStart saves once, and each prepareClip restores
        // once and saves once, so exactly one save is pending here.
        record(kind_ == MetafileKind::Wmf ? quint32(META_RESTOREDC) : quint32(EMR_RESTOREDC));
        if (kind_ == MetafileKind::Wmf)
            out_.i16(-1);
        else
            out_.i32(-1);
        endRecord();
        // Restoring dropped the selections, so the objects are deleted and their keys cleared; the
        // next use then creates new ones.
        deleteObject(pen_index_);
        deleteObject(brush_index_);
        deleteObject(font_index_);
        penKey_.clear();
        brushKey_.clear();
        fontKey_.clear();
        textColor_ = QColor();
        fillMode_ = -1;
    }

    void prepareClip() {
        // Nothing is written while the clip written last is still current, so runs of drawing
        // under one clip cost no extra records.
        if (clip_ == emittedClip_)
            return;
        restoreContext();
        record(kind_ == MetafileKind::Wmf ? quint32(META_SAVEDC) : quint32(EMR_SAVEDC));
        endRecord();
        if (clip_) {
            const QRect c = *clip_;
            if (kind_ == MetafileKind::Wmf) {
                record(META_INTERSECTCLIPRECT);
                // Clip records take exclusive right and bottom edges. QRect(10, 20, 100, 50) has
                // right 109 and bottom 69, so it is written as 110 and 70. WMF again takes the
                // parameters in reverse order.
                out_.i16(c.bottom() + 1);
                out_.i16(c.right() + 1);
                out_.i16(c.top());
                out_.i16(c.left());
            } else {
                record(EMR_INTERSECTCLIPRECT);
                out_.i32(c.left());
                out_.i32(c.top());
                out_.i32(c.right() + 1);
                out_.i32(c.bottom() + 1);
            }
            endRecord();
        }
        emittedClip_ = clip_;
    }

    // ---- shapes -------------------------------------------------------------------------
    void writeBox(quint32 type, QRectF r, bool fillOnly) {
        // A filled shape without outline is one unit smaller on the right and bottom in GDI.
        const int l = int(std::lround(r.left())), t = int(std::lround(r.top()));
        int rr = int(std::lround(r.right())), b = int(std::lround(r.bottom()));
        if (fillOnly) {
            rr += 1;
            b += 1;
        }
        record(type);
        if (kind_ == MetafileKind::Wmf) {
            out_.i16(b);
            out_.i16(rr);
            out_.i16(t);
            out_.i16(l);
        } else {
            out_.i32(l);
            out_.i32(t);
            out_.i32(rr);
            out_.i32(b);
        }
        endRecord();
    }

    void writePoly(const QPolygonF &poly, bool closed) {
        // Fewer than two points draw nothing.
        if (poly.size() < 2)
            return;
        // Records hold at most this many points (WMF counts them in 16 bits).
        constexpr qsizetype kChunk = 8000;
        if (poly.size() > kChunk && !closed) {
            // Open runs over 8000 points are cut into pieces that share their joining point. With
            // 10000 points, the pieces are points 0–7999 and 7999–9999.
            for (qsizetype at = 0; at < poly.size() - 1; at += kChunk - 1)
                writePoly(poly.mid(at, kChunk), false);
            return;
        }
        // A long closed polygon cannot be split without breaking its fill, so it goes out as a
        // poly-polygon, which has larger counts.
        if (closed && poly.size() > kChunk) {
            writePolyPolygon({poly});
            return;
        }
        if (kind_ == MetafileKind::Wmf) {
            record(closed ? META_POLYGON : META_POLYLINE);
            out_.u16(quint16(poly.size()));
        } else {
            record(closed ? EMR_POLYGON : EMR_POLYLINE);
            emfBounds(poly.boundingRect());
            out_.u32(quint32(poly.size()));
        }
        for (const QPointF &p : poly)
            point(p);
        endRecord();
    }

    void writePolyPolygon(const QList<QPolygonF> &polys) {
        qsizetype total = 0;
        QRectF bounds;
        for (const QPolygonF &p : polys) {
            total += p.size();
            bounds |= p.boundingRect();
        }
        // Beyond 30000 points or polygons, WMF writes one record per polygon.
        if (kind_ == MetafileKind::Wmf && (total > 30000 || polys.size() > 30000)) {
            for (const QPolygonF &p : polys)
                writePolyPolygon({p});
            return;
        }
        if (kind_ == MetafileKind::Wmf) {
            record(META_POLYPOLYGON);
            out_.u16(quint16(polys.size()));
            for (const QPolygonF &p : polys)
                out_.u16(quint16(p.size()));
        } else {
            record(EMR_POLYPOLYGON);
            emfBounds(bounds);
            out_.u32(quint32(polys.size()));
            out_.u32(quint32(total));
            for (const QPolygonF &p : polys)
                out_.u32(quint32(p.size()));
        }
        for (const QPolygonF &p : polys)
            for (const QPointF &pt : p)
                point(pt);
        endRecord();
    }

    // ---- text ---------------------------------------------------------------------------
    void writeText(QPointF origin, const QString &text, const std::vector<int> &dx, const QFont &) {
        if (kind_ == MetafileKind::Wmf) {
            // WMF text is written only when each UTF-16 unit maps to one byte, so the dx entries
            // still line up with the characters; other text is left out.
            const QByteArray bytes = codepage::toAnsi(text);  // one byte per UTF-16 unit
            if (bytes.size() != text.size() || bytes.size() > 8000)
                return;
            record(META_EXTTEXTOUT);
            // y comes before x in WMF order. The options are zero, so no rectangle follows, and
            // the string is padded to an even length before the dx values.
            out_.i16(int(std::lround(origin.y())));
            out_.i16(int(std::lround(origin.x())));
            out_.u16(quint16(bytes.size()));
            out_.u16(0);
            out_.bytes(bytes);
            out_.pad(2);
            for (int d : dx)
                out_.i16(d);
            endRecord();
            return;
        }
        const qsizetype n = text.size();
        record(EMR_EXTTEXTOUTW);
        const int width = std::accumulate(dx.begin(), dx.end(), 0);
        // The bounds are a rough two-unit band along the baseline, as wide as the sum of dx, but
        // at least 1.
        emfBounds(QRectF(origin.x(), origin.y() - 1, std::max(1, width), 2));
        out_.u32(1);  // compatible graphics mode
        out_.f32(0);
        out_.f32(0);
        point(origin);
        out_.u32(quint32(n));
        // 76 is the string's offset from the record start: an 8-byte header, 16 bytes of bounds, 4
        // for the mode, 8 for the two scales and 40 for the text block.
        const quint32 stringAt = 76;
        // The dx array follows the UTF-16 string rounded up to 4 bytes. Three characters take 6
        // bytes, rounded to 8, so dx starts at 84.
        const quint32 dxAt = stringAt + quint32((n * 2 + 3) / 4 * 4);
        out_.u32(stringAt);
        out_.u32(0);  // options
        out_.i32(0);  // no rectangle
        out_.i32(0);
        out_.i32(-1);
        out_.i32(-1);
        out_.u32(dxAt);
        for (QChar c : text)
            out_.u16(c.unicode());
        out_.pad(4);
        for (int d : dx)
            out_.i32(d);
        endRecord();
    }

    // ---- bitmaps ------------------------------------------------------------------------
    void writeStretchDib(const QRect &dest, const QImage &rgb) {
        const int w = rgb.width(), h = rgb.height();
        // Each 24-bit row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, stored
        // as 16.
        const int stride = (w * 3 + 3) / 4 * 4;
        QByteArray info;
        {
            Bytes b;
            b.u32(40);
            b.i32(w);
            b.i32(h);  // bottom-up rows
            b.u16(1);
            b.u16(24);
            b.u32(0);
            b.u32(quint32(stride * h));
            b.i32(3780);
            b.i32(3780);
            b.u32(0);
            b.u32(0);
            info = b.data();
        }
        QByteArray bits(qsizetype(stride) * h, '\0');
        // Rows are stored bottom row first, to match the positive height. Each pixel's bytes are
        // reversed from RGB to BGR.
        for (int y = 0; y < h; ++y) {
            const uchar *src = rgb.constScanLine(h - 1 - y);
            char *dst = bits.data() + qsizetype(y) * stride;
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = char(src[3 * x + 2]);
                dst[3 * x + 1] = char(src[3 * x + 1]);
                dst[3 * x + 2] = char(src[3 * x]);
            }
        }
        if (kind_ == MetafileKind::Wmf) {
            record(META_STRETCHDIB);
            out_.u32(SRCCOPY);
            out_.u16(0);  // RGB colours
            // WMF order: the source height, width and origin come before the destination height,
            // width and origin.
            out_.i16(h);
            out_.i16(w);
            out_.i16(0);
            out_.i16(0);
            out_.i16(dest.height());
            out_.i16(dest.width());
            out_.i16(dest.top());
            out_.i16(dest.left());
            out_.bytes(info);
            out_.bytes(bits);
            endRecord();
            return;
        }
        record(EMR_STRETCHDIBITS);
        emfBounds(QRectF(dest));
        out_.i32(dest.left());
        out_.i32(dest.top());
        out_.i32(0);
        out_.i32(0);
        out_.i32(w);
        out_.i32(h);
        // The bitmap header starts 80 bytes into the record, right after the fixed fields, and the
        // pixel data follows it.
        out_.u32(80);
        out_.u32(quint32(info.size()));
        out_.u32(80 + quint32(info.size()));
        out_.u32(quint32(bits.size()));
        out_.u32(0);
        out_.u32(SRCCOPY);
        out_.i32(dest.width());
        out_.i32(dest.height());
        out_.bytes(info);
        out_.bytes(bits);
        endRecord();
    }

    MetafileKind kind_;
    QSize size_;
    int dpi_;
    // started_ keeps the header from being written twice; finished_ makes finish return its cached
    // bytes.
    bool started_ = false;
    bool finished_ = false;
    QByteArray result_;
    Bytes out_;
    // The offset of the record being written, kept so endRecord can patch its size.
    qsizetype recordStart_ = 0;
    quint32 records_ = 0;
    quint32 maxRecordWords_ = 0;
    // One flag per object index, true while an object uses that index. maxSlots_ keeps the peak
    // for the header.
    std::vector<bool> slots_;
    size_t maxSlots_ = 0;
    QTransform xf_;
    QPen pen_;
    QBrush brush_;
    // clip_ is the painter's current clip; emittedClip_ is the clip last written to the metafile.
    // They differ until prepareClip runs.
    std::optional<QRect> clip_, emittedClip_;
    // Keys of the selected pen, brush and font; an empty key means none is selected, so the next
    // use creates one.
    QString penKey_, brushKey_, fontKey_;
    // -1 means there is no object of that kind to delete.
    int pen_index_ = -1, brush_index_ = -1, font_index_ = -1;
    QColor textColor_;
    int fillMode_ = -1;
    QHash<QString, qreal> emCache_;
};

// The size is at least 1×1, and dpi is at least 1, so the divisions by dpi_ never divide by zero.
MetafileWriter::MetafileWriter(MetafileKind kind, QSize pixelSize, int dpi)
    : kind_(kind),
      size_(pixelSize.expandedTo(QSize(1, 1))),
      dpi_(std::max(1, dpi)),
      engine_(std::make_unique<MetafilePaintEngine>(kind, size_, dpi_)) {}

MetafileWriter::~MetafileWriter() = default;

// Finishes the picture on the first call; painting done afterwards is not in the result.
QByteArray MetafileWriter::data() const { return engine_->finish(); }

QPaintEngine *MetafileWriter::paintEngine() const { return engine_.get(); }

int MetafileWriter::metric(PaintDeviceMetric m) const {
    switch (m) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // The physical size follows the page dpi; 960 pixels at 96 dpi give 254 mm.
    case PdmWidthMM: return int(std::lround(size_.width() * 25.4 / dpi_));
    case PdmHeightMM: return int(std::lround(size_.height() * 25.4 / dpi_));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 24;
    // Text is laid out at 96 dpi as in the editor; painters scale it onto the page's pixels.
    case PdmDpiX:
    case PdmDpiY: return 96;
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return 0;
    }
}

QByteArray writeMetafile(const PagePainter &paint, QSize pixelSize, int dpi, MetafileKind kind) {
    MetafileWriter writer(kind, pixelSize, dpi);
    {
        // The painter lives in its own scope, so it has ended before data() finishes the picture.
        QPainter painter(&writer);
        paint(painter);
    }
    return writer.data();
}

QByteArray writeMetafile(const QPicture &picture, QSize pixelSize, int dpi, MetafileKind kind) {
    QPicture copy = picture;  // play() is not const; the copy shares the data
    return writeMetafile([&copy](QPainter &painter) { copy.play(&painter); }, pixelSize, dpi, kind);
}

void saveMetafile(const QString &fileName, const PagePainter &paint, QSize pixelSize, int dpi) {
    // The metafile kind follows the file name's extension, as chosen by kindForFileName.
    const QByteArray data = writeMetafile(paint, pixelSize, dpi, kindForFileName(fileName));
    // Through a temporary file and a rename: a link planted at the name is replaced, never
    // written through, and a target that is no regular file is refused.
    files::replaceFile(fileName, data);
}

}  // namespace ru4::picture
