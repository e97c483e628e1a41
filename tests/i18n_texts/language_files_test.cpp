// Language files as the program reads them: their character set, the list of every key the
// program reads, the check that ru4tool lang-check runs, and the shipped files.
#include "i18n/language.h"
#include "i18n/language_check.h"
#include "i18n/language_keys.h"
#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "support/temp_folder.h"

#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

using ru4::IniFile;
using ru4::i18n::LanguageCheck;

// Turns the UTF-8 literals below, Czech and Russian ones included, into QString.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Returns the path of a language file shipped in the source tree.
QString shipped(const char *name) { return QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(name); }

// ---------------------------------------------------------------------------------------------
// Character sets
// ---------------------------------------------------------------------------------------------

struct Encoded {
    // Names the case in the failure trace.
    const char *label;
    QByteArray bytes;     // the whole file
    QString soubor;  // the text of "soubor" read back
    // The expected text of zprava4, read back as message 4.
    QString zprava4;
};

// Five encodings of the same keys are checked: UTF-8 with and without its EF BB BF mark, UTF-16
// after the FF FE mark, Windows-1250, and UTF-8 broken by one byte. In the last case the whole
// file falls back to Windows-1250, so even the valid UTF-8 bytes of Žluť come back as separate
// Windows-1250 characters, while \xFD gives ý.
TEST(LanguageFile, IsReadByTheMarkElseUtf8ElseWindows1250)
{
    const QString russianFile = u8("Файл"), russianNew = u8("новый");
    const QByteArray utf8Body = "[NASTAVENI]\r\nsoubor=" + russianFile.toUtf8() + "\r\nzprava4=" + russianNew.toUtf8() +
                                "\r\n[OBNOVA]\r\ntitulek=" + u8("Восстановление").toUtf8() + "\r\n";
    // Appends the text's UTF-16 code units as raw bytes after the mark.
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    const QString utf16Text = QString::fromUtf8(utf8Body);
    utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    const Encoded cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8Body, russianFile, russianNew},
        {"UTF-8 without a mark", utf8Body, russianFile, russianNew},
        {"UTF-16 LE with a mark", utf16, russianFile, russianNew},
        {"Windows-1250", "[NASTAVENI]\r\nsoubor=" + ru4::codepage::toAnsi(u8("Soubor s háčky")) +
                             "\r\nzprava4=" + ru4::codepage::toAnsi(u8("nový")) + "\r\n",
         u8("Soubor s háčky"), u8("nový")},
        // Valid UTF-8 up to a byte that is not: the whole file is Windows-1250.
        {"UTF-8, then a Windows-1250 byte", "[NASTAVENI]\r\nsoubor=" + u8("Žluť").toUtf8() + "\r\nzprava4=nov\xFD\r\n",
         ru4::codepage::fromAnsi(u8("Žluť").toUtf8()), u8("nový")},
    };
    ru4::test::TempFolder dir;
    for (const Encoded &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same x.ini in the temporary folder.
        const auto file = ru4::i18n::openLanguageFile(dir.write(QStringLiteral("x.ini"), c.bytes));
        // The key of the first line is found behind a mark.
        EXPECT_TRUE(file->valueExists(QStringLiteral("NASTAVENI"), QStringLiteral("soubor")));
        // Key and default are both soubor, so a read that fails returns the key text instead of
        // the file's value.
        EXPECT_EQ(ru4::i18n::languageText(file.get(), "soubor", "soubor"), c.soubor);
        ru4::i18n::MessageTable messages;
        QWidget window;
        // The window owns the menu, which is found by its object name Soubor1 and takes the soubor
        // text as its title.
        auto *menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("Soubor1"));
        ru4::i18n::applyWindowTexts(&window, ru4::i18n::TextWindow::Main, file.get(), &messages);
        EXPECT_EQ(menu->title(), c.soubor);
        EXPECT_EQ(messages.text(4), c.zprava4);
        EXPECT_EQ(messages.text(5), QStringLiteral("modified")) << "a key the file lacks keeps its default";
    }
    // Settings files stay Windows-1250 whatever their bytes look like.
    const IniFile settings(dir.write(QStringLiteral("s.ini"), utf8Body));
    // A plain IniFile ignores UTF-8, so the Russian text comes back as fromAnsi of its UTF-8
    // bytes.
    EXPECT_EQ(settings.readString(QStringLiteral("NASTAVENI"), QStringLiteral("soubor")),
              ru4::codepage::fromAnsi(russianFile.toUtf8()));
}

