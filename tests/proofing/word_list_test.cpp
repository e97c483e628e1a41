/*
 * Tests the collation that turns words into comparison keys, and the word list built on it. The
 * list reads its file with any style of line end. Lookup ignores case but not accents. Added words
 * go in at their sorted place, and the file is written back in order with CRLF ends. The tests
 * also cover errors on files that cannot be read or written, a byte bound on size, memory use, and
 * a corpus of stored inputs. Helpers generate words deterministically and compute the expected
 * order with a plain stable sort, independently of the list, so the list's output is checked
 * against that.
 */
#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "proofing/collation.h"
#include "proofing/word_list.h"
#include "support/temp_folder.h"
#include "wordlist_entry.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace ru4::proofing;
using ru4::test::TempFolder;

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
// Converts to the single-byte code page the list files are stored in, so expected file bytes can
// be compared with what the list writes.
QByteArray ansi(const char *utf8) { return ru4::codepage::toAnsi(QString::fromUtf8(utf8)); }
}  // namespace

TEST(Collation, KeysAreEqualExactlyWhenTheComparisonIgnoringCaseIs) {
    for (const char *locale : {"", "cs_CZ", "en_US"}) {
        // An empty locale name runs alongside two named ones, so the agreement between keys and
        // compare has to hold for it as well.
        const Collation c{QString::fromLatin1(locale)};
        const std::pair<const char *, const char *> pairs[] = {
            {"Praha", "praha"}, {"PRAHA", "praha"}, {"česky", "cesky"}, {"ČESKY", "česky"},
            {"chata", "hata"},  {"", ""},           {"a", ""},          {"Straße", "STRASSE"},
        };
        for (const auto &[a, b] : pairs) {
            const bool equal = c.compare(u8(a), u8(b)) == 0;
            // Whatever compare decides for a pair, key equality must match it, because the list
            // looks words up by key. The pairs cover case, accents, Czech "ch", empty strings, and
            // "ß" against "SS".
            EXPECT_EQ(c.key(u8(a)) == c.key(u8(b)), equal) << locale << ": " << a << " / " << b;
        }
        EXPECT_EQ(c.compare(u8("Praha"), u8("praha")), 0) << locale;
        // No locale here ignores accents: a háček makes a different word.
        EXPECT_NE(c.compare(u8("česky"), u8("cesky")), 0) << locale;
    }
    // Czech sorts "ch" after "h".
    const Collation cs(QStringLiteral("cs_CZ"));
    // In plain letter order "chata" would come before "hrad".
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
    // The lines end in a lone CR, a lone LF and CRLF. The blank line after the second CRLF is kept
    // as the empty word, which makes five entries, and the last line needs no line end.
    list.setFileBytes(ansi("praha\rčesky\nzebra\r\n\r\nauto"));
    EXPECT_EQ(list.size(), 5);
    EXPECT_TRUE(list.contains(u"Praha"));
    EXPECT_TRUE(list.contains(u"PRAHA"));
    EXPECT_TRUE(list.contains(u8("ČESKY")));
    // "ČESKY" matches "česky" by case alone. "cesky" lacks the háček, so it is a different word.
    EXPECT_FALSE(list.contains(u"cesky"));
    EXPECT_TRUE(list.contains(u"AUTO"));
    EXPECT_TRUE(list.contains(u""));
    // A prefix of a held word is not a hit.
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
    // The expected order follows Czech collation: "čert" comes after "cesta", and "chata" after
    // "hrad". The empty word comes first, as the leading blank line.
    EXPECT_EQ(dir.read("cz.dic"), ansi("\r\nauto\r\ncesta\r\nčert\r\nhrad\r\nchata\r\nQV\r\nzebra\r\n"));
    // Written and read again, the same list.
    WordList again(std::make_shared<Collation>(QStringLiteral("cs_CZ")));
    again.load(path);
    // Reading the saved file gives back exactly the same words in the same order.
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
    // The failed loads leave the list as it was, so it still holds the two words set above.
    EXPECT_THROW(list.load(dir.file("missing.dic")), ru4::Error);
    EXPECT_THROW(list.load("/dev/zero"), ru4::Error);  // a device is no list
    EXPECT_EQ(list.size(), 2);  // unchanged
    EXPECT_THROW(list.save(dir.file("no/such/folder/x.dic")), ru4::Error);
    // loadOrCreate also throws when the file can be neither read nor created in the missing
    // folder.
    EXPECT_THROW(list.loadOrCreate(dir.file("no/such/folder/x.dic")), ru4::Error);
    // The rename over a folder fails: the folder stays and no temporary file is left.
    QDir(dir.path()).mkpath("taken.dic");
    EXPECT_THROW(list.save(dir.file("taken.dic")), ru4::Error);
    EXPECT_TRUE(QFileInfo(dir.file("taken.dic")).isDir());
    // Hidden entries are listed too, so a leftover temporary file would be counted whatever its
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // loadOrCreate makes a missing list with the two initial lines and keeps an existing one.
    list.loadOrCreate(dir.file("new.dic"));
    EXPECT_EQ(dir.read("new.dic"), WordList::initialFileBytes());
    dir.write("old.dic", "x\r\n");
    list.loadOrCreate(dir.file("old.dic"));
    // The existing file's single word replaces everything the list held before.
    EXPECT_EQ(list.words(), QStringList({"x"}));
}

