/*
 * Record numbers, mode constants and byte helpers shared by the metafile writer and reader.
 * WmfFunction and EmfRecord give the type field of each WMF or EMF record. The int constants are
 * the parameter values those records carry. colorRef and fromColorRef convert between QColor and
 * the packed 24-bit colour value. Bytes builds a record body in little-endian order and can
 * overwrite fields already written, such as a size known only once the body is complete.
 */
#pragma once
// Record numbers and constants of Windows metafiles (WMF) and enhanced metafiles (EMF),
// as the published format documents name them, shared by the writer and the reader.

#include <QByteArray>
#include <QColor>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ru4::picture::mf {

// ---- WMF ----------------------------------------------------------------------------------
inline constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
// Written as the 16-bit function field that follows the 32-bit word count in each WMF record
// header.
enum WmfFunction : quint16 {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// ---- EMF ----------------------------------------------------------------------------------
inline constexpr quint32 kEmfSignature = 0x464D4520u;  // " EMF"
// Written as the first 32-bit field of each EMF record, ahead of its 32-bit byte size.
enum EmfRecord : quint32 {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

// ---- shared constants ---------------------------------------------------------------------
inline constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                     MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr int ALTERNATE = 1, WINDING = 2;
inline constexpr int TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5;
inline constexpr int BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
inline constexpr int ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_PDY = 0x2000;
inline constexpr quint32 SRCCOPY = 0x00CC0020u, PATCOPY = 0x00F00021u, WHITENESS = 0x00FF0062u,
                         BLACKNESS = 0x00000042u;
inline constexpr int ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, EASTEUROPE_CHARSET = 238;

// Red goes in the low byte, green in the next, blue in the third, and the top byte stays zero;
// alpha is dropped. For example, QColor(0x12, 0x34, 0x56) gives 0x00563412.
inline quint32 colorRef(const QColor &c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
// Reverses colorRef and ignores the top byte; the QColor it returns is always fully opaque.
inline QColor fromColorRef(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Little-endian record building.
class Bytes {
public:
    // Each wider writer below is built from this one, so multi-byte values always come out low
    // byte first.
    void u8(quint8 v) { data_.append(char(v)); }
    void u16(quint16 v) {
        u8(quint8(v & 0xFF));
        u8(quint8(v >> 8));
    }
    // Values outside the signed 16-bit range are clamped before the cast. So 40000 is written as
    // 32767, and -5 as 0xFFFB.
    void i16(int v) { u16(quint16(qint16(qBound(-32768, v, 32767)))); }
    void u32(quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    }
    // Clamps to the signed 32-bit range, so a coordinate that rounds too large is written as
    // INT32_MIN or INT32_MAX rather than wrapping.
    void i32(qint64 v) { u32(quint32(qint32(std::clamp<qint64>(v, INT32_MIN, INT32_MAX)))); }
    // Copies the float's IEEE bit pattern into an integer with memcpy and writes those four bytes
    // unchanged.
    void f32(float v) {
        quint32 bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void bytes(const QByteArray &b) { data_.append(b); }
    // Appends zero bytes until the size is a multiple of multiple. At size 5, pad(4) adds three
    // bytes. multiple must be non-zero.
    void pad(int multiple) {
        while (data_.size() % multiple)
            u8(0);
    }
    qsizetype size() const { return data_.size(); }
    QByteArray &data() { return data_; }
    // Overwrites four bytes already in the buffer; at + 3 must lie inside data_. This is how sizes
    // are filled in after a record's body is known.
    void putU32At(qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            data_[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    // The 16-bit form of putU32At; at + 1 must lie inside data_.
    void putU16At(qsizetype at, quint16 v) {
        data_[at] = char(v & 0xFF);
        data_[at + 1] = char(v >> 8);
    }

private:
    QByteArray data_;
};

}  // namespace ru4::picture::mf