// A file opened with IniText::Detected and read as UTF-8 with a mark is written back the same way.
// The new key goes after the last key of its section, ending in CR LF.
TEST(LanguageFile, WritesKeepTheCharsetAndMarkItWasReadWith)
{
    ru4::test::TempFolder dir;
    const QString path = dir.write(QStringLiteral("ru.ini"), "\xEF\xBB\xBF[NASTAVENI]\r\nsoubor=" + u8("Файл").toUtf8() + "\r\n");
    IniFile file(path, ru4::IniText::Detected);
    ASSERT_TRUE(file.writeString(QStringLiteral("NASTAVENI"), QStringLiteral("konec"), u8("Выход")));
    EXPECT_EQ(dir.read(QStringLiteral("ru.ini")),
              "\xEF\xBB\xBF[NASTAVENI]\r\nsoubor=" + u8("Файл").toUtf8() + "\r\nkonec=" + u8("Выход").toUtf8() + "\r\n");
    EXPECT_EQ(file.readString(QStringLiteral("NASTAVENI"), QStringLiteral("konec")), u8("Выход"));
}

// ---------------------------------------------------------------------------------------------
// The list of every key and the check of a file
// ---------------------------------------------------------------------------------------------

TEST(LanguageKeys, HoldEachKeyOnceWithADefaultInWindows1250)
{
    // Ids are section/lower-case key, so two keys that differ only in case count as duplicates.
    QSet<QString> seen;
    QSet<QString> sections;
    for (const ru4::i18n::LanguageKey &k : ru4::i18n::languageKeys()) {
        const QString id = QString::fromLatin1(k.section) + u'/' + QString::fromLatin1(k.key).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        sections.insert(QString::fromLatin1(k.section));
        // Every default must be representable in Windows-1250, the settings charset.
        EXPECT_TRUE(ru4::codepage::representable(u8(k.defaultText))) << id.toStdString();
        // Lookup ignores the case of both section and key. It returns the address of the same
        // table entry, which is what the pointer comparison checks.
        EXPECT_EQ(ru4::i18n::findLanguageKey(QString::fromLatin1(k.section).toLower(), QString::fromLatin1(k.key).toUpper()),
                  &k);
    }
    // There are exactly these four sections. The ids below spot-check keys in each of them.
    EXPECT_EQ(sections, (QSet<QString>{"NASTAVENI", "SIFROVANI", "OBNOVA", "CHYBY"}));
    for (const char *id : {"NASTAVENI/soubor", "NASTAVENI/zprava19", "NASTAVENI/objektdlg", "NASTAVENI/ok",
                           "SIFROVANI/chybazavreni", "OBNOVA/zahoditotazka", "CHYBY/pocetsloupcu", "CHYBY/nelzecist"})
        EXPECT_TRUE(seen.contains(u8(id))) << id;
    EXPECT_FALSE(seen.contains(u8("NASTAVENI/zprava8"))) << "entry 8 is shown nowhere";
    // With no file, sectionText falls back to the built-in default.
    EXPECT_EQ(ru4::i18n::sectionText(nullptr, ru4::i18n::kRecoverySection, "cas"), u8("Čas"));
}

