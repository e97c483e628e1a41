#pragma once
// Loading a picture file for a PDF (the preview window's hidden picture holder Image1): bitmaps,
// icons, GIF, PNG, JPEG, TIFF and whatever else Qt's image readers decode, and Windows and
// enhanced metafiles through the picture layer, drawn on white at their natural size. A JPEG
// keeps its own bytes beside its pixels, so that the PDF stores it as it is.

#include "output/pdf_document.h"

#include <QString>

namespace ru4 {

// Throws ru4::Error with the reason when the file cannot be opened or is no picture that can be
// decoded.
PdfPicture loadPdfPicture(const QString &path);

}  // namespace ru4
