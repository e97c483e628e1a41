// Qt's own dialogs follow the language chosen for the interface.
#include "i18n/qt_translations.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ru4;

// File names map to Qt language codes without regard to case, so "CZ.INI" gives the same code as
// "cz.ini".
TEST(QtTranslations, LanguageFilesMapToQtLanguages) {
    const struct {
        const char *file;
        const char *language;
    } cases[] = {{"cz.ini", "cs"}, {"CZ.INI", "cs"}, {"sk.ini", "sk"}, {"gb.ini", "en"}, {"de.ini", "de"}};
    for (const auto &c : cases)
        EXPECT_EQ(i18n::qtLanguageOf(QString::fromLatin1(c.file)), QString::fromLatin1(c.language)) << c.file;
}

// A true result means a Qt translation was put in place. gb.ini returns false and removes the
// Slovak translation installed before it, so Qt's English comes back. xx.ini also returns false
// and leaves English in place.
TEST(QtTranslations, CzechReplacesQtTextsAndEnglishRestoresThem) {
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    // Checking before any install proves the test starts from Qt's built-in English, so the later
    // inequality comes from the install.
    ASSERT_EQ(lookIn(), QStringLiteral("Look in:"));
    ASSERT_TRUE(i18n::installQtTranslation(QStringLiteral("cz.ini")));
    EXPECT_NE(lookIn(), QStringLiteral("Look in:"));
    EXPECT_TRUE(i18n::installQtTranslation(QStringLiteral("sk.ini")));
    EXPECT_NE(lookIn(), QStringLiteral("Look in:"));
    EXPECT_FALSE(i18n::installQtTranslation(QStringLiteral("gb.ini")));
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    EXPECT_FALSE(i18n::installQtTranslation(QStringLiteral("xx.ini")));
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
}

// Texts in the QPlatformTheme context must take exact Slovak and Czech values. Switching back to
// gb.ini must restore the untranslated "Cancel".
TEST(QtTranslations, StandardButtonsFollowEveryShippedLanguage) {
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    ASSERT_TRUE(i18n::installQtTranslation(QStringLiteral("sk.ini")));
    EXPECT_EQ(cancel(), QStringLiteral("Zrušiť"));
    EXPECT_EQ(yes(), QStringLiteral("Án&o"));
    ASSERT_TRUE(i18n::installQtTranslation(QStringLiteral("cz.ini")));
    EXPECT_EQ(cancel(), QStringLiteral("Zrušit"));
    // Other texts still come from Qt's translation.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_FALSE(i18n::installQtTranslation(QStringLiteral("gb.ini")));
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}
