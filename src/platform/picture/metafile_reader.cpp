// The metafile reader: plays WMF and EMF records onto a QPainter.
//
// Every read is checked against the record's own bounds and the record against the data's;
// a record that does not fit ends the playback, a record that is unknown or too short for
// what it claims is skipped. Sizes that would make drawing slow (huge bitmaps, fonts, pens,
// endless saved contexts) are capped.

#include "platform/picture/metafile.h"

#include "platform/codepage/codepage.h"
#include "platform/picture/metafile_records.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace ru4::picture {

using namespace mf;

namespace {

// Caps on what one picture may make the reader do: records played, saved contexts, object slots,
// bitmap side and pixels, font and pen size in target pixels, and characters per text record.
constexpr int kMaxRecords = 500000;
constexpr int kMaxSavedContexts = 256;
constexpr int kMaxObjects = 65536;
constexpr int kMaxBitmapSide = 8192;
constexpr qint64 kMaxBitmapPixels = 16 * 1024 * 1024;
constexpr qreal kMaxFontPixels = 2000;
constexpr qreal kMaxPenPixels = 1000;
constexpr int kMaxTextChars = 8192;
// The work of one picture, counted in pixels of the target that drawings cover: a shape counts
// the part of the target its bounds cover, a glyph its em square (at most the target), every
// drawing at least kDrawingCost. A picture may cover its target kBudgetPerPixel times, within
// the bounds below; past that the playback stops and the picture keeps what was drawn so far.
constexpr double kDrawingCost = 64;
// Example: an 800×600 target gets 800 × 600 × 64 = 30,720,000 units; a 100×100 target's 640,000 is
// raised to kMinBudget, 16,777,216.
constexpr double kBudgetPerPixel = 64;
constexpr double kMinBudget = double(1 << 24);
constexpr double kMaxBudget = double(1 << 27);

// Bounds-checked little-endian reads from one record.
class Reader {
public:
    // Every read goes through has(), which compares len with n_ − at and so cannot overflow; a
    // read outside the record yields 0 instead of failing, so a short record draws with zeros.
    Reader(const char *data, qsizetype size) : d_(reinterpret_cast<const uchar *>(data)), n_(size) {}
    qsizetype size() const { return n_; }
    bool has(qsizetype at, qsizetype len) const { return at >= 0 && len >= 0 && at <= n_ && len <= n_ - at; }
    quint8 u8(qsizetype at) const { return has(at, 1) ? d_[at] : 0; }
    quint16 u16(qsizetype at) const { return has(at, 2) ? quint16(d_[at] | (d_[at + 1] << 8)) : 0; }
    qint16 i16(qsizetype at) const { return qint16(u16(at)); }
    quint32 u32(qsizetype at) const { return has(at, 4) ? quint32(u16(at)) | (quint32(u16(at + 2)) << 16) : 0; }
    qint32 i32(qsizetype at) const { return qint32(u32(at)); }
    float f32(qsizetype at) const {
        const quint32 bits = u32(at);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN and infinities become 0 so that a damaged transform cannot spoil every later
        // coordinate.
        return std::isfinite(v) ? v : 0.0f;
    }
    // An out-of-range slice gives an empty array, which callers treat as no data.
    QByteArray bytes(qsizetype at, qsizetype len) const {
        if (!has(at, len))
            return {};
        return QByteArray(reinterpret_cast<const char *>(d_ + at), len);
    }

private:
    const uchar *d_;
    qsizetype n_;
};

// Object table slots hold one of these or monostate, which marks a free slot or an object the
// reader does not draw, so later indexes stay where the metafile expects them.
struct PenObj {
    QPen pen;
};
struct BrushObj {
    QBrush brush;
};
struct FontObj {
    QFont font;
    qreal height = 12;  // logical units; negative: em height, positive: cell height
    // Selects how decode8 turns 8-bit text into characters.
    int charset = 0;
    qreal escapement = 0;  // tenths of degrees
};
using GdiObject = std::variant<std::monostate, PenObj, BrushObj, FontObj>;

// The state a device context holds; saveDc copies it whole and restoreDc puts a copy back, so
// clip, world transform, mapping and selected objects are restored together.
struct DcState {
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    FontObj font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    int bkMode = OPAQUE;
    int textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int mapMode = MM_TEXT;
    // WMF playback uses only the window pair (see transform); EMF uses all four.
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    bool winExtSet = false;
    QTransform world;
    QPointF current;
    // Stored in target coordinates at the moment the clip record comes, so a later change of
    // mapping leaves an existing clip where it was.
    std::optional<QRectF> clip;  // in target coordinates
};

// Font heights and escapements read from the data pass through here: clamped to ±1e9, non-finite
// values made 0.
qreal safe(qreal v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0; }

// Windows bitmaps (packed or split header and bits) made into a BMP file for Qt's reader.
QImage decodeDib(const QByteArray &header, const QByteArray &bits) {
    // Checks the header against the caps and the bytes present, then prefixes a 14-byte BMP file
    // header, 'BM', file size, a reserved zero and the bits' offset 14 + infoSize, so QImageReader
    // can decode it.
    Reader r(header.constData(), header.size());
    if (header.size() < 12)
        return {};
    const quint32 headerSize = r.u32(0);
    qint64 w, h;
    int bpp;
    quint32 compression = 0, colorsUsed = 0;
    // A 12-byte header holds 16-bit width and height; 40 bytes or more hold 32-bit fields with
    // compression and colours used. A negative height marks a top-down bitmap, so the limits use
    // its absolute value.
    if (headerSize == 12) {
        w = r.u16(4);
        h = r.i16(6);
        bpp = r.u16(10);
    } else if (headerSize >= 40 && header.size() >= 40) {
        w = r.i32(4);
        h = r.i32(8);
        bpp = r.u16(14);
        compression = r.u32(16);
        colorsUsed = r.u32(32);
    } else {
        return {};
    }
    const qint64 absH = std::abs(h);
    if (w <= 0 || absH <= 0 || w > kMaxBitmapSide || absH > kMaxBitmapSide || w * absH > kMaxBitmapPixels)
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    if (compression > 3)  // JPEG or PNG inside a DIB is not used by the pictures we meet
        return {};
    // For 8 bits per pixel and colorsUsed 0 the palette has 256 entries of 4 bytes, so infoSize =
    // 40 + 1024 = 1064; a 12-byte header has 3-byte entries.
    qint64 paletteEntries = bpp <= 8 ? (colorsUsed ? std::min<qint64>(colorsUsed, 1 << bpp) : (1 << bpp)) : 0;
    const qint64 entrySize = headerSize == 12 ? 3 : 4;
    qint64 infoSize = headerSize + paletteEntries * entrySize;
    if (compression == 3 && headerSize == 40)
        infoSize += 12;  // colour masks
    if (infoSize > header.size())
        return {};
    if (compression == 0) {
        // Rows are padded to 4 bytes: 10 pixels at 24 bits take (240 + 31) / 32 × 4 = 32 bytes.
        // Compressed bits have no fixed size to check here.
        const qint64 stride = (w * bpp + 31) / 32 * 4;
        if (bits.size() < stride * absH)
            return {};
    }
    Bytes file;
    file.u8('B');
    file.u8('M');
    file.u32(quint32(14 + infoSize + bits.size()));
    file.u32(0);
    file.u32(quint32(14 + infoSize));
    // Only infoSize bytes of the header are copied, so trailing bytes never end up between header
    // and bits.
    file.bytes(header.left(infoSize));
    file.bytes(bits);
    QBuffer buffer(&file.data());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

// Plays one metafile onto one painter: playWmf or playEmf walks the records and hands each to
// wmfRecord or emfRecord, which change dc_ or the object table or call a shape helper. Each helper
// either adds to the open path or calls prepare and then afford before painting, so every drawing
// is counted against the budget.
class Player {
public:
    Player(QPainter &p, const QRectF &target)
        : p_(p), target_(target),
          budget_(std::clamp(target.width() * target.height() * kBudgetPerPixel, kMinBudget, kMaxBudget)) {}

    // The drawing stopped because the picture's work budget was spent.
    bool exhausted() const { return exhausted_; }

    // ---- WMF ----------------------------------------------------------------------------
    void playWmf(const QByteArray &data, const MetafileInfo &info) {
        // A placeable WMF has 22 bytes before the standard header, which gives its own size in
        // words at +2 and the object count at +10. A nonzero count fixes the table size; with 0
        // the table starts with one slot and may grow.
        Reader all(data.constData(), data.size());
        qsizetype at = info.placeable ? 22 : 0;
        const quint16 headerWords = all.u16(at + 2);
        const int objects = all.u16(at + 10);
        objects_.assign(size_t(std::max(1, std::min(objects, kMaxObjects))), std::monostate{});
        wmfObjectsFixed_ = objects > 0;
        frame_ = info.frame;
        // A header size under 9 words is taken as 9, so at always moves past the standard header.
        at += qsizetype(std::max<quint16>(headerWords, 9)) * 2;
        for (int n = 0; n < kMaxRecords && !exhausted_ && all.has(at, 6); ++n) {
            const quint32 words = all.u32(at);
            const quint16 function = all.u16(at + 4);
            // Each record begins with its size in words (4 bytes) and a function number (2 bytes).
            // Fewer than 3 words cannot hold these and would not advance at; a size past the
            // data's end would read beyond it; both end the playback. The record reader starts
            // after these 6 bytes.
            if (words < 3 || qint64(words) * 2 > data.size() - at)
                break;
            const Reader rec(data.constData() + at + 6, qsizetype(words) * 2 - 6);
            if (function == META_EOF)
                break;
            wmfRecord(function, rec);
            at += qsizetype(words) * 2;
        }
    }

    // ---- EMF ----------------------------------------------------------------------------
    void playEmf(const QByteArray &data) {
        Reader all(data.constData(), data.size());
        // Header fields: bounds in device units at 8, frame in hundredths of a millimetre at 24,
        // reference device size in pixels at 72 and in millimetres at 80; the +1 counts the
        // inclusive right and bottom edges.
        const QRectF bounds(QPointF(all.i32(8), all.i32(12)), QPointF(all.i32(16) + 1, all.i32(20) + 1));
        const QRectF frameMm(QPointF(all.i32(24), all.i32(28)), QPointF(all.i32(32) + 1, all.i32(36) + 1));
        const qreal devW = all.i32(72), devH = all.i32(76), mmW = all.i32(80), mmH = all.i32(84);
        // The frame in device pixels of the reference device.
        if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0 && frameMm.width() > 1 && frameMm.height() > 1) {
            // Hundredths of a millimetre to reference pixels: a 1920-pixel, 508-mm wide device
            // gives kx = 1920 / 50800 ≈ 0.0378, so a frame 21000 wide (210 mm) becomes about 794
            // pixels. The same rates later scale the metric map modes.
            const qreal kx = devW / (mmW * 100.0), ky = devH / (mmH * 100.0);
            frame_ = QRectF(frameMm.left() * kx, frameMm.top() * ky, frameMm.width() * kx, frameMm.height() * ky);
            pxPerMmX_ = devW / mmW;
            pxPerMmY_ = devH / mmH;
        } else if (bounds.width() > 0 && bounds.height() > 0) {
            frame_ = bounds;
        } else {
            // With neither a usable frame nor bounds, a fixed 1000×1000 frame keeps the scale
            // finite.
            frame_ = QRectF(0, 0, 1000, 1000);
        }
        emf_ = true;
        const int handles = all.u16(56);
        // setObject still grows the table past the handle count, up to kMaxObjects.
        objects_.assign(size_t(std::clamp(handles, 1, kMaxObjects)), std::monostate{});
        qsizetype at = 0;
        for (int n = 0; n < kMaxRecords && !exhausted_ && all.has(at, 8); ++n) {
            const quint32 type = all.u32(at);
            const quint32 size = all.u32(at + 4);
            // Sizes must be multiples of 4 and at least 8 (type and size); anything else, or a
            // size past the end, ends the playback.
            if (size < 8 || size % 4 || qint64(size) > data.size() - at)
                break;
            if (type == EMR_EOF)
                break;
            // Only a header in first place is skipped; an EMR_HEADER type later on goes to
            // emfRecord like any other record.
            if (n > 0 || type != EMR_HEADER) {
                const Reader rec(data.constData() + at + 8, qsizetype(size) - 8);
                emfRecord(type, rec);
            }
            at += qsizetype(size);
        }
    }

private:
    // ---- coordinates --------------------------------------------------------------------
    // Logical units to the target rectangle.
    QTransform transform() const {
        // Composes world, logical-to-device and device-to-target; QTransform applies the left
        // factor first, so the world transform acts on logical coordinates before the map mode
        // does.
        QTransform logicalToDevice;
        const DcState &s = dc_;
        qreal sx = 1, sy = 1;
        switch (s.mapMode) {
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            if (s.winExt.x() != 0 && s.winExt.y() != 0) {
                sx = s.vpExt.x() / s.winExt.x();
                sy = s.vpExt.y() / s.winExt.y();
                // One scale for both axes, the smaller in magnitude, each axis keeping its sign:
                // window 100×100 and viewport 200×−50 give 2 and −0.5, then 0.5 and −0.5.
                if (s.mapMode == MM_ISOTROPIC) {
                    const qreal m = std::min(std::abs(sx), std::abs(sy));
                    sx = std::copysign(m, sx);
                    sy = std::copysign(m, sy);
                }
            }
            break;
        // Metric and English modes take the unit size from the reference device and point y
        // upward, hence the negative sy; at the default 96 dpi one HIMETRIC unit is 0.01 mm × 3.78
        // ≈ 0.038 pixels.
        case MM_LOMETRIC: sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1; break;
        case MM_HIMETRIC: sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01; break;
        case MM_LOENGLISH: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;
        case MM_HIENGLISH: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
        case MM_TWIPS: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;
        default: break;
        }
        QRectF frame = frame_;
        if (!emf_) {
            // A WMF plays into its window: the window's extent is the frame.
            sx = sy = 1;
            if (s.winExtSet && s.winExt.x() != 0 && s.winExt.y() != 0)
                frame = QRectF(s.winOrg, QSizeF(s.winExt.x(), s.winExt.y()));
            logicalToDevice = QTransform();
        } else {
            logicalToDevice = QTransform(sx, 0, 0, sy, s.vpOrg.x() - s.winOrg.x() * sx, s.vpOrg.y() - s.winOrg.y() * sy);
        }
        // A degenerate frame becomes 1×1 so the divisions below never divide by 0.
        if (frame.width() == 0 || frame.height() == 0)
            frame = QRectF(0, 0, 1, 1);
        // Example: a WMF window at (0, 0) of 1000×500 onto a 200×100 target gives kx = ky = 0.2,
        // so the logical point (500, 250) lands at (100, 50).
        const qreal kx = target_.width() / frame.width(), ky = target_.height() / frame.height();
        const QTransform deviceToTarget(kx, 0, 0, ky, target_.left() - frame.left() * kx, target_.top() - frame.top() * ky);
        return s.world * logicalToDevice * deviceToTarget;
    }

    // Prepares the painter for a shape: transform, clip, pen and brush.
    void prepare(bool stroke, bool fill) {
        const QTransform t = transform();
        // The clip is set under the identity transform because it and target_ are in target
        // coordinates; the picture's transform follows.
        p_.setTransform(QTransform());
        p_.setClipRect(dc_.clip ? dc_.clip->intersected(target_) : target_);
        p_.setTransform(t);
        QPen pen = stroke ? dc_.pen : QPen(Qt::NoPen);
        if (pen.style() != Qt::NoPen) {
            // sqrt|det| is the transform's mean scale. A pen wider than kMaxPenPixels on the
            // target is narrowed to it, and one thinner than a pixel becomes a 1-pixel cosmetic
            // pen, so width 0 and hairlines stay visible at any scale.
            const qreal scale = std::sqrt(std::abs(t.determinant()));
            if (pen.widthF() * scale > kMaxPenPixels)
                pen.setWidthF(kMaxPenPixels / std::max(scale, 1e-9));
            if (pen.widthF() * scale < 1.0)
                pen.setCosmetic(true), pen.setWidthF(1);
        }
        p_.setPen(pen);
        p_.setBrush(fill ? dc_.brush : QBrush(Qt::NoBrush));
    }

    bool drawingPath() const { return path_.has_value(); }

    // Counts work against the budget; false (and the playback ends) once it is spent.
    bool spend(double cost) {
        // Once spent, exhausted_ stays set: every later call fails and the record loops stop at
        // their next test.
        if (exhausted_ || spent_ + cost > budget_) {
            exhausted_ = true;
            return false;
        }
        spent_ += cost;
        return true;
    }

    // Counts a drawing whose logical bounds are `bounds`, with the painter prepared for it.
    bool afford(const QRectF &bounds) {
        const QPen pen = p_.pen();
        // The cost is the drawing's area on the target, widened by the pen's width on every side
        // and cut to the target: a 100×50-pixel shape without pen costs 64 + 5000 = 5064, one
        // wholly outside still 64.
        const qreal reach = pen.style() == Qt::NoPen ? 0 : pen.isCosmetic() ? 1 : pen.widthF() * std::sqrt(std::abs(p_.transform().determinant()));
        const QRectF covered =
            p_.transform().mapRect(bounds.normalized()).adjusted(-reach, -reach, reach, reach).intersected(target_);
        return spend(kDrawingCost + (covered.isValid() ? covered.width() * covered.height() : 0.0));
    }

    // ---- shapes shared by both formats ----------------------------------------------------
    void polygon(const QPolygonF &poly, bool closed) {
        if (poly.size() < 2)
            return;
        // Between BEGINPATH and the record that uses the path, points only go into the path and
        // nothing is drawn.
        if (drawingPath()) {
            path_->moveTo(poly.first());
            for (qsizetype i = 1; i < poly.size(); ++i)
                path_->lineTo(poly[i]);
            if (closed)
                path_->closeSubpath();
            return;
        }
        prepare(true, closed);
        if (!afford(poly.boundingRect()))
            return;
        // Only closed polygons are filled, with the rule set by SETPOLYFILLMODE.
        if (closed)
            p_.drawPolygon(poly, dc_.fillRule);
        else
            p_.drawPolyline(poly);
    }

    void polyPolygon(const QList<QPolygonF> &polys) {
        QPainterPath path;
        path.setFillRule(dc_.fillRule);
        // Every part is closed and all share one path, so under the odd-even rule a part inside
        // another cuts a hole.
        for (const QPolygonF &poly : polys)
            if (poly.size() >= 2)
                path.addPolygon(poly), path.closeSubpath();
        if (drawingPath()) {
            path_->addPath(path);
            return;
        }
        prepare(true, true);
        if (afford(path.boundingRect()))
            p_.drawPath(path);
    }

    void rectangle(QRectF r, QSizeF round = {}) {
        r = r.normalized();
        if (drawingPath()) {
            path_->addRect(r);
            return;
        }
        prepare(true, true);
        if (!afford(r))
            return;
        // The record gives the corner ellipse's full width and height; Qt wants radii, hence the
        // halving.
        if (round.isValid() && round.width() > 0)
            p_.drawRoundedRect(r, round.width() / 2, round.height() / 2);
        else
            p_.drawRect(r);
    }

    void ellipse(QRectF r) {
        r = r.normalized();
        if (drawingPath()) {
            path_->addEllipse(r);
            return;
        }
        prepare(true, true);
        if (afford(r))
            p_.drawEllipse(r);
    }

    // Arc, pie and chord: from the start radial to the end radial, counter-clockwise.
    void arc(QRectF r, QPointF start, QPointF end, int kind) {
        r = r.normalized();
        if (r.width() <= 0 || r.height() <= 0)
            return;
        const QPointF c = r.center();
        // Angles are taken on the rectangle scaled to a unit circle, so a radial through the
        // corner of a wide ellipse gives 45°; y is negated because it grows downward while angles
        // count counter-clockwise.
        auto angle = [&](QPointF p) {
            return std::atan2(-(p.y() - c.y()) / r.height(), (p.x() - c.x()) / r.width()) * 180.0 / M_PI;
        };
        const qreal a0 = angle(start);
        qreal span = angle(end) - a0;
        // A zero or negative span is made positive, counter-clockwise: start 90° and end 0° give
        // 270°.
        if (span <= 0)
            span += 360;
        // Rectangles flipped by a y-up mapping turn the direction round.
        const QTransform t = transform();
        // When the mapping flips one axis, the picture's counter-clockwise is clockwise on the
        // target: the span becomes span − 360, so 90° becomes −270°.
        if (t.m11() * t.m22() < 0)
            span = span - 360;
        QPainterPath path;
        // kind 0 is an open arc, 1 a pie closed through the centre, 2 a chord closed straight
        // across.
        if (kind == 0) {
            path.arcMoveTo(r, a0);
            path.arcTo(r, a0, span);
            if (drawingPath()) {
                path_->addPath(path);
                return;
            }
            prepare(true, false);
        } else {
            if (kind == 1)
                path.moveTo(c);
            else
                path.arcMoveTo(r, a0);
            path.arcTo(r, a0, span);
            path.closeSubpath();
            prepare(true, true);
        }
        if (afford(path.boundingRect()))
            p_.drawPath(path);
    }

    void lineTo(QPointF to) {
        if (drawingPath()) {
            // A path with no elements yet starts at the current position.
            if (path_->elementCount() == 0)
                path_->moveTo(dc_.current);
            path_->lineTo(to);
        } else {
            prepare(true, false);
            if (afford(QRectF(dc_.current, to)))
                p_.drawLine(dc_.current, to);
        }
        // The current position moves even when the budget refused the drawing.
        dc_.current = to;
    }

    void moveTo(QPointF to) {
        dc_.current = to;
        if (drawingPath())
            path_->moveTo(to);
    }

    void image(const QRectF &dest, const QImage &img, QRectF src, quint32 rop) {
        if (drawingPath())
            return;
        // PATCOPY fills with the selected brush; any other operation without a decoded bitmap
        // draws nothing.
        if (img.isNull()) {
            // Raster operations without a source paint the destination.
            if (rop == WHITENESS || rop == BLACKNESS || rop == PATCOPY) {
                const QBrush b = rop == WHITENESS ? QBrush(Qt::white) : rop == BLACKNESS ? QBrush(Qt::black) : dc_.brush;
                prepare(false, false);
                if (afford(dest))
                    p_.fillRect(dest.normalized(), b);
            }
            return;
        }
        if (src.isEmpty())
            src = img.rect();
        // A source given in a bottom-up bitmap's rows counts from the bottom.
        prepare(false, false);
        if (!afford(dest))
            return;
        QRectF d = dest;
        QImage picture = img;
        // A negative width or height mirrors the bitmap on that axis; the rectangle is then
        // normalised.
        if (d.width() < 0 || d.height() < 0) {
            picture = picture.mirrored(d.width() < 0, d.height() < 0);
            d = d.normalized();
        }
        p_.drawImage(d, picture, src);
    }

    void text(QPointF at, const QString &str, const std::vector<qreal> &dx, const QRectF &opaqueRect, int options) {
        if (str.isEmpty() || drawingPath())
            return;
        const QTransform t = transform();
        // The scales are the lengths of the mapped unit x and y vectors, so a rotation leaves them
        // unchanged.
        const qreal sy = std::hypot(t.m21(), t.m22()), sx = std::hypot(t.m11(), t.m12());
        const FontObj &f = dc_.font;
        // A positive height 20 gives an em of 16, which at a y scale of 0.5 is 8 pixels. Text
        // under half a pixel is not drawn; larger than kMaxFontPixels it is drawn at that size.
        qreal em = std::abs(f.height);
        if (f.height > 0)
            em *= 0.8;  // a cell height holds the em square and the internal leading
        if (em == 0)
            em = 12;
        qreal px = em * sy;
        if (!std::isfinite(px) || px < 0.5)
            return;
        px = std::min(px, kMaxFontPixels);
        // Text needs the fonts of a GUI application; without one (a command-line tool) the
        // picture is drawn without its text.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        // Each character costs kDrawingCost plus its em square, at most the target's area: 10
        // characters at 20 pixels cost 10 × (64 + 400) = 4640.
        const double glyph = std::min(px * px, target_.width() * target_.height());
        if (!spend(double(str.size()) * (kDrawingCost + glyph)))
            return;
        QFont font = f.font;
        font.setPixelSize(std::max(1, int(std::lround(px))));
        const QFontMetricsF fm(font);
        if (dc_.textAlign & TA_UPDATECP)
            at = dc_.current;
        QPointF origin = t.map(at);
        // From here the painter works in target pixels: the origin was mapped above and the font
        // size is already in pixels.
        p_.setTransform(QTransform());
        p_.setClipRect(dc_.clip ? dc_.clip->intersected(target_) : target_);
        if ((options & ETO_OPAQUE) && opaqueRect.isValid()) {
            if (!afford(t.mapRect(opaqueRect)))
                return;
            p_.fillRect(t.mapRect(opaqueRect), dc_.bkColor);
        }
        if (options & ETO_CLIPPED && opaqueRect.isValid())
            p_.setClipRect(t.mapRect(opaqueRect), Qt::IntersectClip);
        // Advances in target pixels.
        std::vector<qreal> adv(size_t(str.size()));
        qreal width = 0;
        for (qsizetype i = 0; i < str.size(); ++i) {
            // Advances from the record are logical units scaled by sx; characters without one use
            // the font's own advance.
            adv[size_t(i)] = i < qsizetype(dx.size()) ? dx[size_t(i)] * sx : fm.horizontalAdvance(str.at(i));
            width += adv[size_t(i)];
        }
        // Top alignment moves the origin down by the ascent onto the baseline, bottom alignment up
        // by the descent; baseline alignment leaves it.
        const int valign = dc_.textAlign & TA_BASELINE;
        if (valign == 0)
            origin.ry() += fm.ascent();
        else if (valign == TA_BOTTOM)
            origin.ry() -= fm.descent();
        const int halign = dc_.textAlign & TA_CENTER;
        if (halign == TA_CENTER)
            origin.rx() -= width / 2;
        else if (halign == TA_RIGHT)
            origin.rx() -= width;
        p_.setFont(font);
        p_.setPen(dc_.textColor);
        // In opaque background mode the text's cell is filled unless ETO_OPAQUE already filled its
        // rectangle.
        if (dc_.bkMode == OPAQUE && !(options & ETO_OPAQUE))
            p_.fillRect(QRectF(origin.x(), origin.y() - fm.ascent(), width, fm.height()), dc_.bkColor);
        const bool rotated = f.escapement != 0;
        if (rotated) {
            p_.translate(origin);
            // Escapement counts tenths of degrees counter-clockwise; Qt rotates clockwise on a
            // y-down device, hence the minus.
            p_.rotate(-f.escapement / 10.0);
            origin = QPointF(0, 0);
        }
        // Without advances Qt lays the string out itself; with them each non-space character is
        // placed at its own x.
        if (dx.empty()) {
            p_.drawText(origin, str);
        } else {
            qreal x = origin.x();
            for (qsizetype i = 0; i < str.size(); ++i) {
                if (!str.at(i).isSpace())
                    p_.drawText(QPointF(x, origin.y()), QString(str.at(i)));
                x += adv[size_t(i)];
            }
        }
        if (dc_.textAlign & TA_UPDATECP)
            dc_.current = t.inverted().map(QPointF(origin.x() + width, origin.y()));
    }

    // ---- objects ------------------------------------------------------------------------
    int addObject(GdiObject obj) {
        // WMF create records take the lowest free slot, which is how later SELECTOBJECT indexes
        // find them. A table sized by the header never grows; when it is full the object is
        // dropped and -1 returned.
        for (size_t i = 0; i < objects_.size(); ++i)
            if (std::holds_alternative<std::monostate>(objects_[i])) {
                objects_[i] = std::move(obj);
                return int(i);
            }
        if (!wmfObjectsFixed_ && objects_.size() < size_t(kMaxObjects)) {
            objects_.push_back(std::move(obj));
            return int(objects_.size()) - 1;
        }
        return -1;
    }

    // EMF records name their slot; an index at or past kMaxObjects is ignored.
    void setObject(quint32 index, GdiObject obj) {
        if (index < quint32(kMaxObjects)) {
            if (index >= objects_.size())
                objects_.resize(index + 1);
            objects_[index] = std::move(obj);
        }
    }

    // Selecting a free slot changes nothing.
    void select(const GdiObject &obj) {
        if (const auto *pen = std::get_if<PenObj>(&obj))
            dc_.pen = pen->pen;
        else if (const auto *brush = std::get_if<BrushObj>(&obj))
            dc_.brush = brush->brush;
        else if (const auto *font = std::get_if<FontObj>(&obj))
            dc_.font = *font;
    }

    void selectIndex(quint32 index) {
        // In EMF the top bit marks a stock object: the low bits pick the brushes and pens below,
        // 10 to 17 reset the font to the default FontObj, and any other stock index is ignored.
        if (emf_ && (index & 0x80000000u)) {
            switch (index & 0x7FFFFFFFu) {
            case 0: dc_.brush = QBrush(Qt::white); break;
            case 1: dc_.brush = QBrush(QColor(192, 192, 192)); break;
            case 2: dc_.brush = QBrush(QColor(128, 128, 128)); break;
            case 3: dc_.brush = QBrush(QColor(64, 64, 64)); break;
            case 4: dc_.brush = QBrush(Qt::black); break;
            case 5: dc_.brush = QBrush(Qt::NoBrush); break;
            case 6: dc_.pen = QPen(Qt::white, 0); break;
            case 7: dc_.pen = QPen(Qt::black, 0); break;
            case 8: dc_.pen = QPen(Qt::NoPen); break;
            default:
                if ((index & 0x7FFFFFFFu) >= 10 && (index & 0x7FFFFFFFu) <= 17)
                    dc_.font = FontObj{};
                break;
            }
            return;
        }
        if (index < objects_.size())
            select(objects_[index]);
    }

    static QPen makePen(int style, qreal width, QColor color) {
        // Only the low four bits are the line style; width is kept at 0 or more, and every pen
        // gets round caps and joins.
        if ((style & 0xF) == PS_NULL)
            return QPen(Qt::NoPen);
        QPen pen(color, std::max<qreal>(0, width));
        switch (style & 0xF) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    static QBrush makeBrush(int style, QColor color, int hatch) {
        if (style == BS_NULL)
            return QBrush(Qt::NoBrush);
        if (style == BS_HATCHED) {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            // A hatch index outside 0–5 gives a solid brush.
            return QBrush(color, hatch >= 0 && hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        }
        if (style == BS_SOLID)
            return QBrush(color);
        return QBrush(QColor(192, 192, 192));  // pattern brushes are shown as a light grey
    }

    // Reads from at the italic, underline, strike-out and charset bytes, then the face name 8
    // bytes on: at most 32 characters up to a 0, UTF-16 in EMF, 8-bit through codepage::fromAnsi
    // in WMF. Weight 0 becomes 400; escapement is reduced modulo 3600.
    FontObj makeFont(const Reader &r, qsizetype at, bool wide, qint64 height, qint64 escapement, int weight) {
        FontObj f;
        f.height = safe(qreal(height));
        f.escapement = std::fmod(safe(qreal(escapement)), 3600.0);
        f.font.setWeight(QFont::Weight(std::clamp(weight == 0 ? 400 : weight, 1, 1000)));
        f.font.setItalic(r.u8(at) != 0);
        f.font.setUnderline(r.u8(at + 1) != 0);
        f.font.setStrikeOut(r.u8(at + 2) != 0);
        f.charset = r.u8(at + 3);
        const qsizetype nameAt = at + 8;
        QString name;
        if (wide) {
            for (int i = 0; i < 32 && r.has(nameAt + 2 * i, 2); ++i) {
                const quint16 c = r.u16(nameAt + 2 * i);
                if (!c)
                    break;
                name += QChar(c);
            }
        } else {
            QByteArray raw;
            for (int i = 0; i < 32 && r.has(nameAt + i, 1) && r.u8(nameAt + i); ++i)
                raw += char(r.u8(nameAt + i));
            name = codepage::fromAnsi(raw);
        }
        if (!name.isEmpty())
            f.font.setFamily(name);
        return f;
    }

    QString decode8(const QByteArray &bytes) const {
        // Central European text as this program writes it; other code pages pass as Latin-1.
        if (dc_.font.charset == EASTEUROPE_CHARSET || dc_.font.charset == DEFAULT_CHARSET)
            return codepage::fromAnsi(bytes);
        return QString::fromLatin1(bytes);
    }

    void saveDc() {
        // Saves past kMaxSavedContexts are dropped, so a later restore returns to an older state.
        if (saved_.size() < size_t(kMaxSavedContexts))
            saved_.push_back(dc_);
    }
    void restoreDc(int relative) {
        if (saved_.empty())
            return;
        // Negative pops that many levels, positive returns to that absolute level. With 5 saved,
        // −2 restores saved[3] and keeps 3; 2 drops 5 − 2 + 1 = 4, restores saved[1] and keeps 1;
        // 0 or an out-of-range level drops one.
        size_t drop = 1;
        if (relative < 0)
            drop = std::min<size_t>(size_t(-qint64(relative)), saved_.size());
        else if (relative > 0 && size_t(relative) <= saved_.size())
            drop = saved_.size() - size_t(relative) + 1;
        dc_ = saved_[saved_.size() - drop];
        saved_.resize(saved_.size() - drop);
    }

    void intersectClip(QRectF logical) {
        // Mapped to target coordinates with the mapping in force now; clips only ever narrow.
        const QRectF r = transform().mapRect(logical.normalized());
        dc_.clip = dc_.clip ? dc_.clip->intersected(r) : r;
    }

    // ---- WMF records --------------------------------------------------------------------
    QPointF wpt(const Reader &r, qsizetype at) const { return QPointF(r.i16(at), r.i16(at + 2)); }
    // Rectangles in the order bottom, right, top, left.
    QRectF wrect(const Reader &r, qsizetype at) const {
        // WMF rectangles come reversed: bottom at 0, right at 2, top at 4, left at 6.
        return QRectF(QPointF(r.i16(at + 6), r.i16(at + 4)), QPointF(r.i16(at + 2), r.i16(at)));
    }

    QPolygonF wpoints(const Reader &r, qsizetype at, int count) const {
        QPolygonF poly;
        // A count that does not fit the record gives an empty polygon, which the shape helpers
        // skip.
        if (count <= 0 || !r.has(at, qsizetype(count) * 4))
            return poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly << wpt(r, at + 4 * i);
        return poly;
    }

    // WMF parameters are stored in reverse argument order, so y comes before x throughout: MOVETO
    // reads y at 0 and x at 2.
    void wmfRecord(quint16 f, const Reader &r) {
        switch (f) {
        case META_SETWINDOWORG: dc_.winOrg = QPointF(r.i16(2), r.i16(0)); break;
        case META_SETWINDOWEXT:
            dc_.winExt = QPointF(r.i16(2), r.i16(0));
            dc_.winExtSet = true;
            break;
        case META_OFFSETWINDOWORG: dc_.winOrg += QPointF(r.i16(2), r.i16(0)); break;
        case META_SETMAPMODE: dc_.mapMode = r.u16(0); break;
        case META_SETBKMODE: dc_.bkMode = r.u16(0); break;
        case META_SETBKCOLOR: dc_.bkColor = fromColorRef(r.u32(0)); break;
        case META_SETTEXTCOLOR: dc_.textColor = fromColorRef(r.u32(0)); break;
        case META_SETTEXTALIGN: dc_.textAlign = r.u16(0); break;
        case META_SETPOLYFILLMODE: dc_.fillRule = r.u16(0) == WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case META_SAVEDC: saveDc(); break;
        case META_RESTOREDC: restoreDc(r.i16(0)); break;
        case META_SELECTOBJECT: selectIndex(r.u16(0)); break;
        case META_DELETEOBJECT:
            // Deleting frees the slot for the next create record.
            if (r.u16(0) < objects_.size())
                objects_[r.u16(0)] = std::monostate{};
            break;
        // A record too short to read still takes a slot, so the objects after it keep the indexes
        // the metafile uses; the pen width is the x of its width point, the colour follows at 6.
        case META_CREATEPENINDIRECT:
            if (r.size() >= 10)
                addObject(PenObj{makePen(r.u16(0), r.i16(2), fromColorRef(r.u32(6)))});
            else
                addObject(std::monostate{});
            break;
        case META_CREATEBRUSHINDIRECT:
            if (r.size() >= 8)
                addObject(BrushObj{makeBrush(r.u16(0), fromColorRef(r.u32(2)), r.u16(6))});
            else
                addObject(std::monostate{});
            break;
        case META_CREATEFONTINDIRECT:
            if (r.size() >= 18)
                addObject(makeFont(r, 10, false, r.i16(0), r.i16(4), r.i16(8)));
            else
                addObject(std::monostate{});
            break;
        // Objects the reader does not draw still take a slot, so later indexes do not shift.
        case META_DIBCREATEPATTERNBRUSH: addObject(BrushObj{QBrush(QColor(192, 192, 192))}); break;
        case META_CREATEPALETTE:
        case 0x06FF:  // CREATEREGION
        case 0x01F9:  // CREATEPATTERNBRUSH
            addObject(std::monostate{});
            break;
        case META_MOVETO: moveTo(QPointF(r.i16(2), r.i16(0))); break;
        case META_LINETO: lineTo(QPointF(r.i16(2), r.i16(0))); break;
        case META_POLYLINE:
        case META_POLYGON: polygon(wpoints(r, 2, r.i16(0)), f == META_POLYGON); break;
        case META_POLYPOLYGON: {
            // One point count per polygon comes first, then all the points; reading stops at the
            // first polygon whose points do not fit.
            const int n = r.u16(0);
            if (!r.has(2, qsizetype(n) * 2))
                break;
            QList<QPolygonF> polys;
            qsizetype at = 2 + qsizetype(n) * 2;
            for (int i = 0; i < n; ++i) {
                const int count = r.u16(2 + 2 * i);
                if (!r.has(at, qsizetype(count) * 4))
                    break;
                polys << wpoints(r, at, count);
                at += qsizetype(count) * 4;
            }
            polyPolygon(polys);
            break;
        }
        case META_RECTANGLE: rectangle(wrect(r, 0)); break;
        // The corner size precedes the rectangle: height at 0, width at 2.
        case META_ROUNDRECT: rectangle(wrect(r, 4), QSizeF(r.i16(2), r.i16(0))); break;
        case META_ELLIPSE: ellipse(wrect(r, 0)); break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            // The rectangle is at 8, with the radials' end points before it, end first, as the
            // parameters are reversed.
            if (r.size() >= 16)
                arc(wrect(r, 8), QPointF(r.i16(6), r.i16(4)), QPointF(r.i16(2), r.i16(0)),
                    f == META_ARC ? 0 : f == META_PIE ? 1 : 2);
            break;
        case META_INTERSECTCLIPRECT: intersectClip(wrect(r, 0)); break;
        case META_PATBLT:
            if (r.size() >= 12) {
                // After the 32-bit raster operation come height, width, y and x.
                const QRectF d(r.i16(10), r.i16(8), r.i16(6), r.i16(4));
                image(d, QImage(), {}, r.u32(0) == PATCOPY ? PATCOPY : r.u32(0));
            }
            break;
        case META_TEXTOUT: {
            // A byte count, the string padded to even length, then y and x: 5 bytes put y at 2 + 6
            // = 8 and x at 10.
            const int n = std::min<int>(r.i16(0), kMaxTextChars);
            if (n <= 0 || !r.has(2, n))
                break;
            const qsizetype after = 2 + (n + 1) / 2 * 2;
            text(QPointF(r.i16(after + 2), r.i16(after)), decode8(r.bytes(2, n)), {}, {}, 0);
            break;
        }
        case META_EXTTEXTOUT: {
            const QPointF at(r.i16(2), r.i16(0));
            const int n = std::min<int>(r.i16(4), kMaxTextChars);
            const int options = r.u16(6);
            qsizetype pos = 8;
            QRectF rect;
            // The rectangle is present only for opaque or clipped text; the advances follow the
            // padded string and are used only when all n fit.
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                rect = QRectF(QPointF(r.i16(8), r.i16(10)), QPointF(r.i16(12), r.i16(14)));
                pos += 8;
            }
            if (n <= 0 || !r.has(pos, n))
                break;
            const QString str = decode8(r.bytes(pos, n));
            pos += (n + 1) / 2 * 2;
            std::vector<qreal> dx;
            if (r.has(pos, qsizetype(n) * 2))
                for (int i = 0; i < n; ++i)
                    dx.push_back(r.i16(pos + 2 * i));
            text(at, str, dx, rect, options);
            break;
        }
        case META_STRETCHDIB: {
            if (r.size() < 22)
                break;
            // The raster operation at 0, source height, width, y, x at 6 to 12, destination at 14
            // to 20, the packed bitmap from 22.
            const QRectF src(r.i16(12), r.i16(10), r.i16(8), r.i16(6));
            const QRectF dest(r.i16(20), r.i16(18), r.i16(16), r.i16(14));
            wmfDib(dest, r.bytes(22, r.size() - 22), src, r.u32(0), true);
            break;
        }
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT: {
            const bool stretch = f == META_DIBSTRETCHBLT;
            const qsizetype withBitmap = stretch ? 20 : 16;
            const quint32 rop = r.u32(0);
            // A record without a bitmap has a reserved word before the destination.
            if (r.size() <= withBitmap + 2) {
                const qsizetype o = stretch ? 14 : 10;
                image(QRectF(r.i16(o + 6), r.i16(o + 4), r.i16(o + 2), r.i16(o)), QImage(), {}, rop);
                break;
            }
            QRectF d, s;
            if (stretch) {
                s = QRectF(r.i16(10), r.i16(8), r.i16(6), r.i16(4));
                d = QRectF(r.i16(18), r.i16(16), r.i16(14), r.i16(12));
            } else {
                d = QRectF(r.i16(14), r.i16(12), r.i16(10), r.i16(8));
                // BitBlt copies the source at the destination's size.
                s = QRectF(r.i16(6), r.i16(4), d.width(), d.height());
            }
            wmfDib(d, r.bytes(withBitmap, r.size() - withBitmap), s, rop, false);
            break;
        }
        default: break;  // SETROP2, SETSTRETCHBLTMODE, escapes, regions, palettes: not drawn
        }
    }

    // StretchDIBits counts source rows of a bottom-up bitmap from the bottom; the blits count
    // them from the top.
    void wmfDib(const QRectF &dest, const QByteArray &dib, const QRectF &src, quint32 rop, bool fromBottom) {
        Reader h(dib.constData(), dib.size());
        const quint32 headerSize = h.u32(0);
        // Only a 12-byte header or one of 40 bytes or more is a bitmap this reader reads.
        if (headerSize != 12 && headerSize < 40)
            return;
        const QImage img = decodeDib(dib, dibBits(dib));
        // StretchDIB counts source rows from the bottom and is flipped; the blits give rows from
        // the top and pass unchanged, an empty source meaning the whole image.
        image(dest, img, fromBottom ? flipSource(src, img) : (src.isEmpty() ? QRectF(img.rect()) : src), rop);
    }

    // The bits of a packed DIB: what follows its header, masks and palette.
    static QByteArray dibBits(const QByteArray &dib) {
        // Repeats decodeDib's palette and mask arithmetic to find where the bits begin; a header
        // claiming more than the array holds gives no bits.
        Reader r(dib.constData(), dib.size());
        const quint32 headerSize = r.u32(0);
        int bpp;
        quint32 colors = 0, compression = 0;
        if (headerSize == 12) {
            bpp = r.u16(10);
        } else {
            bpp = r.u16(14);
            compression = r.u32(16);
            colors = r.u32(32);
        }
        qint64 palette = bpp <= 8 && bpp > 0 ? (colors ? std::min<qint64>(colors, 1 << bpp) : (1 << bpp)) : 0;
        qint64 at = qint64(headerSize) + palette * (headerSize == 12 ? 3 : 4);
        if (compression == 3 && headerSize == 40)
            at += 12;
        if (at > dib.size())
            return {};
        return dib.mid(at);
    }

    // Source rectangles of bottom-up bitmaps count rows from the bottom.
    static QRectF flipSource(QRectF src, const QImage &img) {
        // In a 100-row image, a source at y 10 and 20 rows high counted from the bottom starts at
        // row 100 − 10 − 20 = 70 from the top. An empty source or image means the whole image.
        if (img.isNull() || src.isEmpty())
            return img.rect();
        return QRectF(src.x(), img.height() - src.y() - src.height(), src.width(), src.height());
    }

    // ---- EMF records --------------------------------------------------------------------
    static QRectF erect(const Reader &r, qsizetype at) {
        // EMF rectangles are four 32-bit values: left, top, right, bottom.
        return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
    }

    static QPolygonF epoints(const Reader &r, qsizetype at, quint32 count, bool small) {
        QPolygonF poly;
        const qsizetype each = small ? 4 : 8;
        // A count over a million or one that does not fit gives an empty polygon; 16-bit points
        // take 4 bytes each, 32-bit ones 8.
        if (count == 0 || count > 1000000 || !r.has(at, qsizetype(count) * each))
            return poly;
        poly.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype p = at + qsizetype(i) * each;
            poly << (small ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.i32(p), r.i32(p + 4)));
        }
        return poly;
    }

