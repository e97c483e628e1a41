// Printing commands of ru4tool: print a document to a PDF file through the program's printing
// path, and write its preview pages as metafiles.

#include "documents/document_conversion.h"
#include "output/page_pictures.h"
#include "output/paged_document.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace ru4tool {
namespace {

// The PageSizeId values from 0 to LastPageSize are tried in order, and the first whose key or
// display name matches, with letter case ignored, wins. So "a4" and "A4" give the same size, and
// an unknown name gives no value.
std::optional<QPageSize> pageSizeByName(const QString &name) {
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const QPageSize size{QPageSize::PageSizeId(id)};
        if (QPageSize::key(QPageSize::PageSizeId(id)).compare(name, Qt::CaseInsensitive) == 0 ||
            size.name().compare(name, Qt::CaseInsensitive) == 0)
            return size;
    }
    return std::nullopt;
}

// A page range as "N" or "FROM-TO" (pages counted from 1).
std::optional<std::pair<int, int>> pageRange(const QString &text) {
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() > 2)
        return std::nullopt;
    bool okFrom = false;
    bool okTo = false;
    const int from = parts.front().trimmed().toInt(&okFrom);
    const int to = parts.size() == 2 ? parts.back().trimmed().toInt(&okTo) : from;
    if (!okFrom || (parts.size() == 2 && !okTo) || from < 1 || to < from)
        return std::nullopt;
    return std::make_pair(from, to);
}

// Arguments are checked before any file is touched, and a bad page size, range or copy count
// returns 2. After that the output target is checked, the document read, a temporary file made,
// printed into and renamed to OUT. Any ru4::Error returns 1 with the document named.
int print(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The document to print (any kind convert reads)."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The PDF file to write."));
    parser.addOption({QStringLiteral("page-size"), QStringLiteral("The paper (A4, Letter, A5, ...); A4 when not given."),
                      QStringLiteral("SIZE"), QStringLiteral("A4")});
    parser.addOption({QStringLiteral("pages"), QStringLiteral("Only these pages: N or FROM-TO (counted from 1)."),
                      QStringLiteral("RANGE")});
    parser.addOption({QStringLiteral("copies"), QStringLiteral("Print this many copies, each complete (1 when not given)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    const int done = parseCommandLine(parser, QStringLiteral("print"),
                                      QStringLiteral("Prints a document to a PDF file as the program prints it: laid "
                                                     "out over the printable page, one page after another."),
                                      args, 2, 2);
    if (done >= 0)
        return done;
    const QString in = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // The option defaults to "A4", so a name is always looked up even when the option is not
    // given.
    const std::optional<QPageSize> pageSize = pageSizeByName(parser.value(QStringLiteral("page-size")));
    if (!pageSize) {
        printError(QStringLiteral("unknown page size %1").arg(parser.value(QStringLiteral("page-size"))));
        return 2;
    }
    std::optional<std::pair<int, int>> range;
    if (parser.isSet(QStringLiteral("pages"))) {
        range = pageRange(parser.value(QStringLiteral("pages")));
        if (!range) {
            printError(QStringLiteral("bad page range %1 (give N or FROM-TO)").arg(parser.value(QStringLiteral("pages"))));
            return 2;
        }
    }
    bool copiesOk = false;
    const int copies = parser.value(QStringLiteral("copies")).toInt(&copiesOk);
    // The count must be a whole number from 1 to 999: "0", "1000" and "two" are all refused with
    // exit code 2.
    if (!copiesOk || copies < 1 || copies > 999) {
        printError(QStringLiteral("bad number of copies %1").arg(parser.value(QStringLiteral("copies"))));
        return 2;
    }
    // The PDF is written to a new temporary file beside OUT and takes its name only when
    // complete; OUT must be a regular file or not exist.
    QTemporaryFile partial(QFileInfo(out).absolutePath() + QStringLiteral("/.ru4-print-XXXXXX.part"));
    try {
        // The target is checked before the document is read, so a bad OUT fails before any reading
        // or printing is done.
        ru4::files::checkTarget(out);
        QTextDocument document;
        ru4::readDocumentByKind(document, in);
        // Opening creates the file with a unique name. It is closed at once because the printer
        // writes to it by name.
        if (!partial.open())
            throw ru4::Error(QStringLiteral("Cannot create file \"%1\". %2").arg(out, partial.errorString()));
        partial.close();
        // The permissions of the file it replaces, else those of a new file.
        partial.setPermissions(QFileInfo::exists(out) ? QFile::permissions(out)
                                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // The printer is pointed at the temporary file, never at OUT, so a failed print leaves any
        // earlier OUT as it was.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial.fileName());
        printer.setPageSize(*pageSize);
        ru4::setDefaultMargins(printer);
        // The range is passed as given, counted from 1, and is applied only when --pages was set.
        if (range) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(range->first, range->second);
        }
        printer.setCopyCount(copies);
        // Collating prints each copy as a whole, pages 1 to N, before the next copy starts, as the
        // --copies help says.
        printer.setCollateCopies(true);
        ru4::printDocument(document, printer, QFileInfo(in).absoluteFilePath());
        // errno is read straight after the failed rename, so the reason given is the rename's own.
        // Until autoRemove is turned off, any throw lets the temporary file be deleted when
        // partial is destroyed.
        if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(out).constData()) != 0)
            throw ru4::Error(QStringLiteral("Cannot create file \"%1\". %2").arg(out, ru4::files::systemReason(errno)));
        partial.setAutoRemove(false);  // it is OUT now
    } catch (const ru4::Error &e) {
        printDocumentError(e.message(), in);
        return 1;
    }
    return 0;
}

