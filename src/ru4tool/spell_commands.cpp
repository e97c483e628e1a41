// The spelling check of ru4tool: the words of a document that the spelling checker would stop
// at, with the same word rules, word lists and system dictionaries.

#include "documents/app_paths.h"
#include "documents/document_conversion.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "proofing/document_check.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextDocument>
#include <QTextStream>

namespace ru4tool {
namespace {

// The language code comes from --lang, else from the pravopisjazyk setting in section NASTAVENI,
// else "cz". Unknown words are printed to standard output, one per line. An invalid code returns
// 2, any ru4::Error returns 1, and no word list is ever saved.
int spell(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Word list code (cz, sk, en, de, ...); default: the checker's setting, else cz."),
        QStringLiteral("code"));
    const QCommandLineOption list(
        QStringLiteral("list"),
        QStringLiteral("Word list file to use instead of the program's pravopis/<code>.dic."),
        QStringLiteral("wordlist"));
    const QCommandLineOption noSystem(QStringLiteral("no-system"),
                                      QStringLiteral("Use the word list alone, not the system's dictionary."));
    parser.addOptions({lang, list, noSystem});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The document to check (any kind the program opens)."));
    const int done = parseCommandLine(
        parser, QStringLiteral("spell"),
        QStringLiteral("Prints the words of FILE that the spelling checker would stop at, one per line in document "
                       "order (UTF-8), a word once for each place it stands. A word is known when the word list "
                       "holds it (letter case ignored) or the system's dictionary for the code accepts it. "
                       "Nothing is written: a missing word list counts as a new one. A word list holds at most "
                       "the setting \"pravopismax\" in MB (default 256)."),
        args, 1, 1);
    if (done >= 0)
        return done;

    const ru4::AppPaths paths = ru4::AppPaths::beside(QCoreApplication::applicationFilePath());
    const ru4::IniFile settings(paths.settingsFile());
    QString code = parser.value(lang);
    if (!parser.isSet(lang))
        code = settings.readString(QStringLiteral("NASTAVENI"), QStringLiteral("pravopisjazyk"), QStringLiteral("cz"));
    try {
        ru4::proofing::WordList words;
        // The setting is in MiB, and the default is kDefaultMaxBytes shifted right by 20 to
        // convert it to MiB.
        const int listLimit = settings.readInteger(QStringLiteral("NASTAVENI"), QStringLiteral("pravopismax"),
                                                   static_cast<int>(ru4::proofing::WordList::kDefaultMaxBytes >> 20));
        // The value is widened to qint64 before the shift, because an int shifted by 20 overflows
        // from 2048 MiB upward: 2048 << 20 is 2^31. A setting of zero or less falls back to the
        // default byte limit.
        words.setMaxBytes(listLimit > 0 ? static_cast<qint64>(listLimit) << 20 : ru4::proofing::WordList::kDefaultMaxBytes);
        QString listPath = parser.value(list);
        if (!parser.isSet(list)) {
            // An empty path means the code does not name a valid word list.
            listPath = ru4::proofing::wordListPath(paths.spellingDir(), code);
            if (listPath.isEmpty()) {
                printError(QStringLiteral("%1 is not a valid word list code").arg(code));
                return 2;
            }
        }
        // A list named with --list is always loaded, even if it is missing. A missing default list
        // starts from the initial contents instead, which is how it "counts as a new one".
        if (parser.isSet(list) || QFile::exists(listPath))
            words.load(listPath);
        else
            words.setFileBytes(ru4::proofing::WordList::initialFileBytes());

        std::unique_ptr<ru4::proofing::SystemDictionary> dictionary;
        // With --no-system the dictionary stays null, and the speller gets a null pointer and
        // relies on the word list alone.
        if (!parser.isSet(noSystem))
            dictionary = ru4::proofing::SystemDictionary::open(code);

        QTextDocument document;
        ru4::readDocumentByKind(document, parser.positionalArguments().at(0));
        const QString text = document.toRawText();
        // The checker runs up to the editor's text length, which counts every paragraph break twice.
        const qint64 proofingLength = text.size() + document.blockCount() - 1;
        const ru4::proofing::Speller speller(words, dictionary.get());
        QTextStream out(stdout);
        // A word is printed each time it stands in the document, in document order, not once per
        // distinct word.
        for (const QString &word : ru4::proofing::unknownWords(text, proofingLength, speller))
            out << word << '\n';
        out.flush();
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    return 0;
}

const RegisterCommand spellCommand({QStringLiteral("spell"),
                                    QStringLiteral("FILE [--lang CODE] [--list WORDLIST] [--no-system]"),
                                    QStringLiteral("Print the words of a document the spelling checker stops at."),
                                    spell});

}  // namespace
}  // namespace ru4tool