TEST(ErrorTexts, AreMadeInTheLanguageOfTheSourceWithTheArgumentsInTheirPlaces)
{
    // Every error text has its English text with the same places as the Czech one.
    for (const ru4::ErrorText &t : ru4::errorTexts()) {
        // Each error's Czech text must equal the default of its key in CHYBY, compared as C
        // strings.
        EXPECT_STREQ(ru4::i18n::findLanguageKey(QStringLiteral("chyby"), QString::fromLatin1(t.key))->defaultText, t.czech);
        QString czech = u8(t.czech), english = u8(t.english);
        // Counts each of %1 to %9 in both texts, so places may move but none may be added or lost.
        for (int n = 1; n <= 9; ++n) {
            const QString place = QStringLiteral("%%1").arg(n);
            EXPECT_EQ(czech.count(place), english.count(place)) << t.key;
        }
    }
    // A reason that is an error of its own is put into the same language; a file name holding
    // a place mark stays as it is.
    const ru4::Error error(ru4::ErrorKey::CannotCreateFile, QStringLiteral("/tmp/%2.rtf"),
                           ru4::Error(ru4::ErrorKey::ItIsAFolder));
    // The nested error is added as a second English sentence. The %2 inside the file name stays
    // literal instead of being filled with the reason.
    EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"/tmp/%2.rtf\". It is a folder."));
    EXPECT_EQ(ru4::i18n::errorMessage(nullptr, error), u8("Soubor „/tmp/%2.rtf“ nelze vytvořit. Je to složka."));
    ru4::test::TempFolder dir;
    const auto file = ru4::i18n::openLanguageFile(dir.write(
        QStringLiteral("x.ini"), "[CHYBY]\r\nnelzevytvorit=%2 -- %1\r\njeslozka=Folder!\r\n"));
    // The file's own pattern reorders the places: %1 gets the file name and %2 the reason, which
    // itself uses the file's jeslozka text.
    EXPECT_EQ(ru4::i18n::errorMessage(file.get(), error), QStringLiteral("Folder! -- /tmp/%2.rtf"));
    // A key the file lacks keeps the Czech text; an error made of a finished text keeps it.
    EXPECT_EQ(ru4::i18n::errorMessage(file.get(), ru4::Error(ru4::ErrorKey::ColumnCount, 64)),
              u8("Počet sloupců musí být mezi 1 a 64."));
    // An error built from plain text has no key to translate, so the text is returned unchanged.
    EXPECT_EQ(ru4::i18n::errorMessage(file.get(), ru4::Error(QStringLiteral("as it is"))), QStringLiteral("as it is"));
}

TEST(LanguageKeys, ReadsOfUnlistedKeysAreRecorded)
{
    ru4::test::TempFolder dir;
    const auto file = ru4::i18n::openLanguageFile(dir.write(QStringLiteral("x.ini"), "[NASTAVENI]\r\nsoubor=File\r\n"));
    // Recording is a global switch, so it is turned off again before the test ends.
    ru4::i18n::recordUnlistedKeys(true);
    ru4::i18n::languageText(file.get(), "soubor", "soubor");
    // This key differs from a listed key only in case, so it is not recorded.
    ru4::i18n::languageText(file.get(), "Soubor", "soubor");
    ru4::i18n::languageText(file.get(), "nicneni", "x");
    // A listed key of another section is not recorded either.
    ru4::i18n::sectionText(file.get(), ru4::i18n::kEncryptionSection, "spatneheslo");
    file->readString(QStringLiteral("OBNOVA"), QStringLiteral("neznamy"));
    // Reads made straight through the IniFile are recorded too, each key once however often it is
    // read.
    file->readString(QStringLiteral("OBNOVA"), QStringLiteral("neznamy"));
    EXPECT_EQ(ru4::i18n::unlistedKeysRead(), (QStringList{"NASTAVENI/nicneni", "OBNOVA/neznamy"}));
    ru4::i18n::recordUnlistedKeys(false);
    ru4::i18n::languageText(file.get(), "jinynicneni", "x");
    // Once recording is off, new reads are not added and the two already recorded stay.
    EXPECT_EQ(ru4::i18n::unlistedKeysRead().size(), 2);
}

