/*
 * Compares a language file with languageKeys(). A listed key the file lacks is reported as missing
 * and gets no placeholder check. A listed key the file has gets its placeholders, sorted, compared
 * with those of the reference text. Every key the file holds that the list lacks is then reported
 * as unused.
 */
#include "i18n/language_check.h"

#include "i18n/language_keys.h"
#include "platform/inifile/inifile.h"

#include <QRegularExpression>

#include <algorithm>

namespace ru4::i18n {

QStringList placeholdersOf(const QString &text) {
    // One or two digits, so "%12" counts as one placeholder, not "%1" followed by "2"; "%s" and
    // "%d" are taken as written.
    static const QRegularExpression pattern(QStringLiteral("%([0-9]{1,2}|[sd])"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    // Sorting makes order irrelevant, so "%2 … %1" equals "%1 … %2". A repeat still counts, so "%1
    // %1" does not equal "%1".
    std::sort(found.begin(), found.end());
    return found;
}

LanguageCheck checkLanguage(const IniFile &file, const IniFile *reference) {
    LanguageCheck check;
    for (const LanguageKey &k : languageKeys()) {
        const QString section = QString::fromLatin1(k.section);
        const QString key = QString::fromLatin1(k.key);
        const QString id = section + u'/' + key;
        if (!file.valueExists(section, key)) {
            check.missing << id;
            continue;
        }
        const QString builtIn = QString::fromUtf8(k.defaultText);
        const QString expectedText = reference ? reference->readString(section, key, builtIn) : builtIn;
        const QStringList expected = placeholdersOf(expectedText);
        const QStringList found = placeholdersOf(file.readString(section, key));
        if (found != expected)
            check.placeholders.append({id, found, expected});
    }
    for (const QString &section : file.sections())
        for (const QString &key : file.readSection(section))
            if (!findLanguageKey(section, key))
                check.unused << section + u'/' + key;
    return check;
}

}  // namespace ru4::i18n