namespace {
// Words of 3 to 12 letters, Czech letters among them, in a fixed pseudo-random sequence.
QStringList madeUpWords(int count, unsigned seed) {
    // ASCII letters mixed with accented and háček letters, 38 characters in all.
    const QString letters = QString::fromUtf8("abcdeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž");
    QStringList out;
    unsigned x = seed;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step on unsigned arithmetic, which wraps, so the same seed always
        // gives the same words. The upper bits (x >> 16) pick each value.
        x = x * 1103515245u + 12345u;
        QString w;
        // 3 plus a value from 0 to 9 gives a length of 3 to 12 letters.
        const int length = 3 + static_cast<int>((x >> 16) % 10);
        for (int j = 0; j < length; ++j) {
            x = x * 1103515245u + 12345u;
            w += letters.at(static_cast<int>((x >> 16) % letters.size()));
        }
        out << w;
    }
    return out;
}

QByteArray fileOf(const QStringList &words) {
    QByteArray bytes;
    for (const QString &w : words)
        bytes += ru4::codepage::toAnsi(w) + "\r\n";
    return bytes;
}

// What the list must hold: the words sorted by key, equal keys in the order they came.
QStringList inKeyOrder(const Collation &c, const QStringList &words) {
    std::vector<std::pair<std::string, QString>> keyed;
    for (const QString &w : words)
        keyed.emplace_back(c.key(w), w);
    // stable_sort keeps words with equal keys in their input order, which is what the list must do
    // with the lines it reads.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &[key, w] : keyed)
        out << w;
    return out;
}
}  // namespace

TEST(WordList, ReadListsAndAddedWordsComeOutInKeyOrderAsBefore) {
    auto cs = std::make_shared<Collation>(QStringLiteral("cs_CZ"));
    const struct {
        const char *name;
        QStringList file;
        QStringList added;
    } cases[] = {
        {"sorted file, words added everywhere", inKeyOrder(*cs, madeUpWords(3000, 1)), madeUpWords(300, 2)},
        {"file out of order", madeUpWords(3000, 3), madeUpWords(50, 4)},
        {"equal keys in file and added", {"Praha", "praha", "PRAHA", "auto"}, {"praha", "Auto", "zebra", "PRaha"}},
        {"empty file", {}, {"b", "a", "", "a"}},
        {"only the empty word", {""}, {""}},
    };
    for (const auto &c : cases) {
        WordList list(cs);
        list.setFileBytes(fileOf(c.file));
        QStringList expected = inKeyOrder(*cs, c.file);
        for (const QString &w : c.added) {
            list.add(w);
            // After the words equal to it.
            const auto at = std::upper_bound(expected.begin(), expected.end(), w,
                                             [&](const QString &a, const QString &b) { return cs->key(a) < cs->key(b); });
            expected.insert(at, w);
        }
        EXPECT_EQ(list.size(), expected.size()) << c.name;
        EXPECT_EQ(list.words(), expected) << c.name;
        EXPECT_EQ(list.fileBytes(), fileOf(expected)) << c.name;
        for (const QString &w : c.file + c.added)
            EXPECT_TRUE(list.contains(w.toUpper())) << c.name << ": " << w.toStdString();
    }
    // Words that are not there are not found, however many words the list holds.
    WordList list(cs);
    // 20000 words come from seed 5, and 2000 words from seed 6 are looked up in them. The
    // reference answer is a case-insensitive search of the same 20000 words.
    list.setFileBytes(fileOf(madeUpWords(20000, 5)));
    int falseHits = 0;
    const QStringList others = madeUpWords(2000, 6);
    const QStringList held = madeUpWords(20000, 5);
    for (const QString &w : others)
        if (list.contains(w) != held.contains(w, Qt::CaseInsensitive))
            ++falseHits;
    EXPECT_EQ(falseHits, 0);
}

