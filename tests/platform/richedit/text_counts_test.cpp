#include "platform/richedit/rich_edit.h"
#include "platform/richedit/text_counts.h"

#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ru4;

TEST(WordCount, CountsBlankSeparatedWordsOfTheWholeText) {
    struct Case {
        const char *text;
        qint64 words;
    };
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"\t \r\n ", 0},
        {"ab", 1},
        {"one  two", 2},          // two blanks are one gap
        {"one\ttwo", 1},          // a tab does not separate
        {"a\r\nb\r\nc", 3},       // three paragraphs
        {" lead and trail  ", 3},
        {"a \t b", 3},            // the tab between two gaps is a word of its own
        {"a\r\n\r\nb", 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextCounts::wordsOf(QString::fromUtf8(c.text)), c.words) << c.text;
        QTextDocument doc;
        auto &counts = *new TextCounts(&doc);  // owned by the document
        QTextCursor(&doc).insertText(QString::fromUtf8(c.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        EXPECT_EQ(counts.words(), c.words) << c.text;
    }
}

// The incremental figures must equal a full recount after any sequence of edits, undo included.
TEST(WordCount, FollowsRandomEditsExactly) {
    QTextDocument doc;
    auto &counts = *new TextCounts(&doc);  // owned by the document
    QRandomGenerator rng(12345);
    const QString alphabet = QStringLiteral("ab  \t\n");
    for (int step = 0; step < 3000; ++step) {
        QTextCursor c(&doc);
        const int size = doc.characterCount() - 1;
        const int pos = rng.bounded(size + 1);
        c.setPosition(pos);
        const int action = rng.bounded(10);
        if (action < 6) {
            QString piece;
            for (int i = rng.bounded(1, 4); i > 0; --i)
                piece += alphabet[rng.bounded(alphabet.size())];
            c.insertText(piece);
        } else if (action < 9 && size > 0) {
            c.setPosition(qMin(size, pos + rng.bounded(1, 6)), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        } else {
            doc.undo();
        }
        const QString whole = toWholeText(doc.toRawText());
        ASSERT_EQ(counts.words(), TextCounts::wordsOf(whole)) << "step " << step;
        QString joined = whole;
        joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
        ASSERT_EQ(counts.characters(), joined.size()) << "step " << step;
    }
}
