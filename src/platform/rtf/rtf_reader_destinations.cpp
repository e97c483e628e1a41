// RTF reader: destinations with contents of their own (font table, pictures, embedded objects,
// field instructions).

#include "platform/picture/lazy_pictures.h"
#include "platform/picture/metafile.h"
#include "platform/rtf/rtf_reader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>

namespace ru4::rtf::detail::reading {

namespace {

// A grey box with a cross where a picture cannot be decoded.
QImage placeholder(int w, int h) {
    // Whatever size is asked, each side is clamped to 8..512 pixels, so a placeholder never costs
    // more than 512×512 pixels. The border and the two diagonals draw the cross.
    QImage image(std::clamp(w, 8, 512), std::clamp(h, 8, 512), QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, image.height() - 1, image.width() - 1, 0);
    return image;
}

// Decodes only when the header gives a valid size, each side is within kMaxPictureSide and the
// area is within maxPixels; otherwise it returns a null image. For example, 4000×3000 against
// maxPixels 10,000,000 is 12,000,000 pixels, so the result is null.
QImage decodeLimited(const QByteArray &bytes, const char *format, qint64 maxPixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is asked for before read(), so an oversized picture is turned away before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > maxPixels)
        return {};
    return reader.read();
}

// A packed DIB (BITMAPINFO + bits) made into a BMP file for Qt's reader.
QImage decodeDib(const QByteArray &dib, qint64 maxPixels) {
    // Data under 40 bytes is rejected, which also keeps the header reads at offsets 10 to 35
    // within the data.
    if (dib.size() < 40)
        return {};
    // Little-endian reads of 32 and 16 bits at a byte offset.
    auto u32 = [&](int at) {
        return static_cast<quint32>(static_cast<uchar>(dib[at])) |
               static_cast<quint32>(static_cast<uchar>(dib[at + 1])) << 8 |
               static_cast<quint32>(static_cast<uchar>(dib[at + 2])) << 16 |
               static_cast<quint32>(static_cast<uchar>(dib[at + 3])) << 24;
    };
    auto u16 = [&](int at) {
        return static_cast<quint32>(static_cast<uchar>(dib[at])) |
               static_cast<quint32>(static_cast<uchar>(dib[at + 1])) << 8;
    };
    // The declared header length must be at least 12 and no longer than the data itself.
    const quint32 headerSize = u32(0);
    if (headerSize < 12 || headerSize > static_cast<quint32>(dib.size()))
        return {};
    quint32 bitCount = 0, colours = 0, compression = 0;
    // A 12-byte header holds the bit count at offset 10 and has no compression or colour count.
    // Longer headers hold the bit count at 14, the compression at 16 and the colours used at 32.
    if (headerSize == 12) {
        bitCount = u16(10);
    } else {
        bitCount = u16(14);
        compression = u32(16);
        colours = u32(32);
    }
    // With no colour count, 2^bitCount entries are assumed up to 8 bits, and none above. The count
    // is capped at 256; for example, 4 bits with colours 0 gives 16 entries.
    quint32 paletteEntries = colours ? colours : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (paletteEntries > 256)
        paletteEntries = 256;
    // A 40-byte header with compression 3 is followed by three 4-byte colour masks, 12 bytes in
    // all.
    quint32 masks = (headerSize == 40 && compression == 3) ? 12 : 0;
    // Palette entries take 3 bytes after a 12-byte header and 4 bytes otherwise.
    const quint32 entrySize = headerSize == 12 ? 3 : 4;
    // The bits start after the 14-byte file header, the info header, the masks and the palette.
    // For example, a 40-byte header at 8 bits with colours 0 gives 14+40+0+256×4 = 1078.
    const quint32 offset = 14 + headerSize + masks + paletteEntries * entrySize;
    QByteArray file;
    file.reserve(dib.size() + 14);
    // The file header is "BM", then the total size, a zero and the bits' offset, each as 4 bytes
    // little-endian.
    file.append("BM", 2);
    const quint32 total = static_cast<quint32>(dib.size() + 14);
    for (quint32 v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((v >> (8 * i)) & 0xff));
    file.append(dib);
    return decodeLimited(file, "bmp", maxPixels);
}
}  // namespace

