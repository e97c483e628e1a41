/*
 * Tests how the program's two-letter language codes map to installed spelling dictionaries, and
 * how an opened dictionary behaves. It accepts inflected forms, rejects misspellings and letters
 * its encoding lacks, and offers suggestions. A Speller built with a dictionary flags fewer words
 * than one built from the word list alone. A test that needs a dictionary the machine lacks is
 * skipped rather than failed.
 */
#include "proofing/document_check.h"
#include "proofing/system_dictionary.h"

#include <gtest/gtest.h>

using namespace ru4::proofing;

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
}  // namespace

TEST(SystemDictionary, CodesNameTheDistributionsDictionaries) {
    struct Case {
        const char *code, *name;
    };
    // An unknown code and a code carrying a path prefix both yield an empty name.
    const Case cases[] = {{"cz", "cs_CZ"}, {"sk", "sk_SK"}, {"en", "en_US"}, {"de", "de_DE"},
                          {"hu", "hu_HU"}, {"po", "pl_PL"}, {"xx", ""},      {"../cz", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(SystemDictionary::tableName(c.code), c.name) << c.code;
    // Only plain dictionary names are looked up, never paths.
    EXPECT_EQ(SystemDictionary::find("../hunspell/cs_CZ"), QString());
    EXPECT_EQ(SystemDictionary::open("xx"), nullptr);
}

TEST(SystemDictionary, CzechAcceptsAnInflectedFormTheListLacksAndSuggestsCorrections) {
    auto cz = SystemDictionary::open("cz");
    if (!cz)
        GTEST_SKIP() << "no cs_CZ dictionary installed";
    EXPECT_EQ(cz->name(), "cs_CZ");
    EXPECT_TRUE(cz->accepts(u"hradem"));
    EXPECT_TRUE(cz->accepts(u8("žluťoučký")));
    EXPECT_FALSE(cz->accepts(u"hradm"));
    EXPECT_FALSE(cz->accepts(u""));
    EXPECT_TRUE(cz->suggestions("hradm").contains("hradem"));

    WordList list(std::make_shared<Collation>(QString()));
    // One word line is added to the initial file bytes, so "Praha" is known through the list in
    // both checks below.
    list.setFileBytes(WordList::initialFileBytes() + "praha\r\n");
    const QString text = u8("Praha hradem hradm, xqzw");
    // With the dictionary, only the words that neither the list nor the dictionary knows remain.
    // Without it, "hradem" also comes back, so that difference is the dictionary's doing.
    EXPECT_EQ(unknownWords(text, text.size(), Speller(list, cz.get())), QStringList({"hradm", "xqzw"}));
    EXPECT_EQ(unknownWords(text, text.size(), Speller(list, nullptr)), QStringList({"hradem", "hradm", "xqzw"}));
}

TEST(SystemDictionary, AnEightBitDictionaryGetsItsWordsInItsOwnEncoding) {
    auto pl = SystemDictionary::open("po");
    if (!pl)
        GTEST_SKIP() << "no pl_PL dictionary installed";
    EXPECT_TRUE(pl->accepts(u8("źdźbło")));
    EXPECT_FALSE(pl->accepts(u8("źdźbłoqq")));
    // A letter the dictionary's encoding lacks makes the word unknown.
    EXPECT_FALSE(pl->accepts(u8("日本")));
    EXPECT_TRUE(pl->suggestions(u8("zdzblo")).contains(u8("źdźbło")));
}
