/*
 * Maps a language file name to a Qt language code and installs Qt's own qtbase translation for it.
 * For Czech and Slovak a second translator supplies the standard button texts where Qt's
 * translation gives none. Every call first removes both translators that the previous call
 * installed, so at most one pair is active.
 */
#include "i18n/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace ru4::i18n {

namespace {

// The texts of the standard buttons (OK, Cancel, Save … of message boxes and dialog button
// boxes), which Qt's own translation of some languages lacks: Slovak has none, so a Slovak
// file dialog said "Cancel". They answer only where Qt's translation has nothing.
struct ButtonText {
    const char *source, *cs, *sk;
};
constexpr ButtonText kButtonTexts[] = {
    {"Save", "Uložit", "Uložiť"},
    {"Save All", "Uložit vše", "Uložiť všetko"},
    {"Open", "Otevřít", "Otvoriť"},
    {"&Yes", "&Ano", "Án&o"},
    {"Yes to &All", "Ano &všem", "Áno &všetkým"},
    {"&No", "&Ne", "&Nie"},
    {"N&o to All", "N&e všem", "Ni&e všetkým"},
    {"Abort", "Přerušit", "Prerušiť"},
    {"Retry", "Opakovat", "Opakovať"},
    {"Ignore", "Ignorovat", "Ignorovať"},
    {"Close", "Zavřít", "Zavrieť"},
    {"Cancel", "Zrušit", "Zrušiť"},
    {"Discard", "Zahodit", "Zahodiť"},
    {"Help", "Nápověda", "Pomocník"},
    {"Apply", "Použít", "Použiť"},
    {"Reset", "Obnovit", "Obnoviť"},
    {"Restore Defaults", "Obnovit výchozí", "Obnoviť predvolené"},
};

class StandardButtonTexts : public QTranslator {
public:
    StandardButtonTexts(QString language, const QTranslator *qt) : language_(std::move(language)), qt_(qt) {}
    // It loads no translation file, yet it must not look empty to Qt, so isEmpty() reports false.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override {
        // Only the "QPlatformTheme" context, where Qt looks up its standard button texts, is
        // answered. Every other text returns empty so that the remaining translators answer.
        if (!context || qstrcmp(context, "QPlatformTheme") != 0 || !source)
            return {};
        if (qt_) {
            const QString fromQt = qt_->translate(context, source, disambiguation, n);
            if (!fromQt.isEmpty())
                return fromQt;
        }
        for (const ButtonText &t : kButtonTexts)
            if (qstrcmp(t.source, source) == 0)
                return QString::fromUtf8(language_ == QLatin1String("sk") ? t.sk : t.cs);
        return {};
    }

private:
    QString language_;
    const QTranslator *qt_;
};

}  // namespace

QString qtLanguageOf(const QString &languageFileName) {
    // completeBaseName() drops only the last suffix and the result is lower-cased, so "CZ.INI"
    // gives "cz" and therefore "cs".
    const QString base = QFileInfo(languageFileName).completeBaseName().toLower();
    if (base == QLatin1String("cz"))
        return QStringLiteral("cs");
    if (base == QLatin1String("gb") || base == QLatin1String("us"))
        return QStringLiteral("en");
    return base;
}

bool installQtTranslation(const QString &languageFileName) {
    static std::unique_ptr<QTranslator> current;
    static std::unique_ptr<QTranslator> buttons;
    // The button translator is removed first, because it holds a pointer to current's translator.
    if (buttons) {
        QCoreApplication::removeTranslator(buttons.get());
        buttons.reset();
    }
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QString language = qtLanguageOf(languageFileName);
    // Nothing is installed for English or an empty name; the previous translations have already
    // been removed at this point.
    if (language.isEmpty() || language == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    // A failed load leaves no Qt translation installed at all, and the call returns false.
    if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    if (language == QLatin1String("cs") || language == QLatin1String("sk")) {
        // Installed last, so asked first; it hands Qt's own texts through where they exist.
        buttons = std::make_unique<StandardButtonTexts>(language, current.get());
        QCoreApplication::installTranslator(buttons.get());
    }
    return true;
}

}  // namespace ru4::i18n