// Pages are laid out exactly as in the pdf command, but each page is saved as its own metafile,
// named by its number counted from 1. The folder must already exist and is not created. A missing
// folder returns 1.
int pages(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The document (any kind convert reads)."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The folder to write the pages into."));
    parser.addOption({QStringLiteral("emf"), QStringLiteral("Write enhanced metafiles (n.EMF) instead of n.WMF.")});
    const int done = parseCommandLine(parser, QStringLiteral("pages"),
                                      QStringLiteral("Writes the pages of a document as the print preview makes them, "
                                                     "one metafile per page: 1.WMF, 2.WMF, ... (existing files of these "
                                                     "names are replaced)."),
                                      args, 2, 2);
    if (done >= 0)
        return done;
    const QString in = parser.positionalArguments().at(0);
    const QDir dir(parser.positionalArguments().at(1));
    if (!dir.exists()) {
        printError(QStringLiteral("no such folder: %1").arg(dir.path()));
        return 1;
    }
    // Only the extension changes with --emf: "EMF" gives 1.EMF, 2.EMF, and the default gives
    // 1.WMF, 2.WMF.
    const QString extension = parser.isSet(QStringLiteral("emf")) ? QStringLiteral("EMF") : QStringLiteral("WMF");
    try {
        QTextDocument document;
        ru4::readDocumentByKind(document, in);
        const ru4::PageDevice device = ru4::PageDevice::initial();
        const QRect content = device.contentRect();
        const auto laidOut = std::make_shared<const ru4::PagedDocument>(
            document, QSizeF(content.width() * 96.0 / device.dpiX, content.height() * 96.0 / device.dpiY));
        const int count = laidOut->pageCount();
        // Each page picture is a temporary that is saved and dropped at once, so only one page
        // picture is held at a time, unlike in the pdf command.
        for (int i = 0; i < count; ++i)
            ru4::PagePicture(laidOut, i, device)
                .save(dir.filePath(QStringLiteral("%1.%2").arg(i + 1).arg(extension)));
        printLine(QStringLiteral("%1 pages written to %2").arg(count).arg(dir.path()));
    } catch (const ru4::Error &e) {
        printDocumentError(e.message(), in);
        return 1;
    }
    return 0;
}

const RegisterCommand printCommand({QStringLiteral("print"),
                                    QStringLiteral("IN OUT.pdf [--page-size SIZE] [--pages RANGE] [--copies N]"),
                                    QStringLiteral("Print a document to a PDF file."), print, true});
const RegisterCommand pagesCommand({QStringLiteral("pages"), QStringLiteral("IN DIR [--emf]"),
                                    QStringLiteral("Write a document's preview pages as metafiles."), pages, true});

}  // namespace
}  // namespace ru4tool
