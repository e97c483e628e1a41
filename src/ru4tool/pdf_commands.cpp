// ru4tool pdf: a document's preview pages as a PDF, as the preview's "all pages as PDF" command
// writes it, or a picture file as a PDF, as its "picture to PDF" command writes it.

#include "documents/document_conversion.h"
#include "output/page_exports.h"
#include "output/paged_document.h"
#include "platform/error/error.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QTextDocument>

#include <memory>

namespace ru4tool {
namespace {

int pdf(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN"),
                                 QStringLiteral("The document (any kind convert reads), or the picture with --picture."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The PDF file to write."));
    const QCommandLineOption picture(QStringLiteral("picture"),
                                     QStringLiteral("IN is a picture (bitmap, icon, GIF, PNG, JPEG, TIFF, metafile): "
                                                    "write it as a one-page PDF."));
    parser.addOption(picture);
    const int done = parseCommandLine(parser, QStringLiteral("pdf"),
                                      QStringLiteral("Writes the pages of a document as the print preview makes them "
                                                     "into a PDF, one A4 page each, as a picture of the page; with "
                                                     "--picture, a picture file as a one-page PDF. The PDF takes its "
                                                     "name only when complete."),
                                      args, 2, 2);
    if (done >= 0)
        return done;
    const QString in = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    try {
        if (parser.isSet(picture)) {
            ru4::writePicturesPdf({in}, out);
            printLine(QStringLiteral("1 page written to %1").arg(out));
            return 0;
        }
        QTextDocument document;
        ru4::readDocumentByKind(document, in);
        // The PDF pages and the preview pages are laid out on the same initial page device, so
        // both share one page break.
        const ru4::PageDevice device = ru4::PageDevice::initial();
        const QRect content = device.contentRect();
        // The content rectangle is in device pixels and is scaled to 96 units per inch for the
        // layout: a width of 4800 pixels at 600 dpi gives 4800 * 96 / 600 = 768.
        const auto laidOut = std::make_shared<const ru4::PagedDocument>(
            document, QSizeF(content.width() * 96.0 / device.dpiX, content.height() * 96.0 / device.dpiY));
        // Each PagePicture keeps its own shared pointer to the layout, so the layout lives as long
        // as any page picture.
        std::vector<ru4::PagePicture> pages;
        for (int i = 0; i < laidOut->pageCount(); ++i)
            pages.emplace_back(laidOut, i, device);
        // The pointers point into pages, which must not grow or be reassigned after this or they
        // would dangle.
        std::vector<const ru4::PagePicture *> pointers;
        for (const ru4::PagePicture &page : pages)
            pointers.push_back(&page);
        // The pointed-to pictures stay alive in pages for the whole call; the page count printed
        // after it is the number of pictures written.
        ru4::writePagesPdf(pointers, out);
        printLine(QStringLiteral("%1 pages written to %2").arg(pages.size()).arg(out));
    } catch (const ru4::Error &e) {
        printDocumentError(e.message(), in);
        return 1;
    }
    return 0;
}

const RegisterCommand pdfCommand({QStringLiteral("pdf"), QStringLiteral("IN OUT.pdf | --picture PIC OUT.pdf"),
                                  QStringLiteral("Write a document's preview pages, or a picture, as a PDF."), pdf,
                                  true});

}  // namespace
}  // namespace ru4tool
