#include "platform/richedit/plain_layout.h"
#include "platform/richedit/rich_edit.h"

#include <QApplication>
#include <QImage>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ru4;

namespace {

void loadPlain(RichEdit &e, const QByteArray &text) {
    e.setStreamFormat(StreamFormat::PlainText);
    e.loadFromStream(text);
}

// Paragraphs of many lengths (some just short of the width, some just over), tabs, empty ones.
QByteArray mixedText() {
    QByteArray text;
    for (int n = 0; n < 120; ++n) {
        for (int w = 0; w < (n * 7) % 23; ++w)
            text += (w % 5 == 0) ? "slovo\t" : "text ";
        if (n % 9 == 0)
            text += QByteArray(n % 40 + 30, 'x');  // a word longer than the line
        text += "\r\n";
    }
    return text;
}

struct Shown {
    std::unique_ptr<RichEdit> editor = std::make_unique<RichEdit>();
    Shown(const QByteArray &text, bool wrap, bool byLines) {
        editor->resize(420, 300);
        editor->setWordWrap(wrap);
        loadPlain(*editor, text);
        if (!byLines)
            PlainLayout::uninstall(editor->document());
        editor->show();
        QApplication::processEvents();
    }
};

}  // namespace

TEST(PlainLayout, APlainLoadIsLaidOutByLinesUntilFormattingComesWithTextCaretAndUndoKept) {
    RichEdit e;
    loadPlain(e, "jedna dva\r\ntri ctyri\r\n");
    ASSERT_TRUE(PlainLayout::isInstalled(e.document()));
    e.setSelStart(3);
    e.replaceSelection("X");  // typing keeps the line layout
    EXPECT_TRUE(PlainLayout::isInstalled(e.document()));
    const qint64 words = e.wordCount();

    e.setSelStart(0);
    e.setSelLength(5);
    e.setFontWeight(QFont::Bold);
    EXPECT_FALSE(PlainLayout::isInstalled(e.document()));
    EXPECT_EQ(e.wholeText(), "jedXna dva\r\ntri ctyri\r\n");
    EXPECT_EQ(e.selStart(), 0);
    EXPECT_EQ(e.selLength(), 5);
    EXPECT_EQ(e.wordCount(), words);
    EXPECT_EQ(e.characterCount(), 21);

    e.document()->undo();  // the bold
    EXPECT_EQ(e.textCursor().charFormat().fontWeight(), QFont::Normal);
    e.document()->undo();  // the typing before the change of layout
    EXPECT_EQ(e.wholeText(), "jedna dva\r\ntri ctyri\r\n");
    EXPECT_FALSE(e.canUndo());
}

// Formatting near the end of a long plain document hands it to Qt's layout; the view stays on
// the caret instead of being left near the top while the new layout grows.
TEST(PlainLayout, TheCaretStaysInViewWhenFormattingLeavesTheLineLayout) {
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += "radek " + QByteArray::number(i) + " textu, ktery je dost dlouhy, aby se zalomil na dva radky\r\n";
    Shown shown(text, true, true);
    RichEdit &e = *shown.editor;
    ASSERT_TRUE(PlainLayout::isInstalled(e.document()));
    QTextCursor c(e.document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::PreviousWord, QTextCursor::MoveAnchor, 2);
    c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    ASSERT_GT(e.lineCount(), 30000);  // the lines above the caret are made exact
    e.ensureCursorVisible();
    QApplication::processEvents();
    ASSERT_TRUE(e.viewport()->rect().contains(e.cursorRect()));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    e.mergeCurrentCharFormat(bold);
    EXPECT_FALSE(PlainLayout::isInstalled(e.document()));
    QApplication::processEvents();
    EXPECT_TRUE(e.viewport()->rect().contains(e.cursorRect()))
        << e.cursorRect().y() << " in a view of " << e.viewport()->height();
}

TEST(PlainLayout, PicturesTablesAndRichPastesLeaveTheLineLayout) {
    const std::function<void(QTextCursor &)> changes[] = {
        [](QTextCursor &c) { c.insertImage(QImage(4, 4, QImage::Format_RGB32)); },
        [](QTextCursor &c) { c.insertTable(2, 2); },
        [](QTextCursor &c) { c.insertHtml(QStringLiteral("<i>sikmo</i>")); },
        [](QTextCursor &c) {
            QTextBlockFormat indented;
            indented.setLeftMargin(20);
            c.setBlockFormat(indented);
        },
    };
    for (const auto &change : changes) {
        RichEdit e;
        loadPlain(e, "a\r\nb\r\n");
        ASSERT_TRUE(PlainLayout::isInstalled(e.document()));
        QTextCursor c(e.document());
        c.setPosition(1);
        change(c);
        EXPECT_FALSE(PlainLayout::isInstalled(e.document()));
        EXPECT_TRUE(e.wholeText().startsWith(QLatin1Char('a')));
    }
}

