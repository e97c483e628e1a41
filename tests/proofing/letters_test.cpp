#include "platform/codepage/codepage.h"
#include "proofing/document_check.h"
#include "proofing/letters.h"
#include "proofing/word_walk.h"

#include <gtest/gtest.h>

using namespace ru4::proofing;

namespace {

// Every word a walk from the top meets, up to the proofing length, empty words included.
QStringList walk(const QString &text, qint64 proofingLength) {
    QStringList words;
    CheckState state;
    while (walkToUnknown(text, state, proofingLength, [](QStringView) { return false; }, [](qint64) {}))
        words << wordText(text, state.selection).toString();
    return words;
}

QString ansi(std::initializer_list<int> codes) {
    QByteArray bytes;
    for (int c : codes)
        bytes += static_cast<char>(c);
    return ru4::codepage::fromAnsi(bytes);
}

}  // namespace

TEST(Letters, FollowTheWindows1250Codes) {
    int start = 0, continuation = 0;
    for (int code = 0; code < 256; ++code) {
        start += isStartLetterCode(code);
        continuation += isContinuationLetterCode(code);
        // The same answer for the character of that code.
        const QString c = ru4::codepage::fromAnsi(QByteArray(1, static_cast<char>(code)));
        EXPECT_EQ(isStartLetter(c.at(0)), isStartLetterCode(code)) << code;
        EXPECT_EQ(isContinuationLetter(c.at(0)), isContinuationLetterCode(code)) << code;
    }
    // 191 codes from 65 to 255, 57 of them symbols; the micro sign only starts words.
    EXPECT_EQ(start, 134);
    EXPECT_EQ(continuation, 133);
    struct Case {
        int code;
        bool start, continuation;
    };
    const Case cases[] = {{64, false, false},  {65, true, true},    {90, true, true},    {91, false, false},
                          {96, false, false},  {97, true, true},    {122, true, true},   {123, false, false},
                          {137, false, false}, {138, true, true},   {139, false, false}, {140, true, true},
                          {143, true, true},   {144, false, false}, {153, false, false}, {154, true, true},
                          {155, false, false}, {156, true, true},   {159, true, true},   {160, false, false},
                          {162, false, false}, {163, true, true},   {164, false, false}, {165, true, true},
                          {169, false, false}, {170, true, true},   {174, false, false}, {175, true, true},
                          {178, false, false}, {179, true, true},   {180, false, false}, {181, true, false},
                          {182, false, false}, {184, false, false}, {185, true, true},   {186, true, true},
                          {187, false, false}, {188, true, true},   {189, false, false}, {190, true, true},
                          {214, true, true},   {215, false, false}, {216, true, true},   {246, true, true},
                          {247, false, false}, {248, true, true},   {254, true, true},   {255, false, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(isStartLetterCode(c.code), c.start) << c.code;
        EXPECT_EQ(isContinuationLetterCode(c.code), c.continuation) << c.code;
    }
    // Characters the code page lacks read as '?': no letters.
    EXPECT_FALSE(isStartLetter(QChar(0x101)));  // a with macron
    EXPECT_FALSE(isStartLetter(QChar(0x416)));  // Cyrillic Zhe
    EXPECT_TRUE(isStartLetter(QChar(0x159)));   // r with caron
}

TEST(WordWalk, SplitsWordsByTheLetterRules) {
    const QString micro = ansi({181});
    struct Case {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {"abc123def", {"abc", "def"}},
        {"well-known", {"well", "known"}},
        {"don't", {"don", "t"}},
        {micro + "m", {micro + "m"}},
        {"a" + micro + "b", {"a", micro + "b"}},
        {QString::fromUtf8("Příliš žluťoučký kůň"), {QString::fromUtf8("Příliš"), QString::fromUtf8("žluťoučký"), QString::fromUtf8("kůň")}},
        {QString::fromUtf8("2×3 x×y §a"), {"x", "y", "a"}},
        // Without letters the one step runs past the end and yields the empty word.
        {"   ", {""}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(walk(c.text, c.text.size()), c.words) << c.text.toStdString();
}

TEST(WordWalk, PastTheLastWordTheStepYieldsTheEmptyWordAndTheCheckRunsToTheProofingLength) {
    // Two paragraphs, "abc" and an empty one: the raw text has one break, the proofing length
    // counts it twice.
    const QString text = QStringLiteral("abc") + QChar(QChar::ParagraphSeparator);
    EXPECT_EQ(walk(text, 5), QStringList({"abc", ""}));
    CheckState state;
    state.position = 3;
    EXPECT_EQ(state.step(text), QString());
    EXPECT_EQ(state.selection.start, 4);
    EXPECT_EQ(state.selection.length, 1);
    EXPECT_EQ(state.position, 5);
    // A list that holds the empty word lets the check run to its end.
    state.reset();
    EXPECT_FALSE(walkToUnknown(text, state, 5, [](QStringView w) { return w.isEmpty() || w == u"abc"; }, [](qint64) {}));
    EXPECT_EQ(state.position, 5);
}

TEST(WordListPath, NamesOnlyFilesOfTheFolder) {
    EXPECT_EQ(wordListPath("/p", "cz"), "/p/cz.dic");
    EXPECT_EQ(wordListPath("/p", ".."), "/p/...dic");
    EXPECT_EQ(wordListPath("/p", "../x"), QString());
    EXPECT_EQ(wordListPath("/p", QString("a") + QChar(0)), QString());
}
