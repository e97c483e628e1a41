// Export commands of ru4tool: HTML and bitmap exports of a document, and the LibreOffice
// converters for ru4tool convert.

#include "ru4tool/office_commands.h"

#include "documents/app_paths.h"
#include "documents/compressed_document.h"
#include "documents/document_conversion.h"
#include "office/document_export.h"
#include "office/libreoffice_converter.h"
#include "office/office_bridge.h"
#include "platform/error/error.h"
#include "platform/richview/rich_view.h"
#include "ru4tool/commands.h"

#include "platform/inifile/inifile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <memory>

namespace ru4tool {
namespace {

// Builds a shared OfficeBridge. It looks for the office installation beside this program, uses
// "ru4" under the generic cache folder as its cache, and takes its limits from the settings file
// beside the program.
std::shared_ptr<ru4::office::OfficeBridge> makeBridge() {
    const ru4::AppPaths paths = ru4::AppPaths::beside(QCoreApplication::applicationFilePath());
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/ru4");
    ru4::office::OfficeSetup setup = ru4::office::findOffice(paths.programDir(), cache);
    ru4::office::readOfficeLimits(setup, ru4::IniFile(paths.settingsFile()));
    return std::make_shared<ru4::office::OfficeBridge>(std::move(setup));
}

// The index of the type that lists path's extension in a "description|patterns|..." filter.
int typeIndexOf(const QString &filter, const QString &path) {
    // The filter alternates descriptions and pattern lists. For "Word|*.doc;*.docx|Text|*.txt" and
    // "a.DOCX", the suffix becomes "*.docx", which is found at i = 1, giving type 0. "b.txt"
    // matches at i = 3, giving type 1. With no match the result is -1.
    const QStringList parts = filter.split(u'|');
    const QString suffix = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    for (int i = 1; i < parts.size(); i += 2)
        if (parts[i].split(u';').contains(suffix))
            return i / 2;
    return -1;
}

// Reads IN by its kind and writes OUT as HTML. Returns 1 on any read or write error.
int html(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The document to export."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The HTML file to write (UTF-8)."));
    const int done = parseCommandLine(parser, QStringLiteral("html"),
                                      QStringLiteral("Exports a document as an HTML page, as the HTML export of the "
                                                     "program does: text, fonts, colours and paragraph alignment."),
                                      args, 2, 2);
    if (done >= 0)
        return done;
    try {
        QTextDocument document;
        ru4::readDocumentByKind(document, parser.positionalArguments().at(0));
        ru4::writeFileSafely(parser.positionalArguments().at(1), ru4::office::documentToHtml(document));
    } catch (const ru4::Error &e) {
        // printDocumentError replaces the plain message "Error" with "IN is not a valid compressed
        // document". Any other message is printed as it is.
        printDocumentError(e.message(), parser.positionalArguments().at(0));
        return 1;
    }
    return 0;
}