// Takes the finished \pict's state and resets picture_ for the next one. It then decodes the
// picture, works out its size on the page, charges the pixel budget, registers the picture under a
// hashed URL and inserts it at the cursor.
void Reader::finishPicture() {
    PictureState pic = std::move(picture_);
    picture_ = PictureState{};
    QImage image;
    const QString kind = pic.kind;
    // Each decoder gets pixelsLeft_ as its budget. wmf, emf, pict and unknown kinds are not
    // decoded here.
    if (kind == QLatin1String("png"))
        image = decodeLimited(pic.data, "png", pixelsLeft_);
    else if (kind == QLatin1String("jpeg"))
        image = decodeLimited(pic.data, "jpeg", pixelsLeft_);
    else if (kind == QLatin1String("dib"))
        image = decodeDib(pic.data, pixelsLeft_);
    else if (kind == QLatin1String("bmp") && qint64(pic.width) * pic.height <= pixelsLeft_)
        image = decodeDdb(pic);
    // Size on the page, in points.
    double wPt = 0, hPt = 0;
    // The size on the page is chosen in this order. First the goal size in twips (÷20 gives
    // points), then decoded pixels at 0.75 points each, then \picw/\pich, and finally 72 points
    // square. For example, \picwgoal 2880 gives 144 pt.
    if (pic.goalWidth > 0 && pic.goalHeight > 0) {
        wPt = pic.goalWidth / 20.0;
        hPt = pic.goalHeight / 20.0;
    } else if (!image.isNull()) {
        wPt = image.width() * 0.75;
        hPt = image.height() * 0.75;
    } else if (pic.width > 0 && pic.height > 0) {
        if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
            // For example, 2540 hundredths of a millimetre is 72 points, one inch.
            wPt = pic.width * 72.0 / 2540.0;  // hundredths of a millimetre
            hPt = pic.height * 72.0 / 2540.0;
        } else {
            wPt = pic.width * 0.75;
            hPt = pic.height * 0.75;
        }
    } else {
        wPt = hPt = 72;
    }
    // Scale percentages are clamped to 1..1000 and each side then to 1..1584 points. For example,
    // 144 pt at \picscalex50 becomes 72 pt.
    wPt *= std::clamp(pic.scaleX, 1, 1000) / 100.0;
    hPt *= std::clamp(pic.scaleY, 1, 1000) / 100.0;
    wPt = std::clamp(wPt, 1.0, 1584.0);
    hPt = std::clamp(hPt, 1.0, 1584.0);
    // When the group the picture returns to is not normal text, the picture is sized but nothing
    // is inserted.
    if (state().dest != Dest::Normal)
        return;
    ++shown_;
    // Metafiles are drawn at their size on the page, within the document's pixels, when they are
    // first shown: reading draws nothing (and so needs no fonts).
    QSize metafileSize;
    // A metafile that did not decode is kept for lazy drawing only if its size, capped at
    // kMaxPictureSide per side, fits pixelsLeft_ and inspectMetafile accepts its data.
    if (image.isNull() && (kind == QLatin1String("wmf") || kind == QLatin1String("emf"))) {
        const QSize size(std::min(kMaxPictureSide, static_cast<int>(text::pointsToUnits(wPt))),
                         std::min(kMaxPictureSide, static_cast<int>(text::pointsToUnits(hPt))));
        if (qint64(size.width()) * size.height() <= pixelsLeft_ && picture::inspectMetafile(pic.data))
            metafileSize = size.expandedTo(QSize(1, 1));
    }
    // Anything still without an image gets a placeholder at its page size, or an 8×8 one when even
    // the clamped box would exceed the pixels left.
    if (image.isNull() && metafileSize.isEmpty()) {
        const int w = static_cast<int>(text::pointsToUnits(wPt)), h = static_cast<int>(text::pointsToUnits(hPt));
        image = qint64(std::clamp(w, 8, 512)) * std::clamp(h, 8, 512) <= pixelsLeft_ ? placeholder(w, h) : placeholder(8, 8);
    }
    const QSize pixels = image.isNull() ? metafileSize : image.size();
    // The pixels shown are charged, with a floor of zero, so later pictures get a smaller budget.
    pixelsLeft_ = std::max<qint64>(0, pixelsLeft_ - qint64(pixels.width()) * pixels.height());
    // The URL comes from the SHA-1 of the data plus the kind, so identical data share one resource
    // name. "img" stands in when the kind is unknown.
    const QByteArray hash = QCryptographicHash::hash(pic.data, QCryptographicHash::Sha1).toHex();
    const QUrl url(QStringLiteral("rtfimage://") + QString::fromLatin1(hash) + QLatin1Char('.') +
                   (kind.isEmpty() ? QStringLiteral("img") : kind));
    // A null image here means a lazy metafile. A drawn image is also recorded in images_, which
    // run() returns.
    if (image.isNull()) {
        picture::addLazyMetafile(doc_, url, pic.data, metafileSize);
    } else {
        doc_->addResource(QTextDocument::ImageResource, url, image);
        images_.insert(url, image);
    }
    QTextImageFormat f;
    const QTextCharFormat ch = charFormat(state().ch);
    f.merge(ch);
    f.setName(url.toString());
    f.setWidth(text::pointsToUnits(wPt));
    f.setHeight(text::pointsToUnits(hPt));
    // The original bytes and kind travel on the format so the picture can be written back as it
    // came.
    if (!kind.isEmpty() && !pic.data.isEmpty()) {
        f.setProperty(text::PictureSourceProperty, pic.data);
        f.setProperty(text::PictureKindProperty, kind);
    }
    // The object's data is attached before anything moves. prepare() places the cursor, which may
    // enter a table or row, and flushRun() writes any pending text so the image follows it.
    attachObject(f);
    prepare(false);
    flushRun();
    attachCharacterKept(f);
    cursor_.insertImage(f);
}

