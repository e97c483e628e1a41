// Embedded objects of ru4tool: list the objects of a document and save a copy of an embedded
// file, as the object properties dialog does.

#include "documents/document_conversion.h"
#include "inserting/insert_package.h"
#include "platform/error/error.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QTextDocument>

namespace ru4tool {
namespace {

// Reads the document, then prints one tab-separated row per embedded object: its number, escaped
// class, size and escaped file label. The label is empty for objects that are not files.
int objects(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The document to read (.ru4, .qv2, .rtf, …)."));
    const int done = parseCommandLine(parser, QStringLiteral("objects"),
                                      QStringLiteral("Lists the embedded objects of a document: number, class, "
                                                     "size in bytes and, for an embedded file, its name, "
                                                     "tab-separated. ") +
                                          QLatin1String(kEscapedNamesNote),
                                      args, 1, 1);
    if (done >= 0)
        return done;
    // Errors raised while reading the document come out as ru4::Error, which is printed and gives
    // status 1.
    try {
        QTextDocument document;
        ru4::readDocumentByKind(document, parser.positionalArguments().at(0));
        // Objects are numbered from 1 in the order embeddedObjects returns them. This is the
        // number extract-object takes, and it uses it as index number - 1.
        int n = 0;
        for (const ru4::EmbeddedObject &o : ru4::embeddedObjects(document)) {
            // For an embedded file the size is that of its contents. For any other object it is
            // the size of the object's raw data.
            const qsizetype size = o.file ? o.file->contents.size() : o.data.size();
            // Class and label come from the document: escaped, they cannot add rows or reach the
            // terminal as control sequences.
            printLine(QStringLiteral("%1\t%2\t%3\t%4")
                          .arg(++n)
                          .arg(QString::fromUtf8(escapedName(o.className.toUtf8())))
                          .arg(size)
                          .arg(o.file ? QString::fromUtf8(escapedName(o.file->label.toUtf8())) : QString()));
        }
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

// Saves the embedded file at position N, as objects numbers it, to OUT. Returns 2 for a bad number
// or usage, and 1 when the object is missing, is not a file, or reading or writing fails.
int extractObject(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("The document to read."));
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("The object's number, as 'objects' lists it."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The file to write the embedded file to."));
    const int done = parseCommandLine(parser, QStringLiteral("extract-object"),
                                      QStringLiteral("Saves a copy of an embedded file of a document."), args, 3, 3);
    if (done >= 0)
        return done;
    const QStringList pos = parser.positionalArguments();
    bool ok = false;
    // toInt fails on anything that is not a whole number. That, or a number below 1, is a usage
    // error with status 2.
    const int number = pos.at(1).toInt(&ok);
    if (!ok || number < 1) {
        printError(QStringLiteral("'%1' is not an object number").arg(pos.at(1)));
        return 2;
    }
    try {
        QTextDocument document;
        ru4::readDocumentByKind(document, pos.at(0));
        const QList<ru4::EmbeddedObject> found = ru4::embeddedObjects(document);
        // A number beyond the count is reported with the count and gives status 1. For example, N
        // = 5 in a document with 3 objects prints "has 3 embedded objects".
        if (number > found.size()) {
            printError(QStringLiteral("%1 has %2 embedded objects").arg(pos.at(0)).arg(found.size()));
            return 1;
        }
        // Objects are numbered from 1, so object N sits at index N - 1.
        const ru4::EmbeddedObject &o = found.at(number - 1);
        // Only objects that carry a file can be saved. Any other class is reported by name with
        // status 1.
        if (!o.file) {
            printError(QStringLiteral("object %1 is of class %2, not an embedded file").arg(number).arg(o.className));
            return 1;
        }
        ru4::writePackagedFile(*o.file, pos.at(2));
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

// Registers both object commands at startup with their usage and summary texts.
const RegisterCommand objectsCommand({QStringLiteral("objects"), QStringLiteral("DOC"),
                                      QStringLiteral("List the embedded objects of a document."), objects});
const RegisterCommand extractCommand({QStringLiteral("extract-object"), QStringLiteral("DOC N OUT"),
                                      QStringLiteral("Save a copy of an embedded file of a document."), extractObject});

}  // namespace
}  // namespace ru4tool
