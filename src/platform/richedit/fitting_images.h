#pragma once
// Pictures in a wrapping editor: a picture wider than the text area is drawn scaled down to
// its width, keeping its proportions, so that word wrap never needs a horizontal scroll bar.
// Only the display changes: the picture keeps its size in the document and in what is saved.

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace ru4 {

class FittingImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Draws the pictures of `document` from now on.
    static void install(QTextDocument *document);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // The size a picture of `natural` size takes in a text area `available` wide (no limit when
    // available is 0 or less).
    static QSizeF fitted(QSizeF natural, qreal available);

private:
    using QObject::QObject;
};

}  // namespace ru4
