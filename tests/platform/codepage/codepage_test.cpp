/*
 * Checks the Windows-1250 conversion both ways. Each Czech and Slovak sample maps to its bytes and
 * back, characters outside the code page become one '?' each, and every byte from 0 to 255
 * survives fromAnsi followed by toAnsi.
 */
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

using namespace ru4;

struct CodepageCase {
    const char16_t *text;
    QByteArray bytes;
};

TEST(Codepage, CzechAndSlovakLettersMapToTheirWindows1250Bytes) {
    const CodepageCase cases[] = {
        {u"abc", "abc"},
        {u"řádek", "\xF8\xE1\x64\x65\x6B"},
        {u"ŽLUŤOUČKÝ", "\x8E\x4C\x55\x8D\x4F\x55\xC8\x4B\xDD"},
        {u"ľščťžýáíéúäôň", "\xBE\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9\xFA\xE4\xF4\xF2"},
        {u"€„“”–—", "\x80\x84\x93\x94\x96\x97"},
        {u"", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(codepage::toAnsi(text), c.bytes) << text.toStdString();
        EXPECT_EQ(codepage::fromAnsi(c.bytes), text) << text.toStdString();
    }
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
    // The emoji is two UTF-16 units yet yields a single '?', so the replacement counts characters,
    // not units.
    EXPECT_EQ(codepage::toAnsi(QString::fromUtf16(u"a中b😀c")), QByteArray("a?b?c"));
    EXPECT_FALSE(codepage::representable(QString::fromUtf16(u"日本")));
    EXPECT_TRUE(codepage::representable(QString::fromUtf16(u"Příliš žluťoučký kůň")));
}

TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(codepage::toAnsi(codepage::fromAnsi(all)), all);
}
