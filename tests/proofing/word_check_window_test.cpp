/*
 * Drives the word-check window through the shared proofing fixture: opening it from its menu item,
 * adding one found word or all of them to the list file, moving to the next word, replacing, and
 * clicking the window's background. The last test opens the spelling window beside it and shows
 * that each window keeps its own search position.
 */
#include "proofing_window_fixture.h"

#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::ProofingFixture;

TEST(WordCheck, IsCreatedHiddenWithoutTitleAndMakesItsListWhenFirstOpened) {
    ProofingFixture f;
    f.start();
    proofing::TForm4 &w = f.form4();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kontrola slov — RU4 0.873"));
    EXPECT_EQ(w.Button1->text(), QString::fromUtf8("přidat"));
    // The list file is not made when the program starts. It appears only when the check is first
    // triggered.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("cz.dic")));
    f.newDocument("QV");
    f.item("Kontrolaslov2")->trigger();
    EXPECT_EQ(f.dir.read("cz.dic"), "\r\nQV\r\n");
    // Beside or inside the text, never over the main window's menus.
    EXPECT_FALSE(w.frameGeometry().intersects(
        QRect(f.form->menuBar()->mapToGlobal(QPoint(0, 0)), f.form->menuBar()->size())));
}

TEST(WordCheck, AllKnownShowsOKAndLeavesTheButtonsDisabledUntilOpenedAgain) {
    ProofingFixture f;
    f.dir.write("cz.dic", "\r\nQV\r\npraha\r\nbrno\r\n");
    f.start();
    f.newDocument("Praha, Brno.");
    proofing::TForm4 &w = f.form4();
    f.item("Kontrolaslov2")->trigger();
    EXPECT_EQ(f.prompts.messages(), QStringList({"OK"}));
    // Every word is in the list, so the check ends at once. The buttons stay disabled and the
    // position goes back to the start.
    EXPECT_TRUE(ProofingFixture::allEnabled({w.Button1, w.Button2, w.Button3, w.Button4}, false));
    EXPECT_EQ(w.state().position, 0);
    f.type(" Olomouc");
    f.item("Kontrolaslov2")->trigger();
    // After new text is typed, triggering the check again stops at the one unknown word and
    // enables the buttons.
    EXPECT_EQ(w.Edit1->text(), "Olomouc");
    EXPECT_TRUE(ProofingFixture::allEnabled({w.Button1, w.Button2, w.Button3, w.Button4}, true));
}

TEST(WordCheck, AddKeepsTheWordAsTypedAndFindsItInAnyCase) {
    ProofingFixture f;
    f.start();
    f.newDocument("Praha praha PRAHA Brno");
    proofing::TForm4 &w = f.form4();
    f.item("Kontrolaslov2")->trigger();
    ASSERT_EQ(w.Edit1->text(), "Praha");
    w.Button1->click();
    // The word is stored with its capital as it stood in the text. The next stop skips "praha" and
    // "PRAHA", because lookup ignores case, and lands on "Brno".
    EXPECT_EQ(f.readList("cz.dic"), "\r\nPraha\r\nQV\r\n");
    EXPECT_EQ(w.Edit1->text(), "Brno");
    // Add all keeps the found words as they stand in the document and says "OK" once.
    f.prompts.clear();
    w.Button4->click();
    EXPECT_EQ(f.readList("cz.dic"), "\r\nBrno\r\nPraha\r\nQV\r\n");
    EXPECT_EQ(f.prompts.messages(), QStringList({"OK"}));
    EXPECT_TRUE(w.Button2->isEnabled());
}

TEST(WordCheck, ABackgroundClickStartsTheNextSearchAtTheTop) {
    ProofingFixture f;
    f.start();
    f.newDocument("aaa bbb ccc");
    proofing::TForm4 &w = f.form4();
    f.item("Kontrolaslov2")->trigger();
    w.Button2->click();
    ASSERT_EQ(w.Edit1->text(), "bbb");
    // The point is two pixels in from the bottom-left corner, aimed at the window's own background
    // rather than at a child widget.
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(2, w.height() - 2));
    EXPECT_EQ(w.state().position, 0);
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "aaa");
}

TEST(WordCheck, ReplaceRecordsTheLengthOfTheChangedText) {
    ProofingFixture f;
    f.start();
    f.newDocument("abc def");
    proofing::TForm4 &w = f.form4();
    f.item("Kontrolaslov2")->trigger();
    w.Edit1->setText("abcdefgh");
    w.Button3->click();
    EXPECT_EQ(f.editor()->wholeText(), "abcdefgh def");
    // 12 is the length of the whole text after the replace: "abcdefgh" is 8 characters and " def"
    // is 4.
    EXPECT_EQ(f.form->proofingLength(), 12);
    w.Button2->click();
    // The next search resumes after the longer replacement, so it reaches "def" instead of
    // stopping inside the new word.
    EXPECT_EQ(w.Edit1->text(), "def");
}

TEST(Proofing, BothCheckersCanBeOpenWithTheirOwnPositions) {
    ProofingFixture f;
    f.start();
    f.newDocument("aaa bbb ccc");
    proofing::TForm9 &spelling = f.form9();
    proofing::TForm4 &words = f.form4();
    f.item("Pravopis1")->trigger();
    f.item("Kontrolaslov2")->trigger();
    EXPECT_TRUE(spelling.isVisible());
    EXPECT_TRUE(words.isVisible());
    spelling.Button2->click();
    EXPECT_EQ(spelling.Edit1->text(), "bbb");
    words.Button2->click();
    EXPECT_EQ(words.Edit1->text(), "bbb");
    spelling.Button2->click();
    EXPECT_EQ(spelling.Edit1->text(), "ccc");
    // 7 is the end of "bbb" in "aaa bbb ccc" (4 + 3). The spelling window moving on to "ccc" left
    // the word-check window's position where it was.
    EXPECT_EQ(words.state().position, 7);
    // F7 and F8 are the menu items' keys.
    EXPECT_EQ(f.item("Pravopis1")->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(f.item("Kontrolaslov2")->shortcut(), QKeySequence(Qt::Key_F8));
}
