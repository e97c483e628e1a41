/*
 * Builds the single list of language keys from the window tables, the message table, the tools'
 * own sections and the error texts, and answers lookups into it. Texts of the non-NASTAVENI
 * sections and error messages are read from a language source, falling back to their built-in
 * defaults. Every file made by openLanguageFile() reports each read to one shared recorder. While
 * recording is on, the recorder keeps the keys the list lacks. The list is built once, on the
 * first call of languageKeys().
 */
#include "i18n/language_keys.h"

#include "i18n/language.h"
#include "i18n/message_table.h"
#include "i18n/window_texts.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

namespace ru4::i18n {
namespace {

// The encryption tool's messages besides the numbered ones.
constexpr TextKey kEncryptionTexts[] = {
    {"prazdneheslo", "Zadejte šifrovací heslo!", {}},
    {"stejnysoubor", "Cílový soubor je týž jako zdrojový: zvolte jiný cílový soubor!", {}},
    {"chybacteni", "Ze zdrojového souboru nelze číst!", {}},
    {"chybazapisu", "Do cílového souboru nelze zapisovat!", {}},
    {"chybazavreni", "Chyba při zavírání souborů", {}},
    {"heslaneshoda", "Hesla se neshodují: zadejte heslo do obou polí stejně!", {}},
    {"staryformatvarovani",
     "Starý formát je slabá ochrana: kdokoli ho rozluští během několika minut. Použijte ho jen pro výměnu se "
     "staršími verzemi. Pokračovat?",
     {}},
    {"spatneheslo", "špatné heslo nebo poškozený soubor", {}},
    {"staryformatnelze",
     "Ve starém formátu by se text s tímto heslem nedal dešifrovat zpět, nic nebylo zapsáno: zvolte jiné heslo nebo "
     "šifrujte v novém formátu.",
     {}},
    {"cilnenisoubor", "Cíl není obyčejný soubor (je to zařízení, roura nebo složka), nic nebylo zapsáno:", {}},
    {"chybaklice", "Na odvození klíče z hesla nestačí paměť!", {}},
};

// The recovery window, offered after a start that follows a crash.
constexpr TextKey kRecoveryTexts[] = {
    {"titulek", "Obnovení dokumentů", {}},
    {"popis", "Program minule neskončil řádně. Tyto dokumenty nebyly uloženy:", {}},
    {"dokument", "Dokument", {}},
    {"cas", "Čas", {}},
    {"velikost", "Velikost", {}},
    {"obnovit", "Obnovit", {}},
    {"ulozitjako", "Uložit jako...", {}},
    {"zahodit", "Zahodit", {}},
    {"pozdeji", "Později", {}},
    {"zahoditotazka", "Zahodit neuložené změny těchto dokumentů?", {}},
};

// Every window whose keys belong in languageKeys(). A TextWindow left out here has its keys
// missing from the list, so checkLanguage() reports them as unused and the recorder records them
// as unlisted.
constexpr TextWindow kAllWindows[] = {
    TextWindow::Main,           TextWindow::Encryption,      TextWindow::SystemUtilities, TextWindow::WordCheck,
    TextWindow::OnlineLibrary,  TextWindow::PrintPreview,    TextWindow::FileFinder,      TextWindow::Spelling,
    TextWindow::InsertTable,    TextWindow::ParagraphDialog, TextWindow::TabStopsDialog,  TextWindow::FontDialog,
    TextWindow::SearchDialogs,  TextWindow::CloseQuestion,   TextWindow::EncodingQuestion, TextWindow::CharacterMap,
    TextWindow::Calculator,     TextWindow::InsertObject,    TextWindow::ObjectProperties,
};

std::vector<LanguageKey> buildList() {
    std::vector<LanguageKey> list;
    QSet<QString> seen;
    // The id lower-cases only the key, so entries whose keys differ just in case count as one, and
    // the first added wins with its default. Example: the main window's "ulozitjako" is added
    // before the print preview's, so the list keeps the main window's entry.
    const auto add = [&](const char *section, const char *key, const char *def) {
        const QString id = QString::fromLatin1(section) + u'/' + QString::fromLatin1(key).toLower();
        if (!seen.contains(id)) {
            seen.insert(id);
            list.push_back({section, key, def});
        }
    };
    // The message table's keys keep their numbers' order; the texts are owned by the table.
    static std::vector<QByteArray> numberedKeys, numberedDefaults;
    // Filled only on the first call; languageKeys() itself calls buildList() only once.
    if (numberedKeys.empty()) {
        for (const TextWindow w : kAllWindows)
            for (const int n : windowMessages(w)) {
                numberedKeys.push_back(MessageTable::key(n).toLatin1());
                numberedDefaults.push_back(MessageTable::defaultText(n).toUtf8());
            }
    }
    // The order of the add calls decides which duplicate survives: window texts, then the numbered
    // messages, the message keys, SIFROVANI, OBNOVA and CHYBY.
    for (const TextWindow w : kAllWindows)
        for (const TextKey &k : windowTexts(w))
            add(kLanguageSection, k.key, k.defaultText);
    for (std::size_t i = 0; i < numberedKeys.size(); ++i)
        add(kLanguageSection, numberedKeys[i].constData(), numberedDefaults[i].constData());
    for (const TextKey &k : messageKeys())
        add(kLanguageSection, k.key, k.defaultText);
    for (const TextKey &k : kEncryptionTexts)
        add(kEncryptionSection, k.key, k.defaultText);
    for (const TextKey &k : kRecoveryTexts)
        add(kRecoverySection, k.key, k.defaultText);
    for (const ErrorText &t : errorTexts())
        add(kErrorSection, t.key, t.czech);
    return list;
}

// State shared by the read observer and the two functions below. on enables recording, and
// unlisted holds each unlisted "SECTION/key" once, in the order first read. The mutex guards both.
struct Recorder {
    QMutex mutex;
    bool on = false;
    QStringList unlisted;
};

Recorder &recorder() {
    static Recorder r;
    return r;
}

}  // namespace

const std::vector<LanguageKey> &languageKeys() {
    static const std::vector<LanguageKey> list = buildList();
    return list;
}

const LanguageKey *findLanguageKey(const QString &section, const QString &key) {
    // The section must match apart from case, while the key is first trimmed, so "ulozit " finds
    // "ulozit". This is a linear scan of the whole list.
    for (const LanguageKey &k : languageKeys())
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0 &&
            key.trimmed().compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

std::span<const TextKey> sectionKeys(const char *section) {
    if (qstricmp(section, kEncryptionSection) == 0)
        return kEncryptionTexts;
    if (qstricmp(section, kRecoverySection) == 0)
        return kRecoveryTexts;
    // Any other section, NASTAVENI included, has no keys here.
    return {};
}

QString sectionText(const IniFile *source, const char *section, const char *key) {
    // Without a table entry the key itself becomes the default, so an unknown key shows its own
    // name.
    const char *def = key;
    for (const TextKey &k : sectionKeys(section))
        if (qstricmp(k.key, key) == 0)
            def = k.defaultText;
    const QString builtIn = QString::fromUtf8(def);
    if (!source)
        return builtIn;
    return source->readString(QString::fromLatin1(section), QString::fromLatin1(key), builtIn);
}

QString errorMessage(const IniFile *source, const Error &error) {
    // The lambda is called for each error text. Without a source it returns the Czech text as it
    // stands.
    return error.textIn([source](const ErrorText &t) {
        const QString czech = QString::fromUtf8(t.czech);
        if (!source)
            return czech;
        return source->readString(QString::fromLatin1(kErrorSection), QString::fromLatin1(t.key), czech);
    });
}

std::unique_ptr<IniFile> openLanguageFile(const QString &path) {
    auto file = std::make_unique<IniFile>(path, IniText::Detected);
    file->setReadObserver([](const QString &section, const QString &key) {
        Recorder &r = recorder();
        const QMutexLocker lock(&r.mutex);
        // Nothing is recorded while off or for a listed key. findLanguageKey() runs while the lock
        // is held.
        if (!r.on || findLanguageKey(section, key))
            return;
        const QString id = section + u'/' + key;
        if (!r.unlisted.contains(id))
            r.unlisted << id;
    });
    return file;
}

void recordUnlistedKeys(bool on) {
    Recorder &r = recorder();
    const QMutexLocker lock(&r.mutex);
    r.on = on;
    // Turning recording off keeps the record, so unlistedKeysRead() still returns it afterwards.
    if (on)
        r.unlisted.clear();
}

QStringList unlistedKeysRead() {
    Recorder &r = recorder();
    const QMutexLocker lock(&r.mutex);
    // Returns a copy taken under the lock.
    return r.unlisted;
}

}  // namespace ru4::i18n
