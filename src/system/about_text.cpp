/*
 * Builds the about message from a text file and the program's path, and shows it in a message box
 * for the Help command; a file that cannot be opened or is too large surfaces as ru4::Error.
 */
#include "system/about_text.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/prompts/prompts.h"

#include <QCoreApplication>
#include <QFile>

namespace ru4 {

namespace {
constexpr qint64 kMaxAboutBytes = 1024 * 1024;  // a message box shows a few lines
}

QString aboutText(const QString &infoFile, const QString &programFile) {
    QFile file;
    ErrorArgument problem;
    if (!files::openRegularFile(file, infoFile, &problem))
        throw Error(ErrorKey::CannotOpenFile, infoFile, problem);
    if (file.size() > kMaxAboutBytes)
        throw Error(ErrorKey::AboutTooLarge, infoFile);
    QString text = codepage::fromAnsi(file.readAll());
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" and no pair turns into two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // As the text box held it: every line ends in a line break.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    // An empty file gives only a line break followed by the path.
    return text + u'\n' + programFile;
}

void Oprogramu1Click(Workspace &ws) {
    const QString text = aboutText(ws.paths().file(QStringLiteral("info.txt")), QCoreApplication::applicationFilePath());
    ws.prompts().showMessage(ws.window(), text);
}

}  // namespace ru4