// Draws the top of IN, laid out at the given width, into a picture of the given size, and writes
// it as BMP or JPEG.
int bitmap(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width in pixels (default 800)."),
                                   QStringLiteral("W"), QStringLiteral("800"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height in pixels (default 600)."),
                                    QStringLiteral("H"), QStringLiteral("600"));
    parser.addOption(width);
    parser.addOption(height);
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The document to draw."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The picture: .bmp, or .jpg/.jpeg for JPEG."));
    const int done = parseCommandLine(parser, QStringLiteral("bitmap"),
                                      QStringLiteral("Draws the top of a document, laid out at the given width, into "
                                                     "a picture of the given size, as the bitmap export does."),
                                      args, 2, 2);
    if (done >= 0)
        return done;
    bool okW = false, okH = false;
    const int w = parser.value(width).toInt(&okW);
    const int h = parser.value(height).toInt(&okH);
    // Both sizes must parse as whole numbers between 1 and 20000 inclusive. Otherwise the command
    // exits with status 2 before the document is read.
    if (!okW || !okH || w < 1 || h < 1 || w > 20000 || h > 20000) {
        printError(QStringLiteral("--width and --height take whole numbers from 1 to 20000"));
        return 2;
    }
    const QString out = parser.positionalArguments().at(1);
    const QString suffix = QFileInfo(out).suffix().toLower();
    // The picture's suffix is checked before anything is read, so a wrong name fails fast with
    // status 2. Case is ignored: ".JPG" is accepted.
    if (suffix != QLatin1String("bmp") && suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")) {
        printError(QStringLiteral("%1: the picture's name must end in .bmp, .jpg or .jpeg").arg(out));
        return 2;
    }
    try {
        QTextDocument document;
        ru4::readDocumentByKind(document, parser.positionalArguments().at(0));
        // The text width is set to the picture width so the text wraps exactly where the picture's
        // right edge falls.
        document.setTextWidth(w);
        const QImage picture = ru4::office::renderDocumentTop(document, QSize(w, h), 96.0);
        // The picture format is chosen from OUT's name, with BMP as the fallback. The suffix check
        // above already limits OUT to .bmp, .jpg or .jpeg.
        ru4::office::writePicture(picture, out,
                                  ru4::office::pictureFormatFor(out, ru4::office::PictureFormat::Bmp));
    } catch (const ru4::Error &e) {
        printDocumentError(e.message(), parser.positionalArguments().at(0));
        return 1;
    }
    return 0;
}

const RegisterCommand htmlCommand({QStringLiteral("html"), QStringLiteral("IN OUT.html"),
                                   QStringLiteral("Export a document as HTML."), html, true});
const RegisterCommand bitmapCommand({QStringLiteral("bitmap"), QStringLiteral("IN OUT.bmp|.jpg [--width W --height H]"),
                                     QStringLiteral("Draw the top of a document into a picture."), bitmap, true});

}  // namespace

// True when IN is a kind only the converter can read, or OUT a kind only it can write. Either one
// alone is enough.
bool needsOfficeConverter(const QString &in, const QString &out) {
    return ru4::office::isConverterImportKind(in) || ru4::office::isConverterExportKind(out);
}

// Loads IN into a RichViewEdit through the LibreOffice converter or the program's own reader, then
// writes OUT through the converter or the program's own writer. Either side can use either path.
// Returns 1 when no office installation is found or any step fails.
int convertWithOffice(const QString &in, const QString &out) {
    const std::shared_ptr<ru4::office::OfficeBridge> bridge = makeBridge();
    // Without an office installation the command prints the setup's explanation and exits with
    // status 1 before anything is read.
    if (!bridge->setup().available()) {
        printError(bridge->setup().missingText());
        return 1;
    }
    ru4::office::LibreOfficeConverter converter(bridge);
    ru4::RichViewEdit view;
    try {
        if (ru4::office::isConverterImportKind(in)) {
            // The import type is found by matching IN's extension against the converter's import
            // filter. A false result is turned into an Error carrying the converter's last
            // problem.
            if (!converter.importFile(view, in, typeIndexOf(converter.importFilter(), in)))
                throw ru4::Error(QStringLiteral("Cannot convert %1: %2").arg(in, converter.lastProblem()));
        } else {
            ru4::readDocumentByKind(*view.document(), in);
        }
        if (ru4::office::isConverterExportKind(out)) {
            // The export type comes from OUT's extension in the export filter. A failed export
            // raises an Error like the import does.
            if (!converter.exportFile(view, out, typeIndexOf(converter.exportFilter(), out)))
                throw ru4::Error(QStringLiteral("Cannot write %1: %2").arg(out, converter.lastProblem()));
        } else {
            // A kind the program writes itself is serialised from the view's document and saved
            // with writeFileSafely.
            ru4::writeFileSafely(out, ru4::documentBytesByKind(*view.document(), out));
        }
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

}  // namespace ru4tool
