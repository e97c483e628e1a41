#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "proofing/collation.h"
#include "proofing/word_list.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ru4::proofing;
using ru4::test::TempFolder;

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
QByteArray ansi(const char *utf8) { return ru4::codepage::toAnsi(QString::fromUtf8(utf8)); }
}  // namespace

TEST(Collation, KeysAreEqualExactlyWhenTheComparisonIgnoringCaseIs) {
    for (const char *locale : {"", "cs_CZ", "en_US"}) {
        const Collation c{QString::fromLatin1(locale)};
        const std::pair<const char *, const char *> pairs[] = {
            {"Praha", "praha"}, {"PRAHA", "praha"}, {"česky", "cesky"}, {"ČESKY", "česky"},
            {"chata", "hata"},  {"", ""},           {"a", ""},          {"Straße", "STRASSE"},
        };
        for (const auto &[a, b] : pairs) {
            const bool equal = c.compare(u8(a), u8(b)) == 0;
            EXPECT_EQ(c.key(u8(a)) == c.key(u8(b)), equal) << locale << ": " << a << " / " << b;
        }
        EXPECT_EQ(c.compare(u8("Praha"), u8("praha")), 0) << locale;
        EXPECT_NE(c.compare(u8("česky"), u8("cesky")), 0) << locale;
    }
    // Czech sorts "ch" after "h".
    const Collation cs(QStringLiteral("cs_CZ"));
    EXPECT_GT(cs.compare(u8("chata"), u8("hrad")), 0);
}

TEST(WordList, ANewListHoldsTheEmptyWordAndQV) {
    WordList list(std::make_shared<Collation>(QString()));
    list.setFileBytes(WordList::initialFileBytes());
    EXPECT_EQ(list.words(), QStringList({"", "QV"}));
    EXPECT_TRUE(list.contains(u""));
    EXPECT_TRUE(list.contains(u"qv"));
    EXPECT_FALSE(list.contains(u"Praha"));
}

TEST(WordList, ReadsEveryKindOfLineEndAndLooksUpIgnoringCaseButNotAccents) {
    WordList list(std::make_shared<Collation>(QStringLiteral("cs_CZ")));
    list.setFileBytes(ansi("praha\rčesky\nzebra\r\n\r\nauto"));
    EXPECT_EQ(list.size(), 5);
    EXPECT_TRUE(list.contains(u"Praha"));
    EXPECT_TRUE(list.contains(u"PRAHA"));
    EXPECT_TRUE(list.contains(u8("ČESKY")));
    EXPECT_FALSE(list.contains(u"cesky"));
    EXPECT_TRUE(list.contains(u"AUTO"));
    EXPECT_TRUE(list.contains(u""));
    EXPECT_FALSE(list.contains(u"prah"));
}

TEST(WordList, AddedWordsGoInAtTheirPlaceAndTheFileIsWrittenInOrderWithCrLf) {
    TempFolder dir;
    const QString path = dir.write("cz.dic", WordList::initialFileBytes());
    WordList list(std::make_shared<Collation>(QStringLiteral("cs_CZ")));
    list.load(path);
    for (const char *w : {"zebra", "chata", "hrad", "čert", "auto", "cesta"})
        list.add(u8(w));
    list.save(path);
    EXPECT_EQ(dir.read("cz.dic"), ansi("\r\nauto\r\ncesta\r\nčert\r\nhrad\r\nchata\r\nQV\r\nzebra\r\n"));
    // Written and read again, the same list.
    WordList again(std::make_shared<Collation>(QStringLiteral("cs_CZ")));
    again.load(path);
    EXPECT_EQ(again.words(), list.words());
    // A character Windows-1250 lacks is stored as the file will hold it.
    list.add(u8("naïve"));
    list.add(u8("日本"));
    EXPECT_TRUE(list.contains(u"??"));
    EXPECT_FALSE(list.contains(u8("日本")));
}

TEST(WordList, AFileThatCannotBeReadOrWrittenIsAnErrorAndTheListOnDiskStaysWhole) {
    TempFolder dir;
    WordList list(std::make_shared<Collation>(QString()));
    list.setFileBytes("one\r\ntwo\r\n");
    EXPECT_THROW(list.load(dir.file("missing.dic")), ru4::Error);
    EXPECT_THROW(list.load("/dev/zero"), ru4::Error);  // a device is no list
    EXPECT_EQ(list.size(), 2);  // unchanged
    EXPECT_THROW(list.save(dir.file("no/such/folder/x.dic")), ru4::Error);
    EXPECT_THROW(list.loadOrCreate(dir.file("no/such/folder/x.dic")), ru4::Error);
    // The rename over a folder fails: the folder stays and no temporary file is left.
    QDir(dir.path()).mkpath("taken.dic");
    EXPECT_THROW(list.save(dir.file("taken.dic")), ru4::Error);
    EXPECT_TRUE(QFileInfo(dir.file("taken.dic")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // loadOrCreate makes a missing list with the two initial lines and keeps an existing one.
    list.loadOrCreate(dir.file("new.dic"));
    EXPECT_EQ(dir.read("new.dic"), WordList::initialFileBytes());
    dir.write("old.dic", "x\r\n");
    list.loadOrCreate(dir.file("old.dic"));
    EXPECT_EQ(list.words(), QStringList({"x"}));
}
