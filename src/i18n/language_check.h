#pragma once
// Checking a language file against the texts the program reads (languageKeys()): the keys it
// lacks (the built-in Czech text is shown for them), the keys the program never reads (a
// misspelt key or a left-over), and the texts whose placeholders differ from the reference
// text, so that a translation cannot drop or invent a value the program fills in.

#include <QList>
#include <QString>
#include <QStringList>

namespace ru4 {
class IniFile;
}

namespace ru4::i18n {

// The placeholders of a text, sorted: %1, %2 … and %s, %d.
QStringList placeholdersOf(const QString &text);

struct PlaceholderMismatch {
    QString key;             // "SECTION/key"
    QStringList found;       // in the checked file
    QStringList expected;    // in the reference text
};

struct LanguageCheck {
    QStringList missing;  // "SECTION/key", in the order of languageKeys()
    QStringList unused;   // "SECTION/key", in file order
    QList<PlaceholderMismatch> placeholders;
    bool clean() const { return missing.isEmpty() && unused.isEmpty() && placeholders.isEmpty(); }
};

// Checks file. The placeholders of each text are compared with the same key's text in
// reference, or with the built-in text where reference is nullptr or lacks the key.
LanguageCheck checkLanguage(const IniFile &file, const IniFile *reference);

}  // namespace ru4::i18n
