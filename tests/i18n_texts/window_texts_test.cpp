/*
 * Checks the per-window text tables, which map language-file keys to widget targets and default
 * texts, and checks the language files shipped with the program. The kWindows table drives
 * parameterized tests over the windows it lists: each table's length and end keys, keys unique
 * without regard to case, targets unique, and defaults that fit Windows-1250. Spot checks compare
 * chosen keys with exact defaults and target lists. allLanguageKeys gathers every window key,
 * numbered message key and message-catalogue key, so each shipped file can be checked to hold
 * exactly that set, in Windows-1250 with CRLF line ends.
 */
#include "i18n/window_texts.h"
#include "platform/codepage/codepage.h"
#include "platform/inifile/inifile.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using ru4::i18n::TextKey;
using ru4::i18n::TextTarget;
using ru4::i18n::TextWindow;
using ru4::i18n::windowMessages;
using ru4::i18n::windowTexts;

namespace {

// One row per window: label names the test instance, and keyCount with the first and last key pin
// the table's length and both ends.
struct WindowInfo {
    TextWindow window;
    const char *label;
    std::size_t keyCount;
    const char *firstKey;
    const char *lastKey;
};

// Key counts and the first and last key of each window, in application order.
const WindowInfo kWindows[] = {
    {TextWindow::Main, "Main", 87, "soubor", "nasprog"},
    {TextWindow::Encryption, "Encryption", 11, "otevrit", "titulsifrovani"},
    {TextWindow::SystemUtilities, "SystemUtilities", 22, "win", "titulsystem"},
    {TextWindow::WordCheck, "WordCheck", 5, "add", "titulkontrolaslov"},
    {TextWindow::OnlineLibrary, "OnlineLibrary", 10, "login", "storno"},
    {TextWindow::PrintPreview, "PrintPreview", 15, "vrade", "titulnahled"},
    {TextWindow::FileFinder, "FileFinder", 28, "koncovky", "titulhledani"},
    {TextWindow::Spelling, "Spelling", 8, "zacitznova", "slovnikysystemu"},
    {TextWindow::InsertTable, "InsertTable", 5, "vlozit", "titultabulka"},
    {TextWindow::ParagraphDialog, "ParagraphDialog", 10, "IndentBox", "radkoverozmisteni"},
    {TextWindow::TabStopsDialog, "TabStopsDialog", 9, "poztab", "vymazatvse"},
    {TextWindow::FontDialog, "FontDialog", 15, "pismodlg", "storno"},
    {TextWindow::SearchDialogs, "SearchDialogs", 13, "hledatdlg", "storno"},
    {TextWindow::CloseQuestion, "CloseQuestion", 4, "ulozitzmeny", "storno"},
    {TextWindow::EncodingQuestion, "EncodingQuestion", 3, "zapsatutf8", "storno"},
    {TextWindow::CharacterMap, "CharacterMap", 1, "titulznaky", "titulznaky"},
    {TextWindow::Calculator, "Calculator", 2, "titulkalkulacka", "ok"},
    {TextWindow::InsertObject, "InsertObject", 9, "objektdlg", "objektikona"},
    {TextWindow::ObjectProperties, "ObjectProperties", 7, "objektjmeno", "zavritdlg"},
};

// gtest calls this overload to print a parameter in failure messages. Printing only the label
// keeps those messages readable.
void PrintTo(const WindowInfo &w, std::ostream *os) { *os << w.label; }

// Defaults and expected texts are UTF-8 literals in this file, so they are decoded as UTF-8 before
// comparing or testing for Windows-1250.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Matches case-insensitively, as the language file does. Returns the first matching entry, or
// nullptr when the window has none, which the message-key test relies on.
const TextKey *findKey(TextWindow window, const char *key)
{
    for (const TextKey &k : windowTexts(window))
        if (QString::fromLatin1(k.key).compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

std::string targetText(const TextTarget &t)
{
    // Flattens a target into one string, name[index]suffix; for example {"nahled501", -1, " 50%"}
    // gives "nahled501[-1] 50%". The result serves both as a set key and for comparing ordered
    // target lists.
    return std::string(t.name) + "[" + std::to_string(t.index) + "]" + t.suffix;
}

// Every key any window asks for, and every message key the windows fill.
QStringList allLanguageKeys()
{
    QStringList keys;
    for (const WindowInfo &w : kWindows) {
        for (const TextKey &k : windowTexts(w.window))
            keys << QString::fromLatin1(k.key);
        // Each number n in a window's message list stands for the key "zprava" followed by n, so 3
        // becomes "zprava3".
        for (int n : windowMessages(w.window))
            keys << QStringLiteral("zprava%1").arg(n);
    }
    for (const TextKey &k : ru4::i18n::messageKeys())
        keys << QString::fromLatin1(k.key);
    // Several windows share keys, such as "storno", so duplicates are dropped. The shipped-file
    // test compares the size of this list with the number of keys in the file.
    keys.removeDuplicates();
    return keys;
}

// An empty fixture is enough, because the tests need only GetParam.
class WindowTable : public ::testing::TestWithParam<WindowInfo> {};

TEST_P(WindowTable, HasItsKeysInOrder)
{
    const WindowInfo &w = GetParam();
    const auto keys = windowTexts(w.window);
    // ASSERT stops the test before front() and back(), which would be invalid on an empty table.
    ASSERT_EQ(keys.size(), w.keyCount);
    EXPECT_STREQ(keys.front().key, w.firstKey);
    EXPECT_STREQ(keys.back().key, w.lastKey);
}

TEST_P(WindowTable, KeysAndTargetsAreUniqueAndComplete)
{
    QSet<QString> keys;
    QSet<QString> targets;
    for (const TextKey &k : windowTexts(GetParam().window)) {
        const QString key = QString::fromLatin1(k.key).toLower();  // the file ignores case
        EXPECT_FALSE(keys.contains(key)) << "key twice: " << k.key;
        keys.insert(key);

        // ASSERT, because the string checks and UTF-8 decoding below would read through this
        // pointer.
        ASSERT_NE(k.defaultText, nullptr) << k.key;
        EXPECT_STRNE(k.defaultText, "") << k.key;
        EXPECT_TRUE(ru4::codepage::representable(u8(k.defaultText)))
            << k.key << " has a default outside Windows-1250";

        EXPECT_FALSE(k.targets.empty()) << k.key << " sets nothing";
        for (const TextTarget &t : k.targets) {
            ASSERT_NE(t.name, nullptr);
            EXPECT_STRNE(t.name, "") << k.key;
            // Indexes below -1 fail; the spot checks use -1 as well as 0 and up.
            EXPECT_GE(t.index, -1) << k.key;
            // No element may be set by two keys: the second would silently win.
            const QString id = QString::fromStdString(targetText(t));
            EXPECT_FALSE(targets.contains(id)) << "element set twice: " << targetText(t);
            targets.insert(id);
        }
    }
}

// The name generator turns each label into the instance name, such as
// AllWindows/WindowTable.HasItsKeysInOrder/Main. Each label must therefore be a valid, unique
// identifier.
INSTANTIATE_TEST_SUITE_P(AllWindows, WindowTable, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowInfo> &info) { return std::string(info.param.label); });

struct Spot {
    TextWindow window;
    const char *key;
    const char *defaultText;
    std::vector<TextTarget> targets;
};

TEST(WindowTexts, SpotChecksMatchTheDocumentedDefaults)
{
    // Targets compare as whole ordered lists, so an extra, missing or reordered target fails. The
    // lookup ignores case, so a key written as "Ulozitoznacenejakopdf" is found whatever its case
    // in the table.
    const Spot spots[] = {
        {TextWindow::Main, "soubor", "soubor", {{"Soubor1"}}},
        {TextWindow::Main, "nahled", "náhled", {{"Nahled1"}, {"nahled501", -1, " 50%"}}},
        {TextWindow::Main, "noveokno", "nové okno", {{"Noveokno1"}, {"NoveOkno2"}, {"NewBtn"}}},
        {TextWindow::Main, "otevrit", "otevřít", {{"Otevrit1"}, {"Otevrit2"}, {"Otevrit3"}, {"OpenBtn"}}},
        {TextWindow::Main, "kopirovat", "Kopírovat", {{"Kopirovat1"}, {"CopyBtn"}}},
        {TextWindow::Main, "anglicky", "english", {{"Anglicky1"}}},
        {TextWindow::Main, "panel2", "nastavení", {{"Panel21"}}},
        {TextWindow::Encryption, "otevrit", "otevřít", {{"Prochazet1"}}},
        {TextWindow::SystemUtilities, "spo2", "vypnout", {{"Vypnout2"}}},
        {TextWindow::SystemUtilities, "poc1", "vypnout", {{"Vypnout1"}}},
        // The panel speaks of the computer and the session.
        {TextWindow::SystemUtilities, "win1", "vypnout počítač", {{"Vypnoutwin1"}}},
        {TextWindow::SystemUtilities, "win2", "odhlásit", {{"Odhlasit1"}}},
        {TextWindow::SystemUtilities, "win3", "čas od zapnutí", {{"Cas1"}}},
        {TextWindow::SystemUtilities, "pro1", "spouštět po přihlášení", {{"Zapnoutpristartu1"}}},
        // Tool windows carry their own name before the program's.
        {TextWindow::Spelling, "titulpravopis", "Pravopis", {{"Form9", -1, " — RU4 0.873"}}},
        {TextWindow::CharacterMap, "titulznaky", "Znaky", {{"Form8", -1, " — RU4 0.873"}}},
        {TextWindow::OnlineLibrary, "jmenodila", "jméno díla", {{"Edit4"}}},
        {TextWindow::PrintPreview, "Ulozitoznacenejakopdf", "uložit označené jako PDF", {{"UlozitoznacenyjakoPDF1"}}},
        {TextWindow::FileFinder, "soubor", "soubor", {{"FileList", 0}}},
        {TextWindow::FileFinder, "atributy", "atributy", {{"FileList", 3}}},
        {TextWindow::FileFinder, "vic", "víc >>", {{"DetailsBtn"}}},
        {TextWindow::FileFinder, "min", "míň <<", {{"DetailsBtnLess"}}},
        {TextWindow::Spelling, "pridat", "přidat", {{"Button4"}}},
        {TextWindow::Spelling, "slovnikysystemu", "slovníky systému", {{"CheckBox1"}}},
        {TextWindow::Main, "pridatjazyk", "přidat", {{"Pridat2"}}},
        {TextWindow::OnlineLibrary, "storno", "Storno", {{"Storno1"}}},
        {TextWindow::ParagraphDialog, "vlevo", "vlevo", {{"Label1"}, {"Alignment", 0}}},
        {TextWindow::ParagraphDialog, "zarovnat", "zarovnat", {{"Alignment"}}},
        {TextWindow::ParagraphDialog, "centralizovat", "centralizovat", {{"Alignment", 2}}},
        {TextWindow::TabStopsDialog, "vymazatvse", "vymazatvse", {{"Button3"}}},
    };
    for (const Spot &s : spots) {
        const TextKey *k = findKey(s.window, s.key);
        ASSERT_NE(k, nullptr) << s.key;
        EXPECT_STREQ(k->defaultText, s.defaultText) << s.key;
        std::vector<std::string> got, want;
        for (const TextTarget &t : k->targets)
            got.push_back(targetText(t));
        for (const TextTarget &t : s.targets)
            want.push_back(targetText(t));
        EXPECT_EQ(got, want) << s.key;
    }
}

// Message keys carry no targets and must appear in no window table, and messageDefault must return
// their catalogue text. An unknown key falls back to its own name.
TEST(WindowTexts, MessageKeysHaveDefaultsInWindows1250AndNoWindowUsesThem)
{
    ASSERT_FALSE(ru4::i18n::messageKeys().empty());
    for (const TextKey &k : ru4::i18n::messageKeys()) {
        EXPECT_STRNE(k.defaultText, "") << k.key;
        EXPECT_TRUE(ru4::codepage::representable(u8(k.defaultText))) << k.key;
        EXPECT_TRUE(k.targets.empty()) << k.key;
        EXPECT_STREQ(ru4::i18n::messageDefault(k.key), k.defaultText) << k.key;
        for (const WindowInfo &w : kWindows)
            EXPECT_EQ(findKey(w.window, k.key), nullptr) << k.key << " in " << w.label;
    }
    EXPECT_STREQ(ru4::i18n::messageDefault("nosuchkey"), "nosuchkey");
}

TEST(WindowTexts, SharedKeysHaveOneDefault)
{
    // A language file holds one text per key, so a key that several windows use must fall
    // back to the same text in all of them.
    for (const WindowInfo &a : kWindows)
        for (const TextKey &ka : windowTexts(a.window))
            for (const WindowInfo &b : kWindows) {
                // findKey ignores case, so a key spelled in different case in two windows must
                // still share one default.
                if (const TextKey *kb = findKey(b.window, ka.key)) {
                    EXPECT_STREQ(ka.defaultText, kb->defaultText) << ka.key << " in " << a.label << " and " << b.label;
                }
            }
}

TEST(WindowTexts, MessagesAreSplitBetweenMainEncryptionAndLibrary)
{
    // Copies the returned range into a vector so that EXPECT_EQ can compare it and print it on
    // failure. The expected lists also fix the order in which windowMessages yields the numbers.
    const auto asVector = [](TextWindow w) {
        const auto s = windowMessages(w);
        return std::vector<int>(s.begin(), s.end());
    };
    EXPECT_EQ(asVector(TextWindow::Main), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 15, 16}));
    EXPECT_EQ(asVector(TextWindow::Encryption), (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(asVector(TextWindow::OnlineLibrary), (std::vector<int>{17, 18, 19}));
    // Only these windows are required to fill no messages; windows not listed are left unchecked.
    for (TextWindow w : {TextWindow::SystemUtilities, TextWindow::WordCheck, TextWindow::PrintPreview,
                         TextWindow::FileFinder, TextWindow::Spelling, TextWindow::InsertTable,
                         TextWindow::ParagraphDialog, TextWindow::TabStopsDialog})
        EXPECT_TRUE(windowMessages(w).empty());
}

// ---------------------------------------------------------------------------------------------
// The shipped language files
// ---------------------------------------------------------------------------------------------

struct LanguageFile {
    // The name inside data/jazyky/; its first two letters also name the test instance.
    const char *file;
    const char *soubor;     // the File menu
    const char *zprava0;    // status bar prefix, ends in a blank
    const char *nahled;
};

void PrintTo(const LanguageFile &f, std::ostream *os) { *os << f.file; }

class ShippedLanguage : public ::testing::TestWithParam<LanguageFile> {
protected:
    // Same folder as the shipped files read by the lang-check test.
    QString path() const { return QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(GetParam().file); }
};

TEST_P(ShippedLanguage, HasANonEmptyLineForEveryKeyAndNoOthers)
{
    ASSERT_TRUE(QFile::exists(path())) << path().toStdString();
    const ru4::IniFile ini(path());
    const QStringList wanted = allLanguageKeys();
    for (const QString &key : wanted) {
        // valueExists tells an absent key from one that is present but empty, which readString
        // alone cannot do.
        EXPECT_TRUE(ini.valueExists(QStringLiteral("NASTAVENI"), key)) << key.toStdString();
        EXPECT_FALSE(ini.readString(QStringLiteral("NASTAVENI"), key).isEmpty()) << key.toStdString();
    }
    // A misspelt key in the file would be ignored by the program; catch it here.
    QSet<QString> known;
    for (const QString &k : wanted)
        known.insert(k.toLower());
    // With every wanted key present and every present key known, equal counts show the file holds
    // exactly the wanted set.
    const QStringList present = ini.readSection(QStringLiteral("NASTAVENI"));
    for (const QString &k : present)
        EXPECT_TRUE(known.contains(k.toLower())) << "unknown key " << k.toStdString();
    EXPECT_EQ(present.size(), wanted.size());
}

TEST_P(ShippedLanguage, IsWindows1250WithCrLfAndReadsBack)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The section header must be the very first bytes, so a byte-order mark or a leading blank
    // line fails.
    EXPECT_TRUE(bytes.startsWith("[NASTAVENI]\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Every LF must belong to a CRLF, so the counts match only when no bare LF is left; for
    // example "a\r\nb\n" has 2 LFs but 1 CRLF.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // Windows-1250 bytes: every file has accented letters, and in Windows-1250 they do not
    // form valid UTF-8.
    EXPECT_FALSE(bytes.isValidUtf8()) << "the file is UTF-8, not Windows-1250";

    const ru4::IniFile ini(path());
    const LanguageFile &lf = GetParam();
    EXPECT_EQ(ini.readString(QStringLiteral("NASTAVENI"), QStringLiteral("soubor")), u8(lf.soubor));
    // The expected zprava0 texts end in a blank, such as "line : ", so this exact comparison also
    // shows that blank survives.
    EXPECT_EQ(ini.readString(QStringLiteral("NASTAVENI"), QStringLiteral("zprava0")), u8(lf.zprava0));
    EXPECT_EQ(ini.readString(QStringLiteral("NASTAVENI"), QStringLiteral("nahled")), u8(lf.nahled));
    // The status bar puts the numbers right after these two texts; their trailing blank must
    // survive the profile reader.
    EXPECT_TRUE(ini.readString(QStringLiteral("NASTAVENI"), QStringLiteral("zprava1")).endsWith(QLatin1Char(' ')));
}

INSTANTIATE_TEST_SUITE_P(All, ShippedLanguage,
                         ::testing::Values(LanguageFile{"cz.ini", "Soubor", "řádek : ", "Náhled"},
                                           LanguageFile{"sk.ini", "Súbor", "riadok : ", "Náhľad"},
                                           LanguageFile{"gb.ini", "File", "line : ", "Print preview"}),
                         [](const ::testing::TestParamInfo<LanguageFile> &info) {
                             // The first two characters of the file name, "cz", "sk" or "gb", name
                             // each instance.
                             return std::string(info.param.file, 2);
                         });

}  // namespace
