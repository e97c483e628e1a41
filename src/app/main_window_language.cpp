// Languages of the interface.
#include "app/main_window.h"

#include "i18n/language.h"
#include "i18n/qt_translations.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace ru4 {

void TForm1::jazyky(const QString &languageName) {
    languageSource_ = std::make_unique<IniFile>(paths_.languageFile(languageName));
    i18n::applyWindowTexts(this, i18n::TextWindow::Main, languageSource_.get(), &messages_);
    // The tool windows exist before the start-up reads the language: they follow it here.
    for (const auto &[window, texts] : textWindows_)
        if (window)
            i18n::applyWindowTexts(window, texts, languageSource_.get(), &messages_);
    languageName_ = languageName;
    i18n::installQtTranslation(languageName);
}

void TForm1::registerTextWindow(QWidget *window, i18n::TextWindow texts) {
    textWindows_.append({window, texts});
    i18n::applyWindowTexts(window, texts, languageSource_.get(), &messages_);
}

void TForm1::selectLanguage(const QString &languageName) { jazyky(languageName); }

void TForm1::Pridat2Click() {
    FileDialogRequest request;
    request.filter = QStringLiteral("INI|*.ini");
    const auto chosen = prompts_->openFile(this, request);
    if (!chosen)
        return;
    const QString name = QFileInfo(chosen->fileName).fileName();
    QFile source(chosen->fileName);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(chosen->fileName, source.errorString()));
    QByteArray text = source.readAll();
    // Line ends are written as CR LF.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    const QString target = paths_.languageFile(name);
    if (QFileInfo(target) == QFileInfo(chosen->fileName)) {
        selectLanguage(name);
        return;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
    out.close();
    selectLanguage(name);
}

}  // namespace ru4
