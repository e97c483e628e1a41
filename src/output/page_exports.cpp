#include "output/page_exports.h"

#include "documents/app_paths.h"
#include "output/pdf_picture_loading.h"
#include "platform/error/error.h"
#include "platform/picture/metafile.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>

namespace ru4 {

void addPictureAsPage(PdfDocument &pdf, const PdfPicture &picture, int number) {
    pdf.addPage(PdfDocument::kA4);
    const QString name = QStringLiteral("img%1").arg(number);
    pdf.registerImage(name, pdf.createImage(picture));
    pdf.drawImage(name, QRectF(QPointF(0, 0), PdfDocument::kA4));
}

namespace {

// The largest side of a page's picture (an A3 page at 300 dpi has 4961 pixels).
constexpr int kMaxPageSide = 8192;
// Gray levels that count as a smoothed edge or a tone, not as paper or ink.
constexpr int kToneLow = 64, kToneHigh = 191;
// A page is black and white when its tones are only the edges of its ink: fewer than this share
// of the inked pixels. Smoothed lines have a part of their pixels in between; a gray area or a
// gray picture has nearly all of them.
constexpr double kMaxToneShareOfInk = 0.4;

}  // namespace

PdfPicture pagePdfPicture(const QByteArray &metafile, const PageDevice &device) {
    const QSize size(std::max(1, int(std::lround(device.physical.width() * double(kPdfPageDpi) / device.dpiX))),
                     std::max(1, int(std::lround(device.physical.height() * double(kPdfPageDpi) / device.dpiY))));
    QImage image(size.boundedTo(QSize(kMaxPageSide, kMaxPageSide)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // Text is drawn without smoothing: at 300 dpi its edges are sharp as a printer's, and no
        // coloured fringes of a screen's subpixel smoothing make a black page a colour one.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        if (!picture::renderMetafile(metafile, painter, QRectF(QPointF(0, 0), QSizeF(image.size()))))
            throw Error(ErrorKey::PageNotMetafile);
    }
    // Colour anywhere keeps the page in colour; otherwise the tones decide.
    qint64 inked = 0, tones = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                return PdfPicture{image, {}};
            const int v = qRed(p);
            inked += v < 255;
            tones += v >= kToneLow && v <= kToneHigh;
        }
    }
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (inked > 0 && double(tones) / double(inked) >= kMaxToneShareOfInk)
        return PdfPicture{gray, {}};
    // Black and white: each pixel to the nearer of the two.
    for (int y = 0; y < gray.height(); ++y) {
        uchar *row = gray.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return PdfPicture{gray, {}};
}

void writePagePictures(const std::vector<const PagePicture *> &pages, const QString &folder,
                       const QString &extension, const ExportProgress &progress) {
    if (pages.empty())
        throw Error(ErrorKey::PreviewEmpty);
    const QDir dir(folder);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i]->save(dir.filePath(QStringLiteral("%1.%2").arg(i + 1).arg(extension)));
        if (progress)
            progress(int(i + 1));
    }
}

void writePagesPdf(const std::vector<const PagePicture *> &pages, const QString &fileName,
                   const ExportProgress &progress) {
    if (pages.empty())
        throw Error(ErrorKey::PreviewEmpty);
    // The page metafiles go to a folder of this export alone (owner-only), which goes away with
    // it whatever happens.
    QTemporaryDir temporary(AppPaths::temporaryDir() + QStringLiteral("/pdf-XXXXXX"));
    if (!temporary.isValid())
        throw Error(ErrorKey::TempFolder, temporary.errorString());
    PdfDocument pdf;
    for (size_t i = 0; i < pages.size(); ++i) {
        // An enhanced metafile keeps every character of the page; a Windows metafile carries
        // text in one code page only.
        const QString path = temporary.filePath(QStringLiteral("%1.emf").arg(i));
        const QByteArray metafile = pages[i]->metafile(picture::MetafileKind::Emf);
        {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(metafile) != metafile.size() || !out.flush())
                throw Error(ErrorKey::CannotCreateFile, path, out.errorString());
        }
        QByteArray loaded;
        {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                throw Error(ErrorKey::CannotOpenFile, path, in.errorString());
            loaded = in.readAll();
        }
        QFile::remove(path);
        const PdfPicture picture = pagePdfPicture(loaded, pages[i]->device());
        addPictureAsPage(pdf, picture, int(i + 1));
        if (progress)
            progress(int(i + 1));
    }
    pdf.save(fileName);
}

void writePicturesPdf(const QStringList &pictures, const QString &fileName, const ExportProgress &progress) {
    if (pictures.isEmpty())
        throw Error(ErrorKey::NoPictureChosen);
    PdfDocument pdf;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        addPictureAsPage(pdf, loadPdfPicture(pictures[i]), int(i + 1));
        if (progress)
            progress(int(i + 1));
    }
    pdf.save(fileName);
}

}  // namespace ru4
