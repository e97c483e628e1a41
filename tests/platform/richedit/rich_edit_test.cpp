/*
 * Exercises the rich text editor widget through its public calls, checking text, positions, lines
 * and the caret against fixed expectations. Most tests load text through the plain stream via
 * setText, then read it back as CR LF text, where a paragraph break is two characters in wholeText
 * but one character in positions. Other tests cover files and streams, undo, signals, link clicks,
 * loading in pieces, paragraph attributes, the clipboard, tab stops, keys and metafile pictures.
 * Tests that need layout or painting show the editor first.
 */
#include "platform/richedit/rich_edit.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/picture/lazy_pictures.h"
#include "platform/picture/metafile.h"
#include "platform/richedit/text_counts.h"
#include "platform/rtf/rtf.h"
#include "support/temp_folder.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace ru4;

namespace {
// Each call sets the stream format again, because a stream operation puts the format back to rich
// text, as the Windows-1250 test shows.
void setText(RichEdit &e, const QString &text) {
    e.setStreamFormat(StreamFormat::PlainText);
    e.loadFromStream(text.toLatin1());
}
}  // namespace

TEST(RichEdit, LineListDoesNotCountAnEmptyLastLine) {
    struct Case {
        QByteArray text;
        int lines;
    };
    // A trailing break leaves an empty last line that is not counted. So "a\r\n" has 1 line,
    // "\r\n" has 1 empty line, and "a\r\n\r\n" has 2 lines.
    const Case cases[] = {{"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\nb", 2}, {"\r\n", 1}, {"a\r\n\r\n", 2}};
    for (const Case &c : cases) {
        for (bool wrap : {false, true}) {
            RichEdit e;
            e.setWordWrap(wrap);
            setText(e, QString::fromLatin1(c.text));
            EXPECT_EQ(e.lineCount(), c.lines) << c.text.constData() << " wrap " << wrap;
            // The text counts as empty exactly when there are no lines, with or without word wrap.
            EXPECT_EQ(e.isEmptyText(), c.lines == 0);
        }
    }
}

TEST(RichEdit, WholeTextUsesCrLfAndPositionsCountOneCharacterPerBreak) {
    RichEdit e;
    setText(e, "ab\r\ncd");
    EXPECT_EQ(e.wholeText(), "ab\r\ncd");
    EXPECT_EQ(e.textLength(), 6);
    // The break is two characters in wholeText, giving textLength 6, but one position in the
    // document, giving characterCount 5.
    EXPECT_EQ(e.characterCount(), 5);
    e.setSelStart(1);
    e.setSelLength(3);  // "b", break, "c"
    EXPECT_EQ(e.selStart(), 1);
    EXPECT_EQ(e.selLength(), 3);
    EXPECT_EQ(e.selText(), "b\r\nc");
    e.replaceSelection("X\r\nY\r\nZ");
    EXPECT_EQ(e.wholeText(), "aX\r\nY\r\nZd");
    EXPECT_EQ(e.line(1), "Y");
    e.setLine(1, "middle");
    EXPECT_EQ(e.wholeText(), "aX\r\nmiddle\r\nZd");
}

TEST(RichEdit, AddLineAppendsAParagraph) {
    RichEdit e;
    e.addLine("first");
    EXPECT_EQ(e.wholeText(), "first\r\n");
    EXPECT_EQ(e.lineCount(), 1);
    e.addLine("second");
    EXPECT_EQ(e.wholeText(), "first\r\nsecond\r\n");
    RichEdit f;
    setText(f, "x");
    f.addLine("y");
    // After text that has no final break, addLine starts a new paragraph without adding a trailing
    // break. An empty editor instead gets "first\r\n".
    EXPECT_EQ(f.wholeText(), "x\r\ny");
}

TEST(RichEdit, CaretLineAndColumnCountFromZero) {
    RichEdit e;
    e.setWordWrap(false);
    setText(e, "a\r\nbc");
    QTextCursor c = e.textCursor();
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    EXPECT_EQ(e.caretLine(), 1);
    // At the end of "bc" the caret is on the second line, index 1, after two characters, so the
    // column is 2.
    EXPECT_EQ(e.caretColumn(), 2);
}

