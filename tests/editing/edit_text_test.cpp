// The text algorithms behind the edit menu: case changes, UTF-8 lines, the date stamp and the
// search in a document's text.
#include "editing/edit_transforms.h"
#include "editing/find_replace.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ru4;

namespace {

QString chars(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

}  // namespace

TEST(CaseChange, LettersOfTheCodePageChangeAndStayInIt) {
    EXPECT_EQ(edit::upperText(QStringLiteral("příliš žluťoučký kůň, ďábelské ódy 1x")),
              QStringLiteral("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ, ĎÁBELSKÉ ÓDY 1X"));
    EXPECT_EQ(edit::lowerText(QStringLiteral("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ")), QStringLiteral("příliš žluťoučký kůň"));
    // µ has an upper case only outside the code page; ß has none of one character.
    EXPECT_EQ(edit::upperText(QStringLiteral("µß")), QStringLiteral("µß"));
    // Outside the code page Unicode's own mapping applies, one unit for one.
    EXPECT_EQ(edit::upperText(QStringLiteral("αβ")), QStringLiteral("ΑΒ"));
}

TEST(Utf8Lines, LetterBecomesItsBytesAndComesBack) {
    const QString encoded = edit::toUtf8Line(QStringLiteral("č"));
    EXPECT_EQ(encoded, chars({0x00C4, 0x0164}));  // the ANSI characters 0xC4 and 0x8D
    EXPECT_EQ(edit::fromUtf8Line(encoded), QStringLiteral("č"));
}

TEST(Utf8Lines, AsciiStaysAsItIs) {
    const QString ascii = QStringLiteral("Plain ASCII text, 1234 {}[]~\t!");
    EXPECT_EQ(edit::toUtf8Line(ascii), ascii);
    EXPECT_EQ(edit::fromUtf8Line(ascii), ascii);
}

TEST(Utf8Lines, RoundTripsTextWithEveryByteLength) {
    // ň gives 0xC5 0x88, a byte the code page leaves undefined; € takes three bytes.
    for (const QString &text : {QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"), QStringLiteral("ňŇ €100"),
                                QStringLiteral("αβγ ✓"), QStringLiteral("x😀y")}) {
        const QString encoded = edit::toUtf8Line(text);
        EXPECT_NE(encoded, text);
        EXPECT_EQ(edit::fromUtf8Line(encoded), text) << text.toStdString();
    }
    // Surrogates are written as three bytes each.
    EXPECT_EQ(edit::toUtf8Line(QStringLiteral("😀")).size(), 6);
}

TEST(Utf8Lines, ThreeByteLeadDecidedByBit0x20) {
    // 0xE2 0x82 0xAC is the euro sign; 0xC3 0xA1 is á.
    EXPECT_EQ(edit::fromUtf8Line(chars({0x00E2, 0x201A, 0x00AC})), QStringLiteral("€"));
    EXPECT_EQ(edit::fromUtf8Line(chars({0x0102, 0x02C7})), QStringLiteral("á"));
}

TEST(Utf8Lines, IllFormedLinesGiveNoResult) {
    struct Case {
        const char *what;
        QString line;
    } cases[] = {
        {"two-byte sequence cut short", QStringLiteral("ab") + QChar(0x00C4)},
        {"three-byte sequence cut short", QStringLiteral("x") + QChar(0x00E2) + QChar(0x201A)},
        {"following byte below 0x80", QChar(0x00C4) + QStringLiteral("a")},
        {"following byte above 0xBF", chars({0x00C4, 0x00C4})},
        {"following character outside the code page", QChar(0x00C4) + QStringLiteral("α")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(edit::fromUtf8Line(c.line).has_value()) << c.what;
}

TEST(DateStamp, LongTimeWithoutZoneThenShortDate) {
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 7));
    EXPECT_EQ(edit::dateStamp(when, QLocale(QLocale::Czech, QLocale::Czechia)), QStringLiteral("9:05:07 07.03.24"));
    EXPECT_EQ(edit::dateStamp(when, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("9:05:07 AM 3/7/24"));
}

// --- search --------------------------------------------------------------------------------

TEST(SearchText, CasesOfOneSearch) {
    const QString text = QStringLiteral("abc xabc ABC abc_ abc");
    struct Case {
        const char *what;
        qsizetype from;
        FindOptions options;
        qsizetype expected;
    } cases[] = {
        {"down from the start", 0, {true, false, false}, 0},
        {"down from inside the first", 1, {true, false, false}, 5},
        {"down whole word skips xabc", 1, {true, false, true}, 9},
        {"down whole word, match case skips ABC and abc_", 1, {true, true, true}, 18},
        {"down from the last one: no wrap-around", 19, {true, false, false}, -1},
        {"up from the end", 21, {false, false, false}, 18},
        {"up: the match must end before from", 20, {false, false, false}, 13},
        {"up whole word, match case", 18, {false, true, true}, 0},
        {"up from the first one: no wrap-around", 2, {false, false, false}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findInText(text, u"abc", c.from, c.options).start, c.expected) << c.what;
}

TEST(SearchText, BreaksInTheSearchTextMatchParagraphBreaks) {
    const QString raw = QStringLiteral("end") + QChar::ParagraphSeparator + QStringLiteral("start");
    const TextMatch m = findInText(raw, searchPattern(QStringLiteral("end\r\nst")), 0, {});
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.length, 6);
}

// The search that reads the document a window at a time finds exactly what the search over the
// whole raw text finds, from every position, both ways, with every option, also where a match
// or the characters beside it cross the edge of a window; tables included.
TEST(SearchText, WindowedDocumentSearchEqualsTheWholeTextSearch) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("abc xabc ABC\nabc_ abc"));
    c.insertTable(1, 2);
    c.insertText(QStringLiteral("abc"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("ab\nc abcabc abc"));
    const QString raw = doc.toRawText();
    ASSERT_EQ(rawTextOf(doc, 0, raw.size()), raw);
    const QStringList patterns = {QStringLiteral("abc"), QStringLiteral("c ab"), searchPattern(QStringLiteral("ab\r\nc"))};
    for (const QString &pattern : patterns)
        for (const bool down : {true, false})
            for (const bool matchCase : {false, true})
                for (const bool wholeWord : {false, true})
                    for (const qsizetype window : {1, 5, 7, 1 << 20})
                        for (qsizetype from = 0; from <= raw.size(); ++from) {
                            const FindOptions o{down, matchCase, wholeWord};
                            ASSERT_EQ(findInDocument(doc, pattern, from, o, window).start,
                                      findInText(raw, pattern, from, o).start)
                                << pattern.toStdString() << " from " << from << " window " << window << " down "
                                << down << " case " << matchCase << " word " << wholeWord;
                        }
}

TEST(SearchText, ReplaceAllMeetsEveryMatchOnce) {
    // A replacement that holds the search text is not searched again.
    const auto down = replaceAllMatches(u"aa aa", u"a", u"aa", 0, {});
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(down[3].start, 4);
    const auto up = replaceAllMatches(u"a a a", u"a", u"xa", 5, {false, false, false});
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[0].start, 4);
    EXPECT_EQ(up[2].start, 0);
    // Starts at the position given.
    EXPECT_EQ(replaceAllMatches(u"a a a", u"a", u"b", 1, {}).size(), 2u);
}

TEST(SearchText, ReplaceAllWholeWordSeesTheReplacementBesideTheNextMatch) {
    // " a" twice in a row: after replacing the first with "x" the second follows a word
    // character; after replacing it with "-" it does not.
    EXPECT_EQ(replaceAllMatches(u" a a", u" a", u"x", 0, {true, false, true}).size(), 1u);
    EXPECT_EQ(replaceAllMatches(u" a a", u" a", u"-", 0, {true, false, true}).size(), 2u);
    // An empty replacement leaves what stood before the first match beside the second.
    EXPECT_EQ(replaceAllMatches(u"- a a", u" a", u"", 0, {true, false, true}).size(), 2u);
    EXPECT_EQ(replaceAllMatches(u"- a a", u" a", u"b", 0, {true, false, true}).size(), 1u);
}
