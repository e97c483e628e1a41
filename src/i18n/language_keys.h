#pragma once
// Every text the program reads from a language file, in one list: the window texts and the
// message table of section "NASTAVENI", and the texts that tools keep in sections of their own.
// The windows read their keys from these tables; a language file opened by openLanguageFile()
// can record every key asked of it that the list lacks (recordUnlistedKeys), so that a key read
// anywhere in the program cannot go missing from the list unnoticed.

#include "i18n/window_texts.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

namespace ru4 {
class Error;
class IniFile;
}

namespace ru4::i18n {

inline constexpr char kEncryptionSection[] = "SIFROVANI";  // messages of the encryption tool
inline constexpr char kRecoverySection[] = "OBNOVA";       // the recovery window
inline constexpr char kErrorSection[] = "CHYBY";           // the texts of errors (platform/error)

struct LanguageKey {
    const char *section;
    const char *key;
    const char *defaultText;  // built-in Czech text (UTF-8 in the source)
};

// Each key once, sections in the order NASTAVENI, SIFROVANI, OBNOVA, CHYBY.
const std::vector<LanguageKey> &languageKeys();
// The entry of section/key (case ignored), or nullptr.
const LanguageKey *findLanguageKey(const QString &section, const QString &key);

// The texts of a section other than NASTAVENI (SIFROVANI, OBNOVA), read when shown.
std::span<const TextKey> sectionKeys(const char *section);

// The text of key in section from the language source, with its default from the list.
QString sectionText(const IniFile *source, const char *section, const char *key);

// The text of an error in the language of source (nullptr: the built-in Czech texts): its key's
// text from section CHYBY, else the Czech default, with the arguments put in their places; an
// error given as an argument is put into words the same way. An error without a key keeps its text.
QString errorMessage(const IniFile *source, const Error &error);

// A language file: an INI file read by the plain-text rule (a mark decides, else valid UTF-8 is
// UTF-8, else Windows-1250).
std::unique_ptr<IniFile> openLanguageFile(const QString &path);

// While on, every key read from a file of openLanguageFile() that languageKeys() does not hold
// is recorded as "SECTION/key"; turning it on clears the record.
void recordUnlistedKeys(bool on);
QStringList unlistedKeysRead();

}  // namespace ru4::i18n
