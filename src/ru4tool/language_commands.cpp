// Language files in ru4tool: lang-check lists what a translator has left to do.

#include "documents/app_paths.h"
#include "i18n/language_check.h"
#include "i18n/language_keys.h"
#include "platform/inifile/inifile.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace ru4tool {
namespace {

// A file that exists and can be read, else the reason it cannot.
QString unreadable(const QString &path) {
    // An empty result means the file can be read. Otherwise the result is the message to print.
    QFile file(path);
    // The isFile test comes first, so a folder or a missing path reports "no such file" rather
    // than an open error.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1: no such file").arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
}

// Checks FILE against the keys the program reads and against the reference's placeholders, and
// prints one tab-separated line per finding. Returns 0 when clean, 1 when anything was listed, and
// 2 on a usage error or an unreadable file.
int langCheck(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption reference(QStringLiteral("reference"),
                                       QStringLiteral("The language file whose placeholders the texts must have "
                                                      "(default: the shipped cz.ini beside the program)."),
                                       QStringLiteral("REF"));
    parser.addOption(reference);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The language file to check."));
    const int done = parseCommandLine(
        parser, QStringLiteral("lang-check"),
        QStringLiteral("Checks a language file: lists the keys the program reads that FILE lacks (\"missing\": "
                       "the built-in Czech text is shown), the keys of FILE that the program never reads "
                       "(\"unused\"), and the texts whose placeholders (%1, %2 ... %s, %d) differ from the "
                       "reference's. Exit status: 0 all is well, 1 something was listed, 2 a usage error or "
                       "a file that cannot be read."),
        args, 1, 1);
    if (done >= 0)
        return done;
    const QString path = parser.positionalArguments().at(0);
    // Both files are checked for readability before either is opened as a language file, so an
    // unreadable file ends with status 2 instead of status 1.
    if (const QString problem = unreadable(path); !problem.isEmpty()) {
        printError(problem);
        return 2;
    }
    QString referencePath = parser.value(reference);
    // A reference given by the user must be readable. Only the default reference may be missing.
    if (parser.isSet(reference)) {
        if (const QString problem = unreadable(referencePath); !problem.isEmpty()) {
            printError(problem);
            return 2;
        }
    } else {
        // The shipped Czech file; without one the built-in texts (the same Czech) are the reference.
        referencePath = ru4::AppPaths::beside(QCoreApplication::applicationFilePath()).languageDir() +
                        QStringLiteral("/cz.ini");
        // Clearing the path leaves ref null, so checkLanguage receives nullptr and compares
        // against the built-in texts instead.
        if (!QFileInfo(referencePath).isFile())
            referencePath.clear();
    }
    const std::unique_ptr<ru4::IniFile> file = ru4::i18n::openLanguageFile(path);
    std::unique_ptr<ru4::IniFile> ref;
    if (!referencePath.isEmpty())
        ref = ru4::i18n::openLanguageFile(referencePath);
    const ru4::i18n::LanguageCheck check = ru4::i18n::checkLanguage(*file, ref.get());
    // Output order is all missing keys, then all unused keys, then placeholder mismatches. Each
    // mismatch shows the found and expected placeholders joined by spaces.
    for (const QString &key : check.missing)
        printLine(QStringLiteral("missing\t%1").arg(key));
    for (const QString &key : check.unused)
        printLine(QStringLiteral("unused\t%1").arg(key));
    for (const ru4::i18n::PlaceholderMismatch &m : check.placeholders)
        printLine(QStringLiteral("placeholders\t%1\thas \"%2\", the reference \"%3\"")
                      .arg(m.key, m.found.join(u' '), m.expected.join(u' ')));
    return check.clean() ? 0 : 1;
}

RegisterCommand langCheckCommand({QStringLiteral("lang-check"), QStringLiteral("[--reference REF] FILE"),
                                  QStringLiteral("List the missing and unused keys and wrong placeholders of a "
                                                 "language file"),
                                  langCheck});

}  // namespace
}  // namespace ru4tool