TEST(LanguageCheck, ListsMissingAndUnusedKeysAndWrongPlaceholders)
{
    // Only a percent sign followed by a digit, s or d counts, and results come sorted, each once.
    // A lone % and %x are skipped.
    EXPECT_EQ(ru4::i18n::placeholdersOf(u8("%2 z %1, %s a %d; 50 % a %x")),
              (QStringList{"%1", "%2", "%d", "%s"}));

    ru4::test::TempFolder dir;
    // Start from the built-in texts: complete and clean.
    QByteArray all;
    QString section;
    // Writes a section header whenever the key's section differs from the one before, and each key
    // with its default after it.
    for (const ru4::i18n::LanguageKey &k : ru4::i18n::languageKeys()) {
        if (section != QLatin1String(k.section)) {
            section = QString::fromLatin1(k.section);
            all += "[" + section.toLatin1() + "]\r\n";
        }
        all += QByteArray(k.key) + "=" + QByteArray(k.defaultText) + "\r\n";
    }
    const auto complete = ru4::i18n::openLanguageFile(dir.write(QStringLiteral("complete.ini"), all));
    // With no reference, the check compares placeholders against the built-in texts.
    EXPECT_TRUE(ru4::i18n::checkLanguage(*complete, nullptr).clean());

    QByteArray broken = all;
    broken.replace("\r\nsoubor=soubor\r\n", "\r\n");                       // missing
    broken.replace("[OBNOVA]\r\n", "[OBNOVA]\r\nzbytek=nic\r\n");          // unused
    broken.replace("objektbajtu=%1 bajtů", "objektbajtu=%2 bytes");         // wrong placeholder
    broken.replace("objektvlastnosti=Vlastnosti objektu %1", "objektvlastnosti=Properties");  // dropped one
    broken += "[JINY]\r\nklic=x\r\n";                                       // a section nobody reads
    const auto file = ru4::i18n::openLanguageFile(dir.write(QStringLiteral("broken.ini"), broken));
    const LanguageCheck check = ru4::i18n::checkLanguage(*file, nullptr);
    EXPECT_EQ(check.missing, QStringList{"NASTAVENI/soubor"});
    // Unused keys are listed in file order, including those of a section the program never reads.
    EXPECT_EQ(check.unused, (QStringList{"OBNOVA/zbytek", "JINY/klic"}));
    ASSERT_EQ(check.placeholders.size(), 2);
    EXPECT_EQ(check.placeholders[0].key, "NASTAVENI/objektvlastnosti");
    // A dropped place is reported with nothing found and %1 expected.
    EXPECT_EQ(check.placeholders[0].found, QStringList{});
    EXPECT_EQ(check.placeholders[0].expected, QStringList{"%1"});
    EXPECT_EQ(check.placeholders[1].key, "NASTAVENI/objektbajtu");
    EXPECT_EQ(check.placeholders[1].found, QStringList{"%2"});

    // Against a reference file, its text decides the placeholders.
    const auto reference =
        ru4::i18n::openLanguageFile(dir.write(QStringLiteral("ref.ini"), "[NASTAVENI]\r\nobjektbajtu=%2 bytes\r\n"));
    // With the reference, the %2 of objektbajtu now matches. The key that the reference lacks is
    // still reported.
    const LanguageCheck against = ru4::i18n::checkLanguage(*file, reference.get());
    ASSERT_EQ(against.placeholders.size(), 1);
    EXPECT_EQ(against.placeholders[0].key, "NASTAVENI/objektvlastnosti");
}

// ---------------------------------------------------------------------------------------------
// The shipped files: each holds every key the program reads, and no other, with the Czech
// file's placeholders
// ---------------------------------------------------------------------------------------------

class ShippedFile : public ::testing::TestWithParam<const char *> {};

TEST_P(ShippedFile, IsCompleteWithTheCzechPlaceholders)
{
    // cz.ini is the reference for every shipped file, including itself.
    const auto reference = ru4::i18n::openLanguageFile(shipped("cz.ini"));
    const auto file = ru4::i18n::openLanguageFile(shipped(GetParam()));
    const LanguageCheck check = ru4::i18n::checkLanguage(*file, reference.get());
    EXPECT_TRUE(check.missing.isEmpty()) << check.missing.join(u' ').toStdString();
    EXPECT_TRUE(check.unused.isEmpty()) << check.unused.join(u' ').toStdString();
    for (const auto &m : check.placeholders)
        ADD_FAILURE() << m.key.toStdString() << ": " << m.found.join(' ').toStdString() << " instead of "
                      << m.expected.join(' ').toStdString();
    // Against the built-in texts too, so that the Czech file cannot drift from them.
    EXPECT_TRUE(ru4::i18n::checkLanguage(*file, nullptr).placeholders.isEmpty());
}

// Each case is named by the first two letters of its file name: cz, sk and gb.
INSTANTIATE_TEST_SUITE_P(All, ShippedFile, ::testing::Values("cz.ini", "sk.ini", "gb.ini"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param, 2); });

}  // namespace
