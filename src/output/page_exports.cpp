#include "output/page_exports.h"

#include "documents/app_paths.h"
#include "output/pdf_picture_loading.h"
#include "platform/error/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ru4 {

void addPictureAsPage(PdfDocument &pdf, const PdfPicture &picture, int number) {
    pdf.addPage(PdfDocument::kA4);
    const QString name = QStringLiteral("img%1").arg(number);
    pdf.registerImage(name, pdf.createImage(picture));
    pdf.drawImage(name, QRectF(QPointF(0, 0), PdfDocument::kA4));
}

void writePagePictures(const std::vector<const PagePicture *> &pages, const QString &folder,
                       const QString &extension, const ExportProgress &progress) {
    if (pages.empty())
        throw Error(QStringLiteral("The preview has no pages to write."));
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
        throw Error(QStringLiteral("The preview has no pages to write."));
    // The page metafiles go to a folder of this export alone (owner-only), which goes away with
    // it whatever happens.
    QTemporaryDir temporary(AppPaths::temporaryDir() + QStringLiteral("/pdf-XXXXXX"));
    if (!temporary.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder. %1").arg(temporary.errorString()));
    PdfDocument pdf;
    for (size_t i = 0; i < pages.size(); ++i) {
        // An enhanced metafile keeps every character of the page; a Windows metafile carries
        // text in one code page only.
        const QString path = temporary.filePath(QStringLiteral("%1.emf").arg(i));
        const QByteArray metafile = pages[i]->metafile(picture::MetafileKind::Emf);
        {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(metafile) != metafile.size() || !out.flush())
                throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, out.errorString()));
        }
        const PdfPicture picture = loadPdfPicture(path);
        QFile::remove(path);
        addPictureAsPage(pdf, picture, int(i + 1));
        if (progress)
            progress(int(i + 1));
    }
    pdf.save(fileName);
}

void writePicturesPdf(const QStringList &pictures, const QString &fileName, const ExportProgress &progress) {
    if (pictures.isEmpty())
        throw Error(QStringLiteral("No picture was chosen."));
    PdfDocument pdf;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        addPictureAsPage(pdf, loadPdfPicture(pictures[i]), int(i + 1));
        if (progress)
            progress(int(i + 1));
    }
    pdf.save(fileName);
}

}  // namespace ru4
