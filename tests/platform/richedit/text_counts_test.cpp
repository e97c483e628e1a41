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

// A load that tallies its text as it goes in gives the same counts as a recount of the
// document, whatever the breaks, blanks and pieces.
TEST(WordCount, LoadTallyEqualsARecount) {
    const QString cases[] = {
        "",           "a",           " a ",          "a\nb",          "\n",          "a \n b",    "  \n\n  x  \n",
        "a\r\nb\rc",  "one  two\r\n", "\r\n\r\n", QStringLiteral(u"a\u2029b c"), QStringLiteral(u"x\u2028 y"), "a\t b \t",
    };
    for (const QString &text : cases) {
        for (const qsizetype pieceLength : {1, 2, 3, 1000}) {
            RichEdit e;
            {
                RichEdit::PlainLoad load(e);
                for (qsizetype at = 0; at < text.size(); at += pieceLength)
                    load.add(QStringView(text).mid(at, pieceLength));
            }
            const QString whole = e.wholeText();
            EXPECT_EQ(e.wordCount(), TextCounts::wordsOf(whole)) << text.toStdString() << " / " << pieceLength;
            QString joined = whole;
            joined.replace(QLatin1String("\r\n"), QLatin1String(" "));
            EXPECT_EQ(e.characterCount(), joined.size()) << text.toStdString() << " / " << pieceLength;
            // The figures go on following edits after the load.
            QTextCursor c(e.document());
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral(" z\nq "));
            EXPECT_EQ(e.wordCount(), TextCounts::wordsOf(e.wholeText())) << text.toStdString();
        }
    }
}

// A change of many paragraphs (a paste, a rich load) is read a window at a time; the figures
// still equal a recount, tables included.
TEST(WordCount, LargeChangesAreCountedExactly) {
    QTextDocument doc;
    auto &counts = *new TextCounts(&doc);  // owned by the document
    QString text;
    for (int n = 0; text.size() < 100000; ++n)
        text += QStringLiteral("w%1 %2 \n").arg(n).arg(n % 3 ? QStringLiteral(" x") : QString());
    QTextCursor c(&doc);
    c.beginEditBlock();
    c.insertText(text);
    c.insertTable(2, 2);
    c.insertText(QStringLiteral("in a cell"));
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    c.endEditBlock();
    EXPECT_EQ(counts.words(), TextCounts::wordsOf(toWholeText(doc.toRawText())));
    doc.undo();
    EXPECT_EQ(counts.words(), 0);
    doc.redo();
    EXPECT_EQ(counts.words(), TextCounts::wordsOf(toWholeText(doc.toRawText())));
}