TEST(RichEdit, PlainStreamsAreWindows1250AndFormatReturnsToRichText) {
    test::TempFolder dir;
    RichEdit e;
    e.setStreamFormat(StreamFormat::PlainText);
    // The bytes must read as the text below and be written back byte for byte. A load leaves no
    // history and no modified flag.
    e.loadFromFile(dir.write("in.txt", "\xE8\x65\x73\x6B\xFD\r\nt\xE9\x78t"));
    EXPECT_EQ(e.wholeText(), QStringLiteral("český\r\ntéxt"));
    EXPECT_EQ(e.streamFormat(), StreamFormat::RichText);
    EXPECT_FALSE(e.isModified());
    EXPECT_FALSE(e.canUndo());
    // The format went back to rich text after the load, so the plain format has to be chosen again
    // before saving.
    e.setStreamFormat(StreamFormat::PlainText);
    e.saveToFile(dir.file("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), QByteArray("\xE8\x65\x73\x6B\xFD\r\nt\xE9\x78t"));
    EXPECT_EQ(e.streamFormat(), StreamFormat::RichText);
}

TEST(RichEdit, SelectionModeSavesAndReplacesOnlyTheSelection) {
    RichEdit e;
    setText(e, "hello world");
    e.setSelStart(6);
    e.setSelLength(5);
    e.setSelectionStreamMode(true);
    e.setStreamFormat(StreamFormat::PlainText);
    EXPECT_EQ(e.saveToStream(), QByteArray("world"));
    // Saving also reset the format, so it is set once more before the load that replaces the
    // selection.
    e.setStreamFormat(StreamFormat::PlainText);
    e.loadFromStream("there");
    EXPECT_EQ(e.wholeText(), "hello there");
    EXPECT_TRUE(e.selectionStreamMode());  // the mode stays until set back
}

TEST(RichEdit, MissingFileOrFolderThrows) {
    test::TempFolder dir;
    RichEdit e;
    setText(e, "kept");
    EXPECT_THROW(e.loadFromFile(dir.file("missing.txt")), Error);
    EXPECT_THROW(e.loadFromFile(dir.path()), Error);
    EXPECT_EQ(e.wholeText(), "kept");
    EXPECT_THROW(e.saveToFile(dir.file("no/such/folder/x.txt")), Error);
}

TEST(RichEdit, UndoRedoAndModifiedFollowEdits) {
    RichEdit e;
    EXPECT_FALSE(e.canUndo());
    e.textCursor().insertText("abc");
    EXPECT_TRUE(e.canUndo());
    EXPECT_TRUE(e.isModified());
    e.undo();
    EXPECT_TRUE(e.canRedo());
    EXPECT_EQ(e.wholeText(), "");
    e.redo();
    e.clearAll();  // clearing is one step
    EXPECT_EQ(e.wholeText(), "");
    e.undo();
    EXPECT_EQ(e.wholeText(), "abc");
}

TEST(RichEdit, SelectionEventFollowsEveryCaretMoveOnce) {
    RichEdit e;
    setText(e, "abcdef");
    QSignalSpy spy(&e, &RichEdit::selectionChange);
    e.setSelStart(3);
    EXPECT_EQ(spy.count(), 1);
    QTextCursor c = e.textCursor();
    c.setPosition(5, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
    EXPECT_EQ(spy.count(), 2);
    e.setSelStart(3);
    e.setSelStart(3);
    // The first call collapses the 3..5 selection, which is one signal. The repeat, which changes
    // nothing, emits none.
    EXPECT_EQ(spy.count(), 3);
}

TEST(RichEdit, ClickOnDetectedLinkReportsTextAndButton) {
    RichEdit e;
    e.resize(400, 200);
    e.show();
    setText(e, "see https://example.org/page now");
    QSignalSpy spy(&e, &RichEdit::linkClicked);
    const QTextBlock b = e.document()->firstBlock();
    QTextCursor c(b);
    c.setPosition(8);
    // Position 8 falls inside "https", which begins at 4. The extra 2 pixels put the click on the
    // character to the right of the caret line, inside the link.
    const QPoint p = e.cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, p);
    QTest::mouseClick(e.viewport(), Qt::RightButton, {}, p);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toString(), "https://example.org/page");
    EXPECT_EQ(spy[0][1].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(spy[1][1].value<Qt::MouseButton>(), Qt::RightButton);
    spy.clear();
    c.setPosition(1);
    // Position 1 is in "see", outside any link, so the click must report nothing.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, e.cursorRect(c).center());
    EXPECT_EQ(spy.count(), 0);
}

// Line breaks are LF, CR LF or CR wherever the pieces of a load are cut; the loaded document
// has no history, is not modified and has the caret at the start.
TEST(RichEdit, PlainLoadInPiecesKeepsEveryLineBreak) {
    struct Case {
        const char *text;
        const char *whole;
    };
    const Case cases[] = {
        {"a\r\nb", "a\r\nb"}, {"a\rb", "a\r\nb"},       {"a\nb", "a\r\nb"},    {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"}, {"\r\n", "\r\n"}, {"a\r", "a\r\n"}, {"", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Every cut point is tried, from 0 to the full length. This includes an empty first or
        // last piece and a cut between CR and LF, which must still give a single break.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            RichEdit e;
            // Existing text and history let the test check that the load replaces them and leaves
            // nothing to undo.
            e.textCursor().insertText(QStringLiteral("old text"));
            {
                // The results are checked only after the block ends and the PlainLoad object is
                // gone.
                RichEdit::PlainLoad load(e);
                load.add(QStringView(text).left(cut));
                load.add(QStringView(text).mid(cut));
            }
            EXPECT_EQ(e.wholeText(), QString::fromLatin1(c.whole)) << c.text << " cut " << cut;
            EXPECT_FALSE(e.canUndo());
            EXPECT_FALSE(e.isModified());
            EXPECT_EQ(e.textCursor().position(), 0);
            EXPECT_FALSE(e.textCursor().hasSelection());
        }
    }
}

// A plain load of more than one piece: the whole text arrives, in order, also when a CR LF
// stands at the edge of a piece, and a shown editor lays out what it shows.
TEST(RichEdit, LargePlainLoadArrivesWhole) {
    QByteArray data;
    // The data is more than two load pieces long, so it arrives in at least three pieces, and some
    // CR LF may fall on a piece edge.
    for (int n = 0; data.size() < RichEdit::kPlainLoadPiece * 2 + 100; ++n)
        data += "line " + QByteArray::number(n) + " \x9elu\x9do\xe8k\xfd\r\n";
    RichEdit e;
    e.resize(400, 300);
    e.show();
    e.setStreamFormat(StreamFormat::PlainText);
    e.loadFromStream(data);
    EXPECT_EQ(e.streamFormat(), StreamFormat::RichText);
    // Converting the editor text back to ANSI bytes must give the input exactly, which shows that
    // every piece arrived in order.
    EXPECT_EQ(codepage::toAnsi(e.wholeText()), data);
    EXPECT_EQ(e.wordCount(), TextCounts::wordsOf(e.wholeText()));
    EXPECT_EQ(e.caretLine(), 0);
    // A positive height shows that the first paragraph was laid out for the shown editor.
    EXPECT_GT(e.document()->documentLayout()->blockBoundingRect(e.document()->firstBlock()).height(), 0);
}

// Links are detected in the paragraphs on screen only; one far below shows as a link once it
// is scrolled to, and a click on it opens it.
TEST(RichEdit, LinkFarBelowIsDecoratedAndOpensAfterScrollingToIt) {
    QByteArray data;
    for (int n = 0; n < 3000; ++n)
        data += "plain line " + QByteArray::number(n) + (n == 10 ? " www.near.cz" : "") + "\r\n";
    data += "the last line holds https://example.org/far/end and ends\r\n";
    RichEdit e;
    e.resize(500, 300);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.setStreamFormat(StreamFormat::PlainText);
    e.loadFromStream(data);
    // A synchronous repaint runs link detection for the visible paragraphs before the extra
    // selections are read.
    e.viewport()->repaint();
    const auto decorated = [&] {
        QStringList links;
        for (const QTextEdit::ExtraSelection &s : e.extraSelections())
            links << s.cursor.selectedText();
        return links;
    };
    EXPECT_EQ(decorated(), QStringList{"www.near.cz"});

    QTextCursor c(e.document());
    c.movePosition(QTextCursor::End);
    e.setTextCursor(c);
    e.ensureCursorVisible();
    e.viewport()->repaint();
    EXPECT_EQ(decorated(), QStringList{"https://example.org/far/end"});

    QSignalSpy spy(&e, &RichEdit::linkClicked);
    // The data ends with a break, so the last block is empty and the link line is the block before
    // it.
    const QTextBlock last = e.document()->lastBlock().previous();
    c.setPosition(last.position() + int(last.text().indexOf("example")));
    const QPoint p = e.cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "https://example.org/far/end");
}

TEST(RichEdit, ParagraphAttributesRoundTripInPoints) {
    RichEdit e;
    setText(e, "para");
    ParagraphAttributes a;
    a.alignment = ParaAlignment::Center;
    a.firstIndent = 20;
    // A negative left indent is part of the round trip and must come back unchanged.
    a.leftIndent = -10;
    a.rightIndent = 15;
    a.spaceBefore = 6;
    a.spaceAfter = 12;
    a.numbering = text::Numbering::Bullet;
    a.tabs = {{36, text::TabAlignment::Right, text::TabLeader::Dots}, {72, text::TabAlignment::Bar, text::TabLeader::None}};
    e.setParagraph(a);
    // Every field, including both tab stops with their alignments and leaders, must read back as
    // equal.
    EXPECT_EQ(e.paragraph(), a);
    for (ParaAlignment alignment : {ParaAlignment::Left, ParaAlignment::Right, ParaAlignment::Justify}) {
        a.alignment = alignment;
        e.setParagraph(a);
        EXPECT_EQ(e.paragraph().alignment, alignment);
    }
}

TEST(RichEdit, CopyAndPasteBetweenEditorsKeepsTheFormatting) {
    RichEdit from;
    QTextCursor c = from.textCursor();
    c.insertText("plain ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QString::fromUtf8("tučně"), bold);
    from.selectAll();
    from.copy();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The copy offers RTF under both MIME names, plus HTML and plain text. The plain text keeps
    // the non-ASCII letters.
    EXPECT_TRUE(mime->hasFormat("text/rtf"));
    EXPECT_TRUE(mime->hasFormat("application/rtf"));
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_EQ(mime->text(), QString::fromUtf8("plain tučně"));

    RichEdit to;
    to.paste();
    EXPECT_EQ(to.wholeText(), QString::fromUtf8("plain tučně"));
    QTextCursor at(to.document());
    // "tučně" starts at position 6, so position 8 is inside the bold run, while position 2 is in
    // "plain".
    at.setPosition(8);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
}

TEST(RichEdit, TabsWithoutStopsGoToTheNextHalfInchAfterAnyLoad) {
    RichEdit e;
    e.resize(600, 200);
    for (const QByteArray &data : {QByteArray("ab\tc"), QByteArray("{\\rtf1 ab\\tab c\\par}")}) {
        SCOPED_TRACE(data.constData());
        e.setStreamFormat(data.startsWith('{') ? StreamFormat::RichText : StreamFormat::PlainText);
        e.loadFromStream(data);
        e.show();
        (void)e.document()->documentLayout()->blockBoundingRect(e.document()->lastBlock());
        const QTextBlock block = e.document()->firstBlock();
        // Position 2 is the tab. cursorToX(3) is where "c" begins, so subtracting line.x() gives
        // the width from the line start to that point.
        const QTextLine line = block.layout()->lineForTextPosition(2);
        ASSERT_TRUE(line.isValid());
        // This holds for both loads, so a plain load and an RTF load without tab stops both get
        // the same default.
        EXPECT_NEAR(line.cursorToX(3) - line.x(), 48, 0.5);  // 36 points at 96 dpi
    }
}

TEST(RichEdit, AltWithALetterTypesNothingButPlainAndShiftedKeysDo) {
    RichEdit e;
    e.show();
    // An Alt chord, with or without Shift, must insert nothing, while the same letters without Alt
    // are typed.
    QTest::keyClick(&e, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(&e, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.toPlainText(), QString());
    QTest::keyClick(&e, 's');
    QTest::keyClick(&e, 'S', Qt::ShiftModifier);
    EXPECT_EQ(e.toPlainText(), QStringLiteral("sS"));
}

// A metafile picture of a loaded document is drawn when the editor first shows it.
TEST(RichEdit, MetafilePicturesAreDrawnWhenShown) {
    const QByteArray emf = picture::writeMetafile([](QPainter &p) { p.fillRect(QRect(0, 0, 200, 100), Qt::red); },
                                                  QSize(200, 100), 96, picture::MetafileKind::Emf);
    RichEdit editor;
    editor.resize(500, 300);
    rtf::load(editor.document(), "{\\rtf1\\ansi {\\pict\\emfblip\\picwgoal3000\\pichgoal1500 " + emf.toHex() + "}\\par}");
    // Pictures are drawn lazily, so none is drawn before the editor is shown.
    EXPECT_EQ(picture::drawnLazyPictures(editor.document()), 0);
    editor.show();
    // Grabbing the viewport paints it, which draws the picture once.
    const QImage shot = editor.viewport()->grab().toImage();
    EXPECT_EQ(picture::drawnLazyPictures(editor.document()), 1);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red);
    // In RTF, 3000 by 1500 twips is 150 by 75 points, which is 200 by 100 pixels at 96 dpi, or
    // 20000 pixels. The test only needs 9000 red pixels, which leaves a margin for edges and
    // scaling.
    EXPECT_GT(red, 150 * 60);  // the picture is 200 x 100 pixels
}
