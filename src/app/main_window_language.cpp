// Languages of the interface.
#include "app/main_window.h"

#include "i18n/language.h"
#include "i18n/qt_translations.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace ru4 {

QString TForm1::startLanguageName(const QString &stored) const {
    // The default "cz" (a first start) and any name stored without its extension find the
    // shipped file with ".ini" where no file of the bare name exists.
    if (!QFileInfo::exists(paths_.languageFile(stored)) &&
        QFileInfo::exists(paths_.languageFile(stored + QStringLiteral(".ini"))))
        return stored + QStringLiteral(".ini");
    return stored;
}

void TForm1::jazyky(const QString &languageName) {
    languageSource_ = i18n::openLanguageFile(paths_.languageFile(languageName));
    i18n::applyWindowTexts(this, i18n::TextWindow::Main, languageSource_.get(), &messages_);
    if (QAction *color = item(QStringLiteral("ColorBtn")))
        color->setStatusTip(i18n::messageText(languageSource_.get(), "barvanapoveda"));
    // Tool windows are created with the main window, before start-up reads the language.
    for (const auto &[window, texts] : textWindows_)
        if (window)
            i18n::applyWindowTexts(window, texts, languageSource_.get(), &messages_);
    languageName_ = languageName;
    i18n::installQtTranslation(languageName);
    // The status bar speaks the new language at once.
    if (RichEdit *editor = activeEditor()) {
        SetModified(editor->isModified());
        UpdateCursorPos();
    }
}

void TForm1::registerTextWindow(QWidget *window, i18n::TextWindow texts) {
    textWindows_.append({window, texts});
    i18n::applyWindowTexts(window, texts, languageSource_.get(), &messages_);
}

void TForm1::selectLanguage(const QString &languageName) {
    jazyky(languageName);
}

void TForm1::Pridat2Click() {
    FileDialogRequest request;
    request.filter = QStringLiteral("INI|*.ini");
    const auto chosen = prompts_->openFile(this, request);
    if (!chosen)
        return;
    const QString name = QFileInfo(chosen->fileName).fileName();
    QFile source(chosen->fileName);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(ErrorKey::CannotOpenFile, chosen->fileName, source.errorString());
    QByteArray text = source.readAll();
    // Line ends are written as CR LF.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    const QString target = paths_.addedLanguageFile(name);
    if (QFileInfo(target) == QFileInfo(chosen->fileName)) {
        selectLanguage(name);
        return;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        throw Error(ErrorKey::CannotCreateFile, target, out.errorString());
    out.close();
    selectLanguage(name);
}

}  // namespace ru4
