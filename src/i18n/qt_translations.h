// Texts of Qt's own dialogs (file, colour and font choosers, message box buttons) in the
// language of the interface.
#pragma once

#include <QString>

namespace ru4::i18n {

// The Qt language code for a language file name: "cz.ini" is Czech ("cs"), "sk.ini" Slovak,
// "gb.ini" English; any other file is taken by its base name ("de.ini" gives "de").
QString qtLanguageOf(const QString &languageFileName);

// Replaces the application's Qt translation with the one for the language file. English, or a
// language Qt has no translation for, leaves Qt's own English texts. Returns whether a
// translation was loaded.
bool installQtTranslation(const QString &languageFileName);

}  // namespace ru4::i18n