// The first picture of an object's result shows the object and carries its data.
void Reader::attachObject(QTextImageFormat &f) {
    // Data is attached only inside an open \object, only once and only when the data is non-empty;
    // later pictures in the same result stay plain.
    if (objectDepth_ == 0 || object_.attached || object_.data.isEmpty())
        return;
    // The class name is stored with surrounding spaces trimmed.
    f.setProperty(text::ObjectClassProperty, QString::fromLatin1(object_.className).trimmed());
    f.setProperty(text::ObjectDataProperty, object_.data);
    object_.attached = true;
}

// An object without a result is shown as a grey box of its own size.
void Reader::finishObject() {
    // Nothing is placed when a picture already carried the object, it had a \result, its data is
    // empty or it lies outside normal text. object_ is reset in every case.
    if (object_.attached || object_.hadResult || object_.data.isEmpty() || state().dest != Dest::Normal) {
        object_ = ObjectState{};
        return;
    }
    // \objw/\objh are twips; ÷20 gives points, with 72 when absent, clamped to 8..1584. For
    // example, \objw1440 gives 72 pt.
    const double wPt = std::clamp(object_.width > 0 ? object_.width / 20.0 : 72.0, 8.0, 1584.0);
    const double hPt = std::clamp(object_.height > 0 ? object_.height / 20.0 : 72.0, 8.0, 1584.0);
    const QImage image = placeholder(static_cast<int>(text::pointsToUnits(wPt)), static_cast<int>(text::pointsToUnits(hPt)));
    const QByteArray hash = QCryptographicHash::hash(object_.data, QCryptographicHash::Sha1).toHex();
    const QUrl url(QStringLiteral("rtfimage://") + QString::fromLatin1(hash) + QStringLiteral(".object"));
    doc_->addResource(QTextDocument::ImageResource, url, image);
    images_.insert(url, image);
    QTextImageFormat f;
    f.merge(charFormat(state().ch));
    f.setName(url.toString());
    f.setWidth(text::pointsToUnits(wPt));
    f.setHeight(text::pointsToUnits(hPt));
    // attached is still false here, so the placeholder carries the object's class and data.
    // object_ is cleared before insertion so the next \object starts fresh.
    attachObject(f);
    object_ = ObjectState{};
    prepare(false);
    flushRun();
    cursor_.insertImage(f);
    ++shown_;
}