    // Points come in threes, two controls and an end; the first point is the start unless the
    // curve continues from the current position. A remainder short of three is dropped, though the
    // current position still moves to the last point.
    void bezier(const QPolygonF &pts, bool fromCurrent) {
        QPainterPath path;
        qsizetype i = 0;
        if (fromCurrent) {
            path.moveTo(dc_.current);
        } else {
            if (pts.isEmpty())
                return;
            path.moveTo(pts[0]);
            i = 1;
        }
        for (; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (!pts.isEmpty())
            dc_.current = pts.last();
        if (drawingPath()) {
            path_->addPath(path);
            return;
        }
        prepare(true, false);
        if (afford(path.boundingRect()))
            p_.drawPath(path);
    }

    QImage emfBitmap(const Reader &r, qsizetype recordBase, quint32 offBmi, quint32 cbBmi, quint32 offBits,
                     quint32 cbBits) {
        // Offsets count from the record's start, which lies 8 bytes before the reader's.
        const qsizetype bmiAt = qsizetype(offBmi) - recordBase, bitsAt = qsizetype(offBits) - recordBase;
        // cbBmi 0 means no bitmap; a block not lying wholly inside the record gives a null image.
        if (cbBmi == 0 || !r.has(bmiAt, cbBmi) || !r.has(bitsAt, cbBits))
            return {};
        return decodeDib(r.bytes(bmiAt, cbBmi), r.bytes(bitsAt, cbBits));
    }

    // Offsets here start after the type and size words, so 0 is byte 8 of the record.
    void emfRecord(quint32 type, const Reader &r) {
        switch (type) {
        case EMR_SETWINDOWEXTEX:
            dc_.winExt = QPointF(r.i32(0), r.i32(4));
            dc_.winExtSet = true;
            break;
        case EMR_SETWINDOWORGEX: dc_.winOrg = QPointF(r.i32(0), r.i32(4)); break;
        case EMR_SETVIEWPORTEXTEX: dc_.vpExt = QPointF(r.i32(0), r.i32(4)); break;
        case EMR_SETVIEWPORTORGEX: dc_.vpOrg = QPointF(r.i32(0), r.i32(4)); break;
        case EMR_SETMAPMODE: dc_.mapMode = int(r.u32(0)); break;
        case EMR_SETBKMODE: dc_.bkMode = int(r.u32(0)); break;
        case EMR_SETBKCOLOR: dc_.bkColor = fromColorRef(r.u32(0)); break;
        case EMR_SETTEXTCOLOR: dc_.textColor = fromColorRef(r.u32(0)); break;
        case EMR_SETTEXTALIGN: dc_.textAlign = int(r.u32(0)); break;
        case EMR_SETPOLYFILLMODE: dc_.fillRule = r.u32(0) == WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case EMR_SAVEDC: saveDc(); break;
        case EMR_RESTOREDC: restoreDc(r.i32(0)); break;
        case EMR_SETWORLDTRANSFORM:
            if (r.size() >= 24)
                dc_.world = xform(r, 0);
            break;
        case EMR_MODIFYWORLDTRANSFORM:
            if (r.size() >= 28) {
                const QTransform x = xform(r, 0);
                // 1 resets to identity, 2 applies the new transform before the current one, 3
                // after it, 4 replaces it.
                switch (r.u32(24)) {
                case 1: dc_.world = QTransform(); break;
                case 2: dc_.world = x * dc_.world; break;
                case 3: dc_.world = dc_.world * x; break;
                case 4: dc_.world = x; break;
                default: break;
                }
            }
            break;
        case EMR_SELECTOBJECT: selectIndex(r.u32(0)); break;
        case EMR_DELETEOBJECT:
            if (r.u32(0) < objects_.size())
                objects_[r.u32(0)] = std::monostate{};
            break;
        case EMR_CREATEPEN:
            // The pen width is the x of its width point; EMF objects go to the slot the record
            // names.
            if (r.size() >= 20)
                setObject(r.u32(0), PenObj{makePen(int(r.u32(4)), r.i32(8), fromColorRef(r.u32(16)))});
            break;
        case EMR_EXTCREATEPEN:
            // ihPen, offBmi, cbBmi, offBits, cbBits, then the extended pen: style, width, brush style, colour.
            if (r.size() >= 36)
                setObject(r.u32(0), PenObj{makePen(int(r.u32(20)), r.u32(24), fromColorRef(r.u32(32)))});
            break;
        case EMR_CREATEBRUSHINDIRECT:
            if (r.size() >= 16)
                setObject(r.u32(0), BrushObj{makeBrush(int(r.u32(4)), fromColorRef(r.u32(8)), int(r.u32(12)))});
            break;
        case 93:  // EMR_CREATEMONOBRUSH
        case 94:  // EMR_CREATEDIBPATTERNBRUSHPT
            setObject(r.u32(0), BrushObj{QBrush(QColor(192, 192, 192))});
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            // The LOGFONT begins at 4: height at 4, escapement at 12, weight at 20, the flag bytes
            // at 24 where makeFont starts.
            if (r.size() >= 4 + 28)
                setObject(r.u32(0), makeFont(r, 4 + 20, true, r.i32(4), r.i32(12), r.i32(20)));
            break;
        case EMR_MOVETOEX: moveTo(QPointF(r.i32(0), r.i32(4))); break;
        case EMR_LINETO: lineTo(QPointF(r.i32(0), r.i32(4))); break;
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYGON16:
        case EMR_POLYLINE16: {
            const bool small = type == EMR_POLYGON16 || type == EMR_POLYLINE16;
            // Bounds come first, the point count at 16, the points from 20.
            polygon(epoints(r, 20, r.u32(16), small), type == EMR_POLYGON || type == EMR_POLYGON16);
            break;
        }
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16: {
            const QPolygonF pts = epoints(r, 20, r.u32(16), type == EMR_POLYLINETO16);
            // Each point is a LINETO from the one before, starting at the current position.
            for (const QPointF &p : pts)
                lineTo(p);
            break;
        }
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            bezier(epoints(r, 20, r.u32(16), type == EMR_POLYBEZIER16), false);
            break;
        case EMR_POLYBEZIERTO:
        case EMR_POLYBEZIERTO16:
            bezier(epoints(r, 20, r.u32(16), type == EMR_POLYBEZIERTO16), true);
            break;
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYGON16:
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYLINE16: {
            const bool small = type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYLINE16;
            const quint32 n = r.u32(16), total = r.u32(20);
            // After the bounds: the polygon count, the total points, one count per polygon, then
            // all points. Reading stops at the first polygon that passes the announced total or
            // does not fit.
            if (n == 0 || n > 100000 || !r.has(24, qsizetype(n) * 4))
                break;
            QList<QPolygonF> polys;
            qsizetype at = 24 + qsizetype(n) * 4;
            quint64 used = 0;
            for (quint32 i = 0; i < n; ++i) {
                const quint32 count = r.u32(24 + 4 * qsizetype(i));
                used += count;
                if (used > total)
                    break;
                const QPolygonF poly = epoints(r, at, count, small);
                if (poly.isEmpty())
                    break;
                polys << poly;
                at += qsizetype(count) * (small ? 4 : 8);
            }
            if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
                polyPolygon(polys);
            else
                for (const QPolygonF &p : polys)
                    polygon(p, false);
            break;
        }
        case EMR_RECTANGLE: rectangle(erect(r, 0)); break;
        case EMR_ROUNDRECT: rectangle(erect(r, 0), QSizeF(r.i32(16), r.i32(20))); break;
        case EMR_ELLIPSE: ellipse(erect(r, 0)); break;
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_PIE:
        case EMR_CHORD:
            if (r.size() >= 32)
                arc(erect(r, 0), QPointF(r.i32(16), r.i32(20)), QPointF(r.i32(24), r.i32(28)),
                    type == EMR_PIE ? 1 : type == EMR_CHORD ? 2 : 0);
            break;
        case EMR_INTERSECTCLIPRECT: intersectClip(erect(r, 0)); break;
        // The path stays open and takes shapes until a fill, stroke, clip-path or abort record
        // uses it up; ENDPATH changes nothing.
        case EMR_BEGINPATH: path_ = QPainterPath(); break;
        case EMR_ENDPATH: break;
        case EMR_CLOSEFIGURE:
            if (path_)
                path_->closeSubpath();
            break;
        case EMR_FILLPATH:
        case EMR_STROKEPATH:
        case EMR_STROKEANDFILLPATH:
            // The path is drawn once as one shape and discarded; the record type picks stroke,
            // fill or both.
            if (path_) {
                QPainterPath path = *path_;
                path_.reset();
                path.setFillRule(dc_.fillRule);
                prepare(type != EMR_FILLPATH, type != EMR_STROKEPATH);
                if (afford(path.boundingRect()))
                    p_.drawPath(path);
            }
            break;
        case 65:  // EMR_FLATTENPATH
        case 66:  // EMR_WIDENPATH
            break;
        case 67:  // EMR_SELECTCLIPPATH: the path's bounds become the clip
            if (path_) {
                // Only the path's bounding rectangle clips, not its outline.
                intersectClip(path_->boundingRect());
                path_.reset();
            }
            break;
        case 68:  // EMR_ABORTPATH
            path_.reset();
            break;
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA: {
            if (r.size() < 68)
                break;
            // Reference point at 28, then character count, string offset, options, rectangle and
            // advance offset; offsets count from the record's start, 8 bytes before this reader,
            // hence the −8.
            const QPointF at(r.i32(28), r.i32(32));
            const quint32 n = std::min<quint32>(r.u32(36), kMaxTextChars);
            const qsizetype offString = qsizetype(r.u32(40)) - 8;
            const int options = int(r.u32(44));
            const QRectF rect = erect(r, 48);
            const qsizetype offDx = qsizetype(r.u32(64)) - 8;
            const bool wide = type == EMR_EXTTEXTOUTW;
            if (n == 0 || !r.has(offString, qsizetype(n) * (wide ? 2 : 1)))
                break;
            QString str;
            if (wide) {
                str.reserve(n);
                for (quint32 i = 0; i < n; ++i)
                    str += QChar(r.u16(offString + 2 * qsizetype(i)));
            } else {
                str = decode8(r.bytes(offString, n));
            }
            std::vector<qreal> dx;
            // With ETO_PDY each advance is an x and y pair, so the x values lie 8 bytes apart.
            const qsizetype step = (options & ETO_PDY) ? 8 : 4;
            if (offDx > 0 && r.has(offDx, qsizetype(n) * step))
                for (quint32 i = 0; i < n; ++i)
                    dx.push_back(r.i32(offDx + qsizetype(i) * step));
            text(at, str, dx, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? rect : QRectF(), options);
            break;
        }
        case EMR_STRETCHDIBITS: {
            if (r.size() < 72)
                break;
            // Destination position at 16, source rectangle at 24, bitmap offsets and sizes from
            // 40, raster operation at 60, destination size at 64; source rows count from the
            // bottom.
            const QRectF src(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
            const QImage img = emfBitmap(r, 8, r.u32(40), r.u32(44), r.u32(48), r.u32(52));
            const QRectF dest(r.i32(16), r.i32(20), r.i32(64), r.i32(68));
            image(dest, img, flipSource(src, img), r.u32(60));
            break;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            if (r.size() < 92)
                break;
            const QRectF dest(r.i32(16), r.i32(20), r.i32(24), r.i32(28));
            const quint32 rop = r.u32(32);
            const QImage img = emfBitmap(r, 8, r.u32(76), r.u32(80), r.u32(84), r.u32(88));
            // BitBlt copies at the destination's size; StretchBlt gives its own source size at 92
            // when the record is long enough.
            QRectF src(r.i32(36), r.i32(40), dest.width(), dest.height());
            if (type == EMR_STRETCHBLT && r.size() >= 100)
                src.setSize(QSizeF(r.i32(92), r.i32(96)));
            image(dest, img, src, rop);
            break;
        }
        default: break;  // comments, palettes, colour management, regions: not drawn
        }
    }

    static QTransform xform(const Reader &r, qsizetype at) {
        return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
    }

    QPainter &p_;
    QRectF target_;
    double budget_;
    double spent_ = 0;
    bool exhausted_ = false;
    // The rectangle transform maps onto the target; for a WMF the window, once set, takes its
    // place.
    QRectF frame_;
    bool emf_ = false;
    // Reference pixels per millimetre, 96 dpi until an EMF header names its device; the metric map
    // modes scale by it.
    qreal pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    // Set once a WMF header gave an object count: the table then keeps that size.
    bool wmfObjectsFixed_ = false;
    // Set between BEGINPATH and the record that uses the path; while set, shapes add to it instead
    // of drawing.
    std::optional<QPainterPath> path_;
};

}  // namespace

// Tells the forms apart by their first words: a placeable WMF by its key, an EMF by header type
// and signature, a plain WMF by type, header size 9 and version. Only the first two give a frame;
// pixelSize comes from the millimetre size at 96 dpi, capped at 20000, or is 96×96 without one.
std::optional<MetafileInfo> inspectMetafile(const QByteArray &data) {
    Reader r(data.constData(), data.size());
    MetafileInfo info;
    if (r.u32(0) == kPlaceableKey) {
        // The placeable header (22 bytes) and a standard header (18) must both be present; the box
        // is at 6 and the units per inch at 14, 1440 when 0.
        if (data.size() < 22 + 18)
            return std::nullopt;
        info.kind = MetafileKind::Wmf;
        info.placeable = true;
        const QRectF box(QPointF(r.i16(6), r.i16(8)), QPointF(r.i16(10), r.i16(12)));
        info.frame = box.normalized();
        const int inch = r.u16(14) ? r.u16(14) : 1440;
        // Example: a box 2880 units wide at 1440 per inch is 50.8 mm, which becomes 192 pixels
        // below.
        info.sizeMm = QSizeF(info.frame.width() * 25.4 / inch, info.frame.height() * 25.4 / inch);
        // The standard header behind it must give a size of 9 to 64 words.
        if (r.u16(22 + 2) < 9 || r.u16(22 + 2) > 64)
            return std::nullopt;
    } else if (r.u32(0) == EMR_HEADER && r.u32(40) == kEmfSignature && data.size() >= 88) {
        info.kind = MetafileKind::Emf;
        const QRectF frame(QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)));
        info.frame = frame.normalized();
        // The EMF frame is in hundredths of a millimetre.
        info.sizeMm = QSizeF(info.frame.width() / 100.0, info.frame.height() / 100.0);
    } else if ((r.u16(0) == 1 || r.u16(0) == 2) && r.u16(2) == 9 && (r.u16(4) == 0x0300 || r.u16(4) == 0x0100) &&
               data.size() >= 18) {
        info.kind = MetafileKind::Wmf;  // without the placeable header
    } else {
        return std::nullopt;
    }
    if (info.sizeMm.width() > 0 && info.sizeMm.height() > 0) {
        const qreal w = std::min(info.sizeMm.width() * 96 / 25.4, 20000.0);
        const qreal h = std::min(info.sizeMm.height() * 96 / 25.4, 20000.0);
        info.pixelSize = QSize(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
    } else {
        info.pixelSize = QSize(96, 96);
    }
    return info;
}

bool renderMetafile(const QByteArray &data, QPainter &painter, const QRectF &target) {
    const std::optional<MetafileInfo> info = inspectMetafile(data);
    if (!info || !target.isValid())
        return false;
    // The player changes transform, clip, pen, brush and font; save and restore keep those changes
    // off the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Player player(painter, target);
    if (info->kind == MetafileKind::Emf)
        player.playEmf(data);
    else
        player.playWmf(data, *info);
    painter.restore();
    return true;
}

QImage metafileToImage(const QByteArray &data, QSize size) {
    const std::optional<MetafileInfo> info = inspectMetafile(data);
    if (!info)
        return {};
    if (size.isEmpty())
        size = info->pixelSize;
    // An empty size takes the natural one; either way each side stays between 1 and
    // kMaxBitmapSide, and the white fill makes unpainted areas show as paper.
    size = size.boundedTo(QSize(kMaxBitmapSide, kMaxBitmapSide)).expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderMetafile(data, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

}  // namespace ru4::picture
