// Document commands of ru4tool: convert between document kinds, re-encode a text file.

#include "documents/document_conversion.h"
#include "documents/file_encoding.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "ru4tool/commands.h"
#include "ru4tool/office_commands.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace ru4tool {
namespace {

// Writes IN again as the kind named by OUT's extension. Word-processor kinds go to LibreOffice and
// every other pair goes to convertDocumentFile. Exits 2 on a usage error and 1 when OUT cannot be
// created or IN fails to convert.
int convert(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("The document to read (.ru4, .qv2, .rtf, .rvf, a plain-text kind, or with LibreOffice .doc, .docx, .odt, .wpd, .wps, .sdw)."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The file to write; its extension decides the kind."));
    // Exactly two positional arguments, IN and OUT, are allowed. Help or a usage error ends the
    // command with the code parseCommandLine returns.
    const int done = parseCommandLine(parser, QStringLiteral("convert"),
                               QStringLiteral("Converts a document to the kind of OUT's extension, as opening IN and "
                                              "saving it as OUT in the program would. Plain text is read by its "
                                              "byte-order mark, else as UTF-8 where it is valid UTF-8, else as "
                                              "Windows-1250, and written back in the encoding, mark and line breaks "
                                              "it was read with; other documents are written as UTF-8."),
                               args, 2, 2);
    if (done >= 0)
        return done;
    const QString in = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // Every kind is written through a temporary file and a rename: OUT may only be a regular file.
    if (const QString problem = ru4::files::targetProblem(out); !problem.isEmpty()) {
        printError(QStringLiteral("Cannot create file \"%1\". %2").arg(out, problem));
        return 1;
    }
    // Word-processor kinds (.doc, .docx, .odt, ...) go through LibreOffice.
    if (needsOfficeConverter(in, out))
        return convertWithOffice(in, out);
    try {
        // A true result means the text was written in UTF-8 because Windows-1250 could not hold
        // it. That is only a note on stderr, and the exit code stays 0.
        if (ru4::convertDocumentFile(in, out))
            printError(QStringLiteral("%1 is written in UTF-8: Windows-1250 cannot hold every character of the text")
                           .arg(out));
    } catch (const ru4::Error &e) {
        // in is passed along so that a bare Error from the reader is put in words naming the
        // document that would not unpack.
        printDocumentError(e.message(), in);
        return 1;
    }
    return 0;
}

// Re-encodes FILE in place. The encoding name is checked before the file is read, so an unknown
// name (exit 2) leaves the file untouched.
int reencode(const QStringList &args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The text file to re-encode in place."));
    parser.addPositionalArgument(QStringLiteral("ENCODING"), QStringLiteral("ansi, utf8 or utf16."));
    const int done = parseCommandLine(parser, QStringLiteral("reencode"),
                               QStringLiteral("Re-encodes a text file to the ANSI code page (Windows-1250), UTF-8 or "
                                              "UTF-16 with a byte-order mark. The file is read by its byte-order mark, "
                                              "else as UTF-8 where it is valid UTF-8, else as Windows-1250. Text that "
                                              "Windows-1250 cannot hold is written in UTF-8 instead, with a note on "
                                              "the error output. The file is replaced only after the whole text was "
                                              "written."),
                               args, 2, 2);
    if (done >= 0)
        return done;
    const QString file = parser.positionalArguments().at(0);
    // encodingByName returns an empty optional for any name it does not know, and that is handled
    // as a usage error.
    const std::optional<ru4::TextEncoding> target = ru4::encodingByName(parser.positionalArguments().at(1));
    if (!target) {
        // The name is echoed back as typed, next to the three names that are accepted.
        printError(QStringLiteral("unknown encoding %1 (ansi, utf8 or utf16)").arg(parser.positionalArguments().at(1)));
        return 2;
    }
    try {
        // Where ANSI cannot hold the text, UTF-8 is written instead of any '?'.
        if (ru4::ConvertFileEncoding(file, *target) != *target)
            printError(QStringLiteral("%1 is written in UTF-8: Windows-1250 cannot hold every character of the text")
                           .arg(file));
    } catch (const ru4::Error &e) {
        // Only the error's message is printed here; convert instead passes its errors through
        // printDocumentError.
        printError(e.message());
        return 1;
    }
    return 0;
}

// convert leaves gui false, but needsGuiApplication still starts the GUI application for it when
// IN may hold a metafile picture.
const RegisterCommand convertCommand({QStringLiteral("convert"), QStringLiteral("IN OUT"),
                                      QStringLiteral("Convert a document to the kind of OUT's extension."), convert});
const RegisterCommand reencodeCommand({QStringLiteral("reencode"), QStringLiteral("FILE ansi|utf8|utf16"),
                                       QStringLiteral("Re-encode a text file as ANSI, UTF-8 or UTF-16."), reencode});

}  // namespace
}  // namespace ru4tool