// A device-dependent bitmap (\wbitmap): 1, 8, 24 or 32 bits per pixel, top row first.
QImage Reader::decodeDdb(const PictureState &pic) {
    // Sides that are not positive or exceed kMaxPictureSide give a null image.
    const int w = pic.width, h = pic.height, bpp = pic.bitsPerPixel;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return {};
    // Without \wbmwidthbytes, a row is rounded up to a whole number of 2-byte words. For example,
    // 10 pixels at 1 bit gives (10+15)/16×2 = 2 bytes; at 24 bits, (240+15)/16×2 = 30.
    const qsizetype stride = pic.widthBytes > 0 ? pic.widthBytes : ((static_cast<qsizetype>(w) * bpp + 15) / 16) * 2;
    // Every row must fit within the data.
    if (stride <= 0 || stride * h > pic.data.size())
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uchar *line = reinterpret_cast<const uchar *>(pic.data.constData()) + stride * y;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            // At 1 bit the high bit is the leftmost pixel and a set bit is white; 8 bits are grey
            // levels; 24 and 32 bits store blue, green, red. Any other depth gives a null image.
            case 1: out[x] = (line[x / 8] & (0x80 >> (x % 8))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
            case 8: out[x] = qRgb(line[x], line[x], line[x]); break;
            case 24: out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]); break;
            case 32: out[x] = qRgb(line[4 * x + 2], line[4 * x + 1], line[4 * x]); break;
            default: return {};
            }
            if ((bpp == 24 && 3 * x + 2 >= stride) || (bpp == 32 && 4 * x + 3 >= stride) || (bpp == 8 && x >= stride) || (bpp == 1 && x / 8 >= stride))
                return {};
        }
    }
    return image;
}

// Consumes fieldInstruction_, clearing it. A field that is not HYPERLINK keeps the link already in
// effect.
QString Reader::hyperlinkTarget() {
    const QString inst = fieldInstruction_.trimmed();
    fieldInstruction_.clear();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return state().ch.href;
    // Skips the nine letters of "HYPERLINK".
    QString rest = inst.mid(9).trimmed();
    QString target, anchor;
    // A token is a quoted string up to the next quote (or the end) or a word up to the next space.
    // The first plain token is the target, \l takes a quoted anchor and other switches drop a
    // quoted argument. For example, HYPERLINK "a.html" \l "top" gives a.html#top.
    while (!rest.isEmpty()) {
        QString token;
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
            token = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else {
            const qsizetype end = rest.indexOf(QLatin1Char(' '));
            token = end < 0 ? rest : rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        }
        if (token == QLatin1String("\\l")) {
            if (!rest.isEmpty() && rest.startsWith(QLatin1Char('"'))) {
                const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                anchor = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            }
        } else if (token.startsWith(QLatin1Char('\\'))) {
            // switches such as \o "tip" or \t "frame": drop the argument
            if (rest.startsWith(QLatin1Char('"'))) {
                const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            }
        } else if (target.isEmpty()) {
            target = token;
        }
    }
    // Doubled backslashes in the target become single ones.
    target.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    if (!anchor.isEmpty())
        target += QLatin1Char('#') + anchor;
    return target;
}

