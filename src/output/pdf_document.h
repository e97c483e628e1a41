#pragma once
// The PDF writer of the page exports, over qpdf. A document is a list of pages; each page is
// drawn with image objects registered under a name of the document ("img1", "img2", ...).
// Lossless pictures are stored as Flate-compressed pixels (with a soft mask where the picture is
// transparent); a JPEG picture keeps its own bytes (DCTDecode), it is never encoded again.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace ru4 {

// A picture as the PDF writer takes it: its pixels, and for a JPEG picture its own file bytes.
struct PdfPicture {
    QImage image;
    QByteArray jpeg;  // empty unless the picture is a JPEG that a PDF reader can take as it is
};

// An image object made in a document from a picture; it is drawn once it is registered.
struct PdfImage {
    int id = -1;       // the document's own number for it
    int width = 0;     // pixels
    int height = 0;
    bool dct = false;  // stored as its JPEG bytes
    bool masked = false;  // carries a soft mask for its transparent pixels
    int bits = 8;         // bits a component: 1 for a picture of black and white only
};

class PdfDocument {
public:
    // A4 portrait in points.
    static constexpr QSizeF kA4{595, 842};

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // Adds a page of `size` points after the last one; drawing goes to it.
    void addPage(QSizeF size = kA4);
    int pageCount() const;

    // Makes an image object of the picture. Throws ru4::Error for a picture without pixels. A
    // picture in 8-bit gray (QImage::Format_Grayscale8) is stored in gray, at one bit a pixel
    // when it holds black and white only.
    PdfImage createImage(const PdfPicture &picture);
    // Registers the image under `name`. Throws ru4::Error when the name is taken.
    void registerImage(const QString &name, const PdfImage &image);
    // Draws the named image into `target` (points, origin at the page's lower-left corner,
    // y upwards), stretched to its width and height. Throws ru4::Error for an unknown name or
    // when there is no page.
    void drawImage(const QString &name, const QRectF &target);

    // Writes the document to fileName. The file is written beside it under a temporary name and
    // takes its name only when complete, so a failure leaves an existing file as it was.
    // Throws ru4::Error when it cannot be written.
    void save(const QString &fileName);
    // The document as bytes.
    QByteArray toByteArray();

private:
    PdfImage grayImage(const QImage &image);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

// What a JPEG file's frame header says: its size and colour components; nothing when the bytes
// are no baseline or progressive 8-bit JPEG with 1, 3 or 4 components.
struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobeInverted = false;  // a four-component Adobe JPEG stores CMYK inverted
};
std::optional<JpegFrame> readJpegFrame(const QByteArray &bytes);

// True when the JPEG decoder reads the whole of the bytes without an error or a warning. A
// truncated or damaged JPEG decodes with a warning (its rest grey); its bytes are not put into a
// PDF as they are.
bool jpegDecodesCleanly(const QByteArray &bytes);

}  // namespace ru4
