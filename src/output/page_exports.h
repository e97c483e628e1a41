#pragma once
// The page exports of the print preview, apart from its window: preview pages as metafiles,
// preview pages as a PDF, a picture file as a PDF. The preview window's commands and ru4tool
// run these.

#include "output/page_pictures.h"
#include "output/pdf_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ru4 {

// Called after each page with the number of pages done.
using ExportProgress = std::function<void(int done)>;

// Adds an A4 portrait page to `pdf` with the picture registered as "img" + number, drawn from the
// page's lower-left corner over the whole page, whatever its proportions.
void addPictureAsPage(PdfDocument &pdf, const PdfPicture &picture, int number);

// Writes the pages into `folder` as 1.<extension>, 2.<extension>, ... (a metafile of the kind
// the extension names), replacing files of these names. Throws ru4::Error; with no pages nothing
// is written.
void writePagePictures(const std::vector<const PagePicture *> &pages, const QString &folder,
                       const QString &extension, const ExportProgress &progress = {});

// The resolution a page is rasterised at for a PDF: sharp in print.
inline constexpr int kPdfPageDpi = 300;

// A page's metafile rasterised for a PDF at kPdfPageDpi over the device's physical page, its
// text without smoothing. A page without colour comes back in gray, and a page of black and
// white (text and lines, with the edges that smoothing gives lines) in pure black and white,
// which the PDF stores at one bit a pixel. Throws ru4::Error when the bytes are no metafile.
PdfPicture pagePdfPicture(const QByteArray &metafile, const PageDevice &device);

// Writes the pages as a PDF, one page each. Every page goes through a metafile in a private
// temporary folder, which is loaded back, rasterised (pagePdfPicture) and removed, also when
// the export fails. The PDF takes its name only when complete. Throws ru4::Error; with no pages
// nothing is written.
void writePagesPdf(const std::vector<const PagePicture *> &pages, const QString &fileName,
                   const ExportProgress &progress = {});

// Writes the pictures as a PDF, one page each. A picture that cannot be loaded ends the export
// before anything is written. Throws ru4::Error.
void writePicturesPdf(const QStringList &pictures, const QString &fileName, const ExportProgress &progress = {});

}  // namespace ru4