// Sets state().dest for a destination word and returns false when the word is not one handled
// here. The three trailing parameters are unused.
bool Reader::destination(Word w, bool, int, bool) {
    GroupState &s = state();
    // Groups opened by these names are skipped whole: their content never reaches the text.
    static constexpr Word skipped[] = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "pntext",
        "listtext", "nonshppict", "xmlnstbl", "rsidtbl", "generator", "themedata",
        "colorschememapping", "latentstyles", "datastore", "pgdsctbl", "revtbl", "filetbl",
        "private", "template", "userprops", "docvar", "objdata", "pnseclvl", "txe", "xe", "tc",
        "bkmkstart", "bkmkend", "do", "fldtype", "comment", "author", "title", "subject",
        "keywords", "operator", "company", "doccomm", "mmathPr", "wgrffmtfilter", "blipuid",
        "picprop", "sp", "listpicture", "falt", "panose", "fname", "leveltext",
        "levelnumbers", "listname", "objclass", "objname", "protusertbl", "formfield",
        "datafield", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "ftncn", "aftncn", "nesttableprops",
    };
    if (w == "fonttbl") { beginDestination(Dest::FontTable); fontName_.clear(); fontTableId_ = 0; fontCharset_ = -1; fontCpg_ = 0; return true; }
    if (w == "colortbl") { beginDestination(Dest::ColorTable); red_ = green_ = blue_ = -1; return true; }
    // A picture is read only in normal text or directly inside an object. pictureDepth_ records
    // the depth at which it opened.
    if (w == "pict") {
        if (s.dest == Dest::Normal || s.dest == Dest::Object) {
            picture_ = PictureState{};
            pictureDepth_ = stack_.size();
            s.dest = Dest::Picture;
        } else {
            s.dest = Dest::Skip;
        }
        return true;
    }
    // fieldInstructionDepth_ records where the instruction opened; a \fldinst anywhere else is
    // skipped.
    if (w == "fldinst") {
        if (s.dest == Dest::Normal || s.dest == Dest::Field) {
            fieldInstruction_.clear();
            fieldInstructionDepth_ = stack_.size();
            s.dest = Dest::FieldInstruction;
        } else {
            s.dest = Dest::Skip;
        }
        return true;
    }
    // At most 64 fields are tracked. A deeper \field still switches to Field but gets no
    // FieldState. shownBefore records shown_ so the result can tell whether it showed anything.
    if (w == "field") {
        if (s.dest == Dest::Normal) {
            s.dest = Dest::Field;
            if (fields_.size() < 64)
                fields_.push_back(FieldState{stack_.size(), {}, shown_, false, {}});
        }
        return true;
    }
    // The result of a symbol field directly inside it is skipped. Otherwise the result reads as
    // normal text when it comes from field or normal text, and is skipped elsewhere.
    if (w == "fldrslt") {
        if (!fields_.empty() && fields_.back().depth + 1 == stack_.size() && fields_.back().symbol)
            s.dest = Dest::Skip;  // a symbol is shown from its instruction
        else if (s.dest == Dest::Field || s.dest == Dest::Normal)
            s.dest = Dest::Normal;
        else
            s.dest = Dest::Skip;
        return true;
    }
    // Only one object is open at a time; objectDepth_ is non-zero while it is.
    if (w == "object") {
        if (s.dest == Dest::Normal && objectDepth_ == 0) {
            s.dest = Dest::Object;
            object_ = ObjectState{};
            objectDepth_ = stack_.size();
        } else {
            s.dest = Dest::Skip;  // an object inside an object's result is not kept
        }
        return true;
    }
    if (w == "objclass" && s.dest == Dest::Object) {
        object_.className.clear();
        s.dest = Dest::ObjectClass;
        return true;
    }
    if (w == "objdata" && s.dest == Dest::Object) {
        object_.data.clear();
        object_.halfNibble = false;
        s.dest = Dest::ObjectData;
        return true;
    }
    // Marking hadResult keeps finishObject from adding a placeholder.
    if (w == "result") {
        if (s.dest == Dest::Object)
            object_.hadResult = true;
        if (s.dest == Dest::Object || s.dest == Dest::Normal)
            s.dest = Dest::Normal;
        return true;
    }
    // The destination is left unchanged, so a \pict inside it is read like any other.
    if (w == "shppict") {
        return true;  // its content is read as it comes
    }
    if (w == "listtable") { beginDestination(Dest::ListTable); return true; }
    if (w == "listoverridetable") { beginDestination(Dest::ListOverrideTable); return true; }
    // \pn starts old-style numbering with Arabic as the default; later words inside the group
    // refine it.
    if (w == "pn") {
        if (s.dest == Dest::Normal) {
            s.dest = Dest::OldNumbering;
            s.para.oldNumbering = text::Numbering::Arabic;
        } else {
            s.dest = Dest::Skip;
        }
        return true;
    }
    // A linear search of the skipped names; anything not found falls back to the caller.
    for (const Word name : skipped) {
        if (w == name) {
            s.dest = Dest::Skip;
            return true;
        }
    }
    return false;
}

