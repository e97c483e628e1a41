/*
 * Sizes and paints the inline pictures of a QTextDocument so that a picture wider than the
 * wrapping column is shown scaled down to that column. install registers one handler for image
 * objects. The layout then asks intrinsicSize for each picture's box and calls drawObject to paint
 * into that box. Both read the picture from the document's image resource named in the format, so
 * the stored format keeps its own size.
 */
#include "platform/richedit/fitting_images.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace ru4 {

namespace {

// Accepts the three forms an image resource may take: a QImage, a QPixmap converted to an image,
// or encoded bytes decoded by QImage::fromData. Anything else, including a missing resource, gives
// a null image.
QImage imageOf(QTextDocument *doc, const QTextImageFormat &format) {
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (data.canConvert<QImage>() && data.typeId() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.typeId() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    if (data.typeId() == QMetaType::QByteArray)
        return QImage::fromData(data.toByteArray());
    return {};
}

// The width the text of the picture's paragraph may take.
qreal availableWidth(QTextDocument *doc, int position) {
    // A non-positive width makes fitted() leave every size unchanged.
    if (doc->textWidth() <= 0)
        return 0;  // the editor does not wrap
    const QTextBlockFormat block = doc->findBlock(position).blockFormat();
    // Example: textWidth 600, document margin 4, block margins 20 and 10, text indent 30 give 600
    // - 8 - 20 - 10 - 30 = 532. A negative (hanging) indent is not subtracted.
    return doc->textWidth() - 2 * doc->documentMargin() - block.leftMargin() - block.rightMargin() -
           std::max<qreal>(0, block.textIndent());
}

}  // namespace

void FittingImages::install(QTextDocument *document) {
    // The handler is constructed with the document as its QObject parent, so the document owns it.
    auto *handler = new FittingImages(document);
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, handler);
}

QSizeF FittingImages::fitted(QSizeF natural, qreal available) {
    // Keeps the size when there is no limit, when it already fits, or when the width is not
    // positive (so there is no division by zero). Example: 800x400 in 532 becomes 532x266.
    if (available <= 0 || natural.width() <= available || natural.width() <= 0)
        return natural;
    return QSizeF(available, natural.height() * available / natural.width());
}

QSizeF FittingImages::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) {
    const QTextImageFormat f = format.toImageFormat();
    QSizeF natural(f.width(), f.height());
    // Sizes set in the format take precedence. The picture's own size fills in only what is
    // missing, and a missing picture counts as 16x16.
    if (!f.hasProperty(QTextFormat::ImageWidth) || !f.hasProperty(QTextFormat::ImageHeight)) {
        const QImage image = imageOf(doc, f);
        const QSizeF own = image.isNull() ? QSizeF(16, 16) : QSizeF(image.size());
        // With one side given, the other follows the picture's proportions. Example: a 200x100
        // picture with height 50 gets width 100. A zero opposite side falls back to the picture's
        // own value.
        if (!f.hasProperty(QTextFormat::ImageWidth) && !f.hasProperty(QTextFormat::ImageHeight))
            natural = own;
        else if (!f.hasProperty(QTextFormat::ImageWidth))
            natural.setWidth(own.height() > 0 ? own.width() * f.height() / own.height() : own.width());
        else
            natural.setHeight(own.width() > 0 ? own.height() * f.width() / own.width() : own.height());
    }
    // Fitting applies after explicit sizes too, so a format width wider than the column is still
    // shown narrower.
    return fitted(natural, availableWidth(doc, posInDocument));
}

void FittingImages::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int,
                               const QTextFormat &format) {
    // The picture is looked up on every paint. A null image draws nothing and leaves its box
    // blank.
    const QImage image = imageOf(doc, format.toImageFormat());
    if (image.isNull())
        return;
    // Saving and restoring keeps the smoothing hint, which matters when rect is scaled down, from
    // leaking into the rest of the text painting.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, image);
    painter->restore();
}

}  // namespace ru4
