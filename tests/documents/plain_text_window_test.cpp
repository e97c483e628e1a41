// Plain text through the real main window: a UTF-8 file opened, typed into and saved with the
// keyboard stays UTF-8; a Windows-1250 document asks before it is written in UTF-8; the status
// bar names the encoding and the line breaks.

#include "window_helpers.h"

#include <QKeyEvent>
#include <QTest>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// Types text key by key as a keyboard with those letters does (one key per character, a
// character outside the basic plane as one key with both halves).
void typeKeys(QWidget *widget, const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

}  // namespace

TEST(PlainTextWindow, Utf8FileTypedIntoAndSavedWithCtrlSStaysValidUtf8) {
    MainWindowFixture f;
    f.start();
    f.form->resize(800, 600);
    f.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    const QByteArray original = QStringLiteral("Příliš žluťoučký kůň\nПривет\n日本語 €\n").toUtf8();
    const QString path = f.dir.write("linux.txt", original);
    openWithDialog(f, path, 1);
    ASSERT_EQ(f.editor()->wholeText(), QStringLiteral("Příliš žluťoučký kůň\r\nПривет\r\n日本語 €\r\n"));
    EXPECT_EQ(f.form->statusPanel(2), QStringLiteral("UTF-8 · LF"));

    f.form->activateWindow();
    f.editor()->setFocus();
    QTest::keyClick(f.editor(), Qt::Key_End, Qt::ControlModifier);
    typeKeys(f.editor(), QStringLiteral("ахой ůň 😀"));
    QTest::keyClick(f.editor(), Qt::Key_S, Qt::ControlModifier);

    const QByteArray saved = f.dir.read(path);
    QStringDecoder strict(QStringDecoder::Utf8);
    const QString text = strict.decode(saved);
    EXPECT_FALSE(strict.hasError());
    EXPECT_EQ(saved, original + QStringLiteral("ахой ůň 😀").toUtf8());
    EXPECT_EQ(text, QString::fromUtf8(original) + QStringLiteral("ахой ůň 😀"));
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
}

TEST(PlainTextWindow, AWindows1250DocumentAsksBeforeItIsWrittenInUtf8) {
    MainWindowFixture f;
    f.start();
    const QByteArray ansi("\x9elu\x9dou\xe8k\xfd\r\nk\xf9\xf2");
    const QString path = f.dir.write("legacy.txt", ansi);
    dropOn(*f.form, {path});
    ASSERT_EQ(f.editor()->wholeText(), QStringLiteral("žluťoučký\r\nkůň"));
    EXPECT_EQ(f.form->statusPanel(2), QStringLiteral("Windows-1250 · CRLF"));

    // What the code page holds is written in it.
    f.editor()->moveCursor(QTextCursor::End);
    f.type(QStringLiteral(" ď"));
    f.item("Ulozit1")->trigger();
    EXPECT_EQ(f.dir.read(path), ansi + " \xef");
    EXPECT_TRUE(guardMessages(f.prompts).isEmpty());

    // Japanese is not: Cancel writes nothing and keeps the document unsaved.
    f.editor()->moveCursor(QTextCursor::End);
    f.type(QStringLiteral(" 日本"));
    f.prompts.answerBox(MessageAnswer::Cancel);
    f.item("Ulozit1")->trigger();
    ASSERT_EQ(guardMessages(f.prompts).size(), 1);
    EXPECT_TRUE(guardMessages(f.prompts).front().contains(QStringLiteral("UTF-8")));
    EXPECT_EQ(f.dir.read(path), ansi + " \xef");
    EXPECT_FALSE(f.tabs().isSaved(f.tabs().activeTab()));
    EXPECT_EQ(f.form->statusPanel(2), QStringLiteral("Windows-1250 · CRLF"));

    // Yes writes UTF-8 (no mark, the same line breaks) and the document stays UTF-8.
    f.prompts.answerBox(MessageAnswer::Yes);
    f.item("Ulozit1")->trigger();
    EXPECT_EQ(f.dir.read(path), QStringLiteral("žluťoučký\r\nkůň ď 日本").toUtf8());
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    EXPECT_EQ(f.form->statusPanel(2), QStringLiteral("UTF-8 · CRLF"));
    EXPECT_EQ(guardMessages(f.prompts).size(), 2);

    // A new document is UTF-8.
    f.item("Noveokno1")->trigger();
    EXPECT_EQ(f.form->statusPanel(2), QStringLiteral("UTF-8 · CRLF"));
}

TEST(PlainTextWindow, ReencodingToAnsiAsksWhereTheCodePageCannotHoldTheText) {
    MainWindowFixture f;
    f.start();
    const QByteArray utf8 = QStringLiteral("kůň 日本\n").toUtf8();
    const QString path = f.dir.write("j.txt", utf8);
    f.prompts.answerFile(path, 1);
    f.prompts.answerBox(MessageAnswer::Cancel);
    f.item("oAnsi1")->trigger();
    EXPECT_EQ(f.dir.read(path), utf8);
    f.prompts.answerFile(path, 1);
    f.prompts.answerBox(MessageAnswer::Yes);
    f.item("oAnsi1")->trigger();
    EXPECT_EQ(f.dir.read(path), "\xEF\xBB\xBF" + utf8);
    EXPECT_EQ(guardMessages(f.prompts).size(), 2);
}