// \f closes the entry gathered so far and starts a new id. \fcharset and \cpg are collected until
// the next commit.
void Reader::fontWord(Word w, int param) {
    if (w == "f") {
        if (!fontName_.isEmpty())
            commitFont();
        fontTableId_ = param;
    } else if (w == "fcharset") {
        fontCharset_ = param;
    } else if (w == "cpg") {
        fontCpg_ = param;
    }
}

void Reader::commitFont() {
    // Past kMaxFonts the gathered name is dropped.
    if (fonts_.size() >= kMaxFonts) {
        fontName_.clear();
        return;
    }
    // The code page comes from \cpg, else from the charset, else 0; anything outside 1..65535
    // becomes 0. The name is then decoded in that code page, or in the document's when it is 0.
    int cp = fontCpg_ > 0 ? fontCpg_ : (fontCharset_ >= 0 ? CodePageTable::fromCharset(fontCharset_) : 0);
    if (cp <= 0 || cp > 65535)
        cp = 0;
    const int nameCp = cp > 0 ? cp : documentCodePage_;
    QString name;
    if (const char16_t *table = CodePageTable::singleByte(nameCp)) {
        for (char b : fontName_)
            name.append(QChar(table[static_cast<unsigned char>(b)]));
    } else {
        name = CodePageTable::decodeMultiByte(nameCp, fontName_.constData(), fontName_.size());
    }
    name = name.trimmed();
    // An entry is stored only when it has a name or a charset; a repeated id replaces the earlier
    // entry. formatValid_ is cleared so the cached character format is rebuilt.
    if (!name.isEmpty() || fontCharset_ >= 0) {
        Font &f = fonts_[fontTableId_];
        f.name = name;
        f.codePage = cp;
    }
    fontName_.clear();
    fontCharset_ = -1;
    fontCpg_ = 0;
    formatValid_ = false;
}

// Scales change only with a parameter, keeping 100 otherwise. Other words store their parameter as
// given.
void Reader::pictureWord(Word w, bool hasParam, int param) {
    PictureState &p = picture_;
    if (w == "pngblip") p.kind = QStringLiteral("png");
    else if (w == "jpegblip") p.kind = QStringLiteral("jpeg");
    else if (w == "emfblip") p.kind = QStringLiteral("emf");
    else if (w == "wmetafile") p.kind = QStringLiteral("wmf");
    else if (w == "dibitmap") p.kind = QStringLiteral("dib");
    else if (w == "wbitmap") p.kind = QStringLiteral("bmp");
    else if (w == "macpict") p.kind = QStringLiteral("pict");
    else if (w == "picw") p.width = param;
    else if (w == "pich") p.height = param;
    else if (w == "picwgoal") p.goalWidth = param;
    else if (w == "pichgoal") p.goalHeight = param;
    else if (w == "picscalex" && hasParam) p.scaleX = param;
    else if (w == "picscaley" && hasParam) p.scaleY = param;
    else if (w == "wbmbitspixel") p.bitsPerPixel = param;
    else if (w == "wbmwidthbytes") p.widthBytes = param;
}

}  // namespace ru4::rtf::detail::reading
