/*
 * Builds a PDF in memory with qpdf and writes it to a file or a byte array. Pages are added one
 * after another, and drawing always goes to the last one by appending an image placement to that
 * page's content text. Pictures become image streams: JPEG bytes kept under DCTDecode, or
 * Flate-compressed pixels stored as 1-bit gray, 8-bit gray or RGB, with an 8-bit gray soft mask
 * when any pixel is transparent. Images are held by id, and drawImage reaches one only through a
 * name given to registerImage. readJpegFrame walks the JPEG markers to its frame header, and
 * jpegDecodesCleanly runs libjpeg over the whole data, counting warnings.
 */
#include "output/pdf_document.h"

#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QBuffer>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ru4 {

namespace {

// Pixels are compressed at zlib's fastest level. On page pictures (mostly runs of white) it
// takes a fifth less time per page than the default level for files about 40 % larger, so the
// export's time stays with drawing the pages (bench/output/pdf_export_bench).
constexpr int kFlateLevel = Z_BEST_SPEED;

// Collects rows of bytes into one zlib stream.
class Deflater {
public:
    // A failed deflateInit throws, so every Deflater that exists has a stream that the destructor
    // can end.
    Deflater() {
        if (deflateInit(&z_, kFlateLevel) != Z_OK)
            throw Error(ErrorKey::ZlibStart);
    }
    // deflateEnd also runs when run throws partway, so zlib's state is released on every path.
    ~Deflater() { deflateEnd(&z_); }
    // The z_stream owns zlib's internal state, so a copy would end it twice.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // With Z_NO_FLUSH zlib may hold input back, so the output is complete only after finish.
    void add(const unsigned char *data, size_t size) { run(data, size, Z_NO_FLUSH); }
    std::string finish() {
        run(nullptr, 0, Z_FINISH);
        return std::move(out_);
    }

private:
    // Before each deflate call out_ grows until at least 64 KiB is free past used_. For example,
    // out_ empty: it grows to max(0, 65536) = 65536; after 60000 bytes are used only 5536 are
    // free, so it grows to max(131072, 125536) = 131072.
    void run(const unsigned char *data, size_t size, int flush) {
        z_.next_in = const_cast<unsigned char *>(data);
        z_.avail_in = uInt(size);
        int result = Z_OK;
        do {
            // The loop goes on while input is left, or when finishing, until zlib reports
            // Z_STREAM_END.
            if (out_.size() - used_ < 65536)
                out_.resize(std::max<size_t>(out_.size() * 2, used_ + 65536));
            z_.next_out = reinterpret_cast<unsigned char *>(out_.data() + used_);
            z_.avail_out = uInt(out_.size() - used_);
            result = deflate(&z_, flush);
            // Whatever zlib left in avail_out is unwritten, so everything before next_out is
            // output.
            used_ = out_.size() - z_.avail_out;
            // Only Z_STREAM_ERROR is fatal; any other result goes round again with fresh room.
            if (result == Z_STREAM_ERROR)
                throw Error(ErrorKey::ZlibFailed);
        } while (z_.avail_in > 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        // out_ was grown ahead in large steps, so its tail past used_ is cut only once the stream
        // is finished.
        if (flush == Z_FINISH)
            out_.resize(used_);
    }

    z_stream z_{};
    std::string out_;
    size_t used_ = 0;
};

// Writes what qpdf produces to a device.
class DevicePipeline : public Pipeline {
public:
    // No next pipeline is given: this is the end of qpdf's output chain.
    explicit DevicePipeline(QIODevice &device) : Pipeline("ru4 output", nullptr), device_(device) {}
    // The first short write sets failed_ and later writes are skipped; qpdf carries on, and
    // writeTo checks failed() once the whole document is written.
    void write(unsigned char const *data, size_t len) override {
        if (!failed_ && device_.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
            failed_ = true;
    }
    // Flushing and committing the device are left to save.
    void finish() override {}
    bool failed() const { return failed_; }

private:
    QIODevice &device_;
    bool failed_ = false;
};

// A number of a content stream: at most four decimals, no trailing zeros.
std::string number(double value) {
    // With 'f' and four places the text always holds a dot, so stripping zeros stops there at the
    // latest. 12.5 gives "12.5000" and then "12.5"; 3.0 gives "3.0000", then "3.", then "3".
    std::string text = QString::number(value, 'f', 4).toStdString();
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    // A small negative such as -0.00001 rounds to "-0.0000" and is stripped to "-0", which is
    // written as "0".
    return text == "-0" ? "0" : text;
}

// Callers pass the leading slash themselves.
QPDFObjectHandle name(const char *text) { return QPDFObjectHandle::newName(text); }

}  // namespace

// An image's id is its index in images. Each page keeps its content as text because every draw
// rewrites the whole stream. masks records that a soft mask was made, so the written file asks for
// PDF 1.4.
struct PdfDocument::Impl {
    QPDF pdf;
    std::vector<QPDFObjectHandle> images;  // by PdfImage::id
    std::map<QString, int> names;          // registered name -> image id
    struct Page {
        QPDFObjectHandle object;
        std::string content;
    };
    std::vector<Page> pages;
    bool masks = false;

