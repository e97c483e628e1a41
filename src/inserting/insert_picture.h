#pragma once
// Insert picture: a picture file loaded by the kind its extension names, and the clipboard
// data that carries it into the editor.

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;
class QTextDocument;
class QTextImageFormat;

namespace ru4 {

// The picture open dialog's filter; the first entry names icons but does not list them.
// Every kind loadPictureFile takes, together and one by one.
inline constexpr char kPictureFilter[] =
    "All (*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
    "PNG Image (*.png)|*.png|CompuServe GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

struct LoadedPicture {
    QImage image;
    QByteArray bytes;  // what a document keeps: the file's own PNG or JPEG bytes, else PNG
    QString kind;      // "png" or "jpeg"
};

// Loads a picture by the kind its extension names (GIF, JPEG, BMP, ICO, PNG). Throws an error
// naming the file when the extension is not a picture kind or the file cannot be decoded.
LoadedPicture loadPictureFile(const QString &path);

// An image format for the picture, its resource registered in document. The picture is shown at
// 96 dots per inch, no wider than a page's text (6.5 inches).
QTextImageFormat pictureFormat(QTextDocument *document, const QImage &image, const QByteArray &bytes,
                               const QString &kind, const QString &resourceKind);

// Clipboard data holding the picture as RTF (with its own bytes) and as an image.
QMimeData *pictureMimeData(const LoadedPicture &picture);

}  // namespace ru4