TEST(WordList, AListHoldsNoMoreThanItsBoundAndIsUnchangedByAListBeyondIt) {
    TempFolder dir;
    auto root = std::make_shared<Collation>(QString());
    WordList list(root);
    // The bound is set before the file is read, so the two-word file below is read under it.
    list.setMaxBytes(1000);
    list.setFileBytes("alpha\r\nbeta\r\n");
    const QByteArray big = fileOf(madeUpWords(400, 7));  // well over 1000 bytes of words
    const struct {
        const char *name;
        std::function<void()> step;
    } cases[] = {
        {"bytes", [&] { list.setFileBytes(big); }},
        {"file", [&] { list.load(dir.write("big.dic", big)); }},
        {"file without line ends",
         [&] { list.load(dir.write("one.dic", QByteArray(5000, 'a'))); }},
    };
    for (const auto &c : cases) {
        QString message;
        try {
            // Each step must throw with "pravopismax" in its message and leave "alpha" and "beta"
            // in place, so a refused list is never half-read.
            c.step();
        } catch (const ru4::Error &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains("pravopismax")) << c.name << ": " << message.toStdString();
        EXPECT_EQ(list.words(), QStringList({"alpha", "beta"})) << c.name;
    }
    // Adding stops at the bound with an error; the list keeps what it had.
    int added = 0;
    QString message;
    try {
        for (const QString &w : madeUpWords(400, 8)) {
            list.add(w);
            ++added;
        }
    } catch (const ru4::Error &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains("pravopismax")) << message.toStdString();
    // More than 50 words fit before the bound stops adding, and every word added before the error
    // stays in the list.
    EXPECT_GT(added, 50);
    EXPECT_EQ(list.size(), added + 2);
    // Subtracting 2 per word removes each CRLF, so the words' own bytes must stay at or under the
    // bound of 1000.
    EXPECT_LE(list.fileBytes().size() - 2 * list.size(), 1000);
    // The bound of new lists is a setting of the program.
    const qint64 before = WordList::defaultMaxBytes();
    WordList::setDefaultMaxBytes(12345);
    EXPECT_EQ(WordList(root).maxBytes(), 12345);
    // The default is restored so that later tests start from the bound they expect.
    WordList::setDefaultMaxBytes(before);
}

TEST(WordList, KeepsItsWordsInAboutTwiceTheBytesOfItsFile) {
    auto cs = std::make_shared<Collation>(QStringLiteral("cs_CZ"));
    const QByteArray file = fileOf(inKeyOrder(*cs, madeUpWords(200000, 9)));  // about 1.7 MB
    WordList list(cs);
    list.setFileBytes(file);
    EXPECT_EQ(list.size(), 200000);
    // Memory held must be more than the file's size but under 2.5 times it.
    const double ratio = static_cast<double>(list.memoryBytes()) / static_cast<double>(file.size());
    EXPECT_LT(ratio, 2.5) << ratio;
    EXPECT_GT(ratio, 1.0) << ratio;
}

// The word list fuzz corpus: every file reads without a broken promise; "bomb_" files are
// beyond the bound and refused.
TEST(WordListCorpus, EveryFileReadsWithoutBrokenPromise) {
    const QDir corpus(QStringLiteral(RU4_SOURCE_DIR "/fuzz/corpus/wordlist"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 5);
    for (const QString &name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        // runWordList must report nothing for any file in the corpus.
        EXPECT_EQ(ru4::fuzz::runWordList(input), QString()) << name.toStdString();
        if (name.startsWith(QLatin1String("bomb_"))) {
            WordList list(std::make_shared<Collation>(QString()));
            // Under the same bound the runner uses, reading these files must throw rather than
            // fill the list.
            list.setMaxBytes(ru4::fuzz::kWordListBound);
            EXPECT_THROW(list.setFileBytes(input), ru4::Error) << name.toStdString();
        }
    }
}
