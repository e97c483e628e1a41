#pragma once
// The bitmap and HTML forms of a document, shared by the export commands of the main window
// and by ru4tool.

#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;

namespace ru4 {
class RichEdit;
}

namespace ru4::office {

// The document laid out at its own text width and drawn from its top into a white picture of
// size, at the given resolution; only what fits is drawn.
QImage renderDocumentTop(const QTextDocument &document, QSize size, double dotsPerInch);
// The editor drawn as it lays its text out: as wide as its formatting rectangle, as tall as its
// client area, at the screen's resolution, from the beginning of the document.
QImage renderEditorTop(const RichEdit &editor);

enum class PictureFormat { Jpeg, Bmp };
// The format that a picture file name asks for by its extension (".jpg"/".jpeg" JPEG, ".bmp"
// BMP); fallback for any other name.
PictureFormat pictureFormatFor(const QString &fileName, PictureFormat fallback);
// Writes image to path in format, through a temporary file renamed over path. Throws ru4::Error.
void writePicture(const QImage &image, const QString &path, PictureFormat format);

// The document as an HTML page in UTF-8: an empty title and a body with the text, its fonts,
// sizes, styles, colours and paragraph alignment.
QByteArray documentToHtml(const QTextDocument &document);

}  // namespace ru4::office