// The display lines Qt's document layout makes of the same text: the line list and the caret
// line of the line layout must be these.
struct QtLines {
    QStringList texts;
    QList<int> firstOfBlock;
    explicit QtLines(QTextDocument *document) {
        for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next()) {
            document->documentLayout()->blockBoundingRect(b);  // lays the paragraph out
            firstOfBlock.append(int(texts.size()));
            const QTextLayout *layout = b.layout();
            if (layout->lineCount() == 0)
                texts.append(QString());
            for (int i = 0; i < layout->lineCount(); ++i)
                texts.append(b.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()));
        }
        if (document->lastBlock().length() <= 1)
            texts.removeLast();  // an empty last line is not counted
    }
    int lineOf(QTextDocument *document, int position) const {
        const QTextBlock b = document->findBlock(position);
        const QTextLine line = b.layout()->lineForTextPosition(position - b.position());
        return firstOfBlock[b.blockNumber()] + (line.isValid() ? line.lineNumber() : 0);
    }
};

TEST(PlainLayout, LineListAndCaretLinesAreTheDisplayLinesOfQtsLayout) {
    const QByteArray text = mixedText();
    for (bool wrap : {true, false}) {
        Shown lines(text, wrap, true), qt(text, wrap, false);
        ASSERT_TRUE(PlainLayout::isInstalled(lines.editor->document()));
        ASSERT_FALSE(PlainLayout::isInstalled(qt.editor->document()));
        RichEdit &a = *lines.editor;
        const QtLines expected(qt.editor->document());
        if (wrap)
            EXPECT_GT(expected.texts.size(), a.document()->blockCount());  // some paragraphs do wrap
        ASSERT_EQ(a.lineCount(), expected.texts.size()) << "wrap " << wrap;
        for (int i = 0; i < a.lineCount(); ++i)
            EXPECT_EQ(a.line(i), expected.texts[i]) << "line " << i << " wrap " << wrap;
        for (int pos = 0; pos < a.document()->characterCount() - 1; pos += 37) {
            a.setSelStart(pos);
            EXPECT_EQ(a.caretLine(), expected.lineOf(qt.editor->document(), pos)) << "at " << pos << " wrap " << wrap;
        }
    }
}

TEST(PlainLayout, EditsKeepTheDisplayLinesOfQtsLayout) {
    // Typing that makes a paragraph wrap, joining and splitting paragraphs, a large deletion and
    // undo, each followed by the line list and caret lines compared with Qt's layout.
    const std::function<void(RichEdit &)> edits[] = {
        [](RichEdit &e) {
            e.setSelStart(e.document()->findBlockByNumber(5).position() + 3);
            for (int i = 0; i < 30; ++i)
                e.replaceSelection(QStringLiteral("dlouhe "));
        },
        [](RichEdit &e) {
            e.setSelStart(e.document()->findBlockByNumber(10).position() - 1);
            e.setSelLength(1);
            e.deleteSelection();  // joins two paragraphs
        },
        [](RichEdit &e) {
            e.setSelStart(e.document()->findBlockByNumber(20).position() + 2);
            e.replaceSelection(QStringLiteral("\r\n"));  // splits one
        },
        [](RichEdit &e) {
            e.setSelStart(e.document()->findBlockByNumber(3).position());
            e.setSelLength(e.document()->findBlockByNumber(90).position() - e.selStart());
            e.deleteSelection();
        },
        [](RichEdit &e) { e.document()->undo(); },
    };
    Shown lines(mixedText(), true, true);
    RichEdit &a = *lines.editor;
    a.lineCount();  // every line count exact before the edits
    int step = 0;
    for (const auto &edit : edits) {
        SCOPED_TRACE(++step);
        edit(a);
        QApplication::processEvents();
        ASSERT_TRUE(PlainLayout::isInstalled(a.document()));
        // Qt's layout of the text as it is now, in an editor of the same size.
        Shown qt(a.wholeText().toUtf8(), true, false);
        QTextDocument *b = qt.editor->document();
        const QtLines expected(b);
        for (int pos = 0; pos < a.document()->characterCount() - 1; pos += 53) {
            a.setSelStart(pos);
            EXPECT_EQ(a.caretLine(), expected.lineOf(b, pos)) << "at " << pos;
        }
        ASSERT_EQ(a.lineCount(), expected.texts.size());
        for (int i = 0; i < a.lineCount(); ++i)
            EXPECT_EQ(a.line(i), expected.texts[i]) << "line " << i;
    }
}

TEST(PlainLayout, ClicksAndCaretMovesLandWhereQtsLayoutPutsThem) {
    const QByteArray text = mixedText();
    for (bool wrap : {true, false}) {
        Shown lines(text, wrap, true), qt(text, wrap, false);
        RichEdit &a = *lines.editor;
        RichEdit &b = *qt.editor;
        for (int y = 6; y < 300; y += 7)  // below the top margin, where Qt's answers vary
            for (int x : {0, 30, 200, 410}) {
                const QPoint p(x, y);
                EXPECT_EQ(a.cursorForPosition(p).position(), b.cursorForPosition(p).position())
                    << x << "," << y << " wrap " << wrap;
                EXPECT_EQ(a.cursorRect(a.cursorForPosition(p)), b.cursorRect(b.cursorForPosition(p)))
                    << x << "," << y << " wrap " << wrap;
            }
        for (RichEdit *e : {&a, &b}) {
            e->setSelStart(0);
            for (int i = 0; i < 25; ++i)
                e->moveCursor(QTextCursor::Down);
        }
        EXPECT_EQ(a.selStart(), b.selStart()) << "wrap " << wrap;
    }
}