    // Stream data is set by the caller; the 8 bits a component here are replaced by grayImage for
    // black-and-white pictures.
    QPDFObjectHandle imageStream(int width, int height, const char *colorSpace) {
        QPDFObjectHandle stream = pdf.newStream();
        QPDFObjectHandle dict = stream.getDict();
        dict.replaceKey("/Type", name("/XObject"));
        dict.replaceKey("/Subtype", name("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
        dict.replaceKey("/ColorSpace", name(colorSpace));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        return stream;
    }
};

// emptyPDF gives qpdf a document with an empty page tree for addPage to fill.
PdfDocument::PdfDocument() : d_(std::make_unique<Impl>()) { d_->pdf.emptyPDF(); }

PdfDocument::~PdfDocument() = default;

void PdfDocument::addPage(QSizeF size) {
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", name("/Page"));
    // The box starts at the origin in points, the same space drawImage's targets use.
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                     QPDFObjectHandle::Rectangle(0, 0, size.width(), size.height())));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    // Each page gets its own XObject dictionary, so an image name appears only on the pages that
    // draw it.
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Resources", resources);
    // The content starts empty; drawImage replaces its data as it goes.
    page.replaceKey("/Contents", d_->pdf.newStream(std::string()));
    QPDFObjectHandle indirect = d_->pdf.makeIndirectObject(page);
    // false appends the page after the last one.
    QPDFPageDocumentHelper(d_->pdf).addPage(QPDFPageObjectHelper(indirect), false);
    // The same indirect handle is kept, so keys added to it later appear in the written page.
    d_->pages.push_back({indirect, {}});
}

int PdfDocument::pageCount() const { return int(d_->pages.size()); }

// Each row is read as one byte a pixel, as in the Grayscale8 images that createImage passes. The
// first pass stops at the first pixel that is neither 0 nor 255.
PdfImage PdfDocument::grayImage(const QImage &image) {
    const int w = image.width(), h = image.height();
    bool bilevel = true;
    for (int y = 0; y < h && bilevel; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (row[x] != 0 && row[x] != 255) {
                bilevel = false;
                break;
            }
    }
    // Only black and white: one bit a pixel (1 is white in DeviceGray), rows padded to a byte.
    Deflater pixels;
    // Rows are rounded up to whole bytes: w = 10 gives (10 + 7) / 8 = 2 bytes, with the last 6
    // bits left as zero padding.
    std::vector<unsigned char> packed(bilevel ? size_t(w + 7) / 8 : 0);
    for (int y = 0; y < h; ++y) {
        const uchar *row = image.constScanLine(y);
        if (!bilevel) {
            pixels.add(row, size_t(w));
            continue;
        }
        // Bits are only ever ORed in, so the buffer is cleared for each row.
        std::fill(packed.begin(), packed.end(), 0);
        for (int x = 0; x < w; ++x)
            if (row[x])
                packed[size_t(x) >> 3] |= uchar(0x80 >> (x & 7));
        pixels.add(packed.data(), packed.size());
    }
    QPDFObjectHandle stream = d_->imageStream(w, h, "/DeviceGray");
    if (bilevel)
        stream.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
    // The bytes are already compressed, so the /FlateDecode filter only declares that to readers;
    // no decode parameters are set.
    stream.replaceStreamData(pixels.finish(), name("/FlateDecode"), QPDFObjectHandle::newNull());
    PdfImage made;
    made.width = w;
    made.height = h;
    made.bits = bilevel ? 1 : 8;
    // The id is taken before push_back, so images[id] is this stream.
    made.id = int(d_->images.size());
    d_->images.push_back(stream);
    return made;
}

PdfImage PdfDocument::createImage(const PdfPicture &picture) {
    PdfImage made;
    // The DCT path is used only when JPEG bytes are given and their frame header parses; otherwise
    // the picture goes through its pixels.
    const std::optional<JpegFrame> frame = picture.jpeg.isEmpty() ? std::nullopt : readJpegFrame(picture.jpeg);
    if (frame) {
        // readJpegFrame only accepts 1, 3 or 4 components, so the last case is 4, which is CMYK.
        const char *space = frame->components == 1   ? "/DeviceGray"
                            : frame->components == 3 ? "/DeviceRGB"
                                                     : "/DeviceCMYK";
        QPDFObjectHandle stream = d_->imageStream(frame->width, frame->height, space);
        // A Decode array of [1 0] for each of the four components reverses their values, for the
        // Adobe CMYK data that readJpegFrame marks as inverted.
        if (frame->components == 4 && frame->adobeInverted) {
            std::vector<QPDFObjectHandle> decode;
            for (int i = 0; i < 4; ++i) {
                decode.push_back(QPDFObjectHandle::newInteger(1));
                decode.push_back(QPDFObjectHandle::newInteger(0));
            }
            stream.getDict().replaceKey("/Decode", QPDFObjectHandle::newArray(decode));
        }
        // The file bytes go in unchanged; the size comes from the frame header, not from
        // picture.image.
        stream.replaceStreamData(picture.jpeg.toStdString(), name("/DCTDecode"), QPDFObjectHandle::newNull());
        made.width = frame->width;
        made.height = frame->height;
        made.dct = true;
        made.id = int(d_->images.size());
        d_->images.push_back(stream);
        return made;
    }

    // Only 8-bit gray goes to grayImage; other formats take the path below, where an all-gray
    // picture is still stored as gray.
    if (picture.image.isNull() || picture.image.width() < 1 || picture.image.height() < 1)
        throw Error(ErrorKey::NoPixels);
    if (picture.image.format() == QImage::Format_Grayscale8)
        return grayImage(picture.image);
    // Converting to a 32-bit format lets each pixel be read as a QRgb, and ARGB32 keeps colour
    // unpremultiplied beside alpha.
    const QImage image = picture.image.convertToFormat(
        picture.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    bool gray = true, opaque = true;
    // The scan ends early only when the picture is found to be neither gray nor opaque.
    for (int y = 0; y < h && (gray || opaque); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            gray = gray && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            opaque = opaque && qAlpha(p) == 255;
        }
    }
    // Gray pictures (black text on white, for one) take one byte a pixel, others three.
    Deflater colour, alpha;
    // Both row buffers are reused for every line; alphaRow stays empty for an opaque picture.
    std::vector<unsigned char> row(size_t(w) * (gray ? 1 : 3));
    std::vector<unsigned char> alphaRow(opaque ? 0 : size_t(w));
    for (int y = 0; y < h; ++y) {
        const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        unsigned char *out = row.data();
        for (int x = 0; x < w; ++x) {
            const QRgb p = pixels[x];
            if (gray) {
                *out++ = uchar(qRed(p));
            } else {
                *out++ = uchar(qRed(p));
                *out++ = uchar(qGreen(p));
                *out++ = uchar(qBlue(p));
            }
            if (!opaque)
                alphaRow[size_t(x)] = uchar(qAlpha(p));
        }
        // The two streams are filled in step, row by row; the alpha stream only when a pixel is
        // transparent.
        colour.add(row.data(), row.size());
        if (!opaque)
            alpha.add(alphaRow.data(), alphaRow.size());
    }
    QPDFObjectHandle stream = d_->imageStream(w, h, gray ? "/DeviceGray" : "/DeviceRGB");
    stream.replaceStreamData(colour.finish(), name("/FlateDecode"), QPDFObjectHandle::newNull());
    if (!opaque) {
        // The mask is an 8-bit gray image of the same size, in which 255 is fully opaque.
        QPDFObjectHandle mask = d_->imageStream(w, h, "/DeviceGray");
        mask.replaceStreamData(alpha.finish(), name("/FlateDecode"), QPDFObjectHandle::newNull());
        stream.getDict().replaceKey("/SMask", mask);
        d_->masks = true;
        made.masked = true;
    }
    made.width = w;
    made.height = h;
    made.id = int(d_->images.size());
    d_->images.push_back(stream);
    return made;
}

// An id outside this document's images, including the -1 of a PdfImage that was never made, is
// rejected. A name taken once throws again even for the same image.
void PdfDocument::registerImage(const QString &imageName, const PdfImage &image) {
    if (image.id < 0 || image.id >= int(d_->images.size()))
        throw Error(ErrorKey::ImageOtherDocument, imageName);
    if (d_->names.count(imageName))
        throw Error(ErrorKey::ImageNameUsed, imageName);
    d_->names.emplace(imageName, image.id);
}

void PdfDocument::drawImage(const QString &imageName, const QRectF &target) {
    const auto found = d_->names.find(imageName);
    if (found == d_->names.end())
        throw Error(ErrorKey::NoImageNamed, imageName);
    if (d_->pages.empty())
        throw Error(ErrorKey::NoPageToDraw);
    Impl::Page &page = d_->pages.back();
    // Registered names are unique, so a key on a page always stands for one image, and drawing it
    // again replaces the entry with the same stream.
    const std::string key = "/" + imageName.toStdString();
    QPDFObjectHandle xobjects = page.object.getKey("/Resources").getKey("/XObject");
    xobjects.replaceKey(key, d_->images[size_t(found->second)]);
    // The matrix [w 0 0 h x y] stretches the image's unit square over the target, and q/Q keep it
    // to this image. A target at (50, 100) of 200 by 150 gives "q 200 0 0 150 50 100 cm /img1 Do
    // Q".
    page.content += "q " + number(target.width()) + " 0 0 " + number(target.height()) + " " + number(target.x()) +
                    " " + number(target.y()) + " cm " + key + " Do Q\n";
    // Without a filter the text is stored as it is; it is compressed when the file is written.
    page.object.getKey("/Contents").replaceStreamData(page.content, QPDFObjectHandle::newNull(),
                                                      QPDFObjectHandle::newNull());
}

namespace {
// qpdf reports failures by throwing, but a failed device write only sets a flag, which becomes an
// Error after writing.
void writeTo(QPDF &pdf, QIODevice &device, bool masks) {
    DevicePipeline pipeline(device);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    // Streams are written as they were made: pixels already compressed, JPEG bytes as they
    // came; only the page contents are compressed on the way.
    writer.setCompressStreams(true);
    // With decode level none, streams that are already filtered are neither decoded nor compressed
    // again.
    writer.setDecodeLevel(qpdf_dl_none);
    // Soft masks need PDF 1.4.
    if (masks)
        writer.setMinimumPDFVersion("1.4");
    writer.write();
    if (pipeline.failed())
        throw Error(device.errorString());
}
}  // namespace

// QSaveFile writes to a temporary file and renames it only on commit; when an exception leaves
// before the commit, its destructor discards the temporary file.
void PdfDocument::save(const QString &fileName) {
    files::checkTarget(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(ErrorKey::CannotCreateFile, fileName, file.errorString());
    try {
        writeTo(d_->pdf, file, d_->masks);
    } catch (const Error &e) {
        throw Error(ErrorKey::CannotWriteFile, fileName, e);
    } catch (const std::exception &e) {
        throw Error(ErrorKey::CannotWriteFile, fileName, QString::fromLocal8Bit(e.what()));
    }
    if (!file.flush() || !file.commit())
        throw Error(ErrorKey::CannotWriteFile, fileName, file.errorString());
}

// Errors from writeTo pass out unchanged; qpdf's exceptions become an Error with their message.
QByteArray PdfDocument::toByteArray() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        writeTo(d_->pdf, buffer, d_->masks);
    } catch (const Error &) {
        throw;
    } catch (const std::exception &e) {
        throw Error(QString::fromLocal8Bit(e.what()));
    }
    return bytes;
}

// After the start-of-image marker the walk reads each segment's big-endian length, which counts
// itself but not the marker, and stops at the first frame header of kind C0, C1 or C2.
std::optional<JpegFrame> readJpegFrame(const QByteArray &bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return std::nullopt;
    bool adobe = false;
    qsizetype at = 2;
    // The marker and both length bytes must lie inside the data.
    while (at + 4 <= n) {
        if (p[at] != 0xFF)
            return std::nullopt;
        const unsigned char marker = p[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // These markers carry no length, so the next marker follows two bytes on.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        // For example, FF E0 00 10 gives a length of 16, so the next marker is at at + 2 + 16.
        const int length = (p[at + 2] << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > n)
            return std::nullopt;
        const unsigned char *segment = p + at + 4;
        const int size = length - 2;
        // An APP14 segment that begins with "Adobe" counts only if it comes before the frame
        // header; nothing after the frame header is read.
        if (marker == 0xEE && size >= 5 && std::equal(segment, segment + 5, "Adobe"))
            adobe = true;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // The first byte is the sample precision, which must be 8; then come height and width,
            // each big-endian, and the component count.
            if (size < 6 || segment[0] != 8)
                return std::nullopt;
            JpegFrame frame;
            frame.height = (segment[1] << 8) | segment[2];
            frame.width = (segment[3] << 8) | segment[4];
            frame.components = segment[5];
            if (frame.width < 1 || frame.height < 1 ||
                (frame.components != 1 && frame.components != 3 && frame.components != 4))
                return std::nullopt;
            frame.adobeInverted = adobe && frame.components == 4;
            return frame;
        }
        // Any other frame kind (lossless, arithmetic coding, hierarchical), or scan data before
        // a frame: not a JPEG that every PDF reader takes.
        if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
            marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

namespace {
// The manager comes first, so info->err, which points at it, is also the address of the whole
// struct; jpegFailed's cast relies on this.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
// libjpeg expects error_exit never to return, so it jumps back to the setjmp in
// jpegDecodesCleanly.
[[noreturn]] void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1); }
void jpegSilent(j_common_ptr) {}
}  // namespace

bool jpegDecodesCleanly(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return false;
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegSilent;  // warnings are counted, not printed
    // setjmp returns nonzero only when jpegFailed jumps back, and the decoder is then destroyed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The decoder reads the QByteArray in place, so the bytes must stay alive until it is
    // destroyed.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // An eighth of the size is enough: every coefficient of the data is still decoded.
    info.scale_num = 1;
    info.scale_denom = 8;
    // The decoded pixels are thrown away; only errors and warnings matter, so the fast DCT is
    // used.
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    // A one-row buffer from the image pool, freed along with the decoder.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(info.output_components), 1);
    // Reading every scanline takes the decoder to the end of the data, where truncation shows up
    // as a warning.
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    // libjpeg counts warnings even though output_message prints nothing.
    const bool clean = errors.manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

}  // namespace ru4
