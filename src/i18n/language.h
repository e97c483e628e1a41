#pragma once
// Applying a language file to a window. A language file is an INI file whose section
// "NASTAVENI" holds one key per text; a missing file or key gives the built-in default, a key
// that is present gives its value as it stands, even when empty.

#include "i18n/language_keys.h"
#include "i18n/message_table.h"
#include "i18n/window_texts.h"

#include <QString>

class QObject;

namespace ru4 {
class IniFile;
}

namespace ru4::i18n {

inline constexpr char kLanguageSection[] = "NASTAVENI";

// The text of key from the language source (nullptr: no source), or its default.
QString languageText(const IniFile *source, const char *key, const char *defaultText);

// The text of a message key (messageKeys()) from the language source, or its default.
QString messageText(const IniFile *source, const char *key);

// Sets every element of window's keys found under root (by objectName), in table order, and
// fills the window's message entries. Elements that are not found are skipped.
void applyWindowTexts(QObject *root, TextWindow window, const IniFile *source, MessageTable *messages = nullptr);

// Sets one element's text: menu items and actions their caption, buttons and labels their
// text, group boxes their title, edit boxes their contents, list views a column title (index),
// item lists their item (index).
void setElementText(QObject *element, int index, const QString &text);

}  // namespace ru4::i18n
