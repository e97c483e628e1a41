#include "proofing_window_fixture.h"

#include "documents/document_tabs.h"
#include "proofing/system_dictionary.h"

#include <QLabel>
#include <QTabBar>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::ProofingFixture;

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }

// Types a code into the code box and confirms it with Enter, as the user does.
void chooseCode(proofing::TForm9 &w, const QString &code) {
    QLineEdit *edit = w.ComboBox1->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, code);
    QTest::keyClick(edit, Qt::Key_Return);
}
}  // namespace

TEST(SpellingChecker, IsCreatedHiddenWithTheSettingsCodeAndItsList) {
    ProofingFixture f("[NASTAVENI]\r\npravopisjazyk=sk\r\npravopisslovniky=0\r\n");
    f.start();
    proofing::TForm9 &w = f.form9();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pravopis — RU4 0.873"));
    EXPECT_EQ(w.code(), "sk");
    EXPECT_EQ(w.ComboBox1->count(), 19);
    EXPECT_EQ(w.ComboBox1->itemText(3), "cz");
    EXPECT_EQ(w.Button1->text(), u8("začít znovu"));
    EXPECT_FALSE(w.CheckBox1->isChecked());
    // The missing list was made with its two lines; the setting was not written again.
    EXPECT_EQ(f.dir.read("pravopis/sk.dic"), "\r\nQV\r\n");
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/sk.dic"));
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(SpellingChecker, StopsAtUnknownWordsSelectingThemAndSaysWhenItReachedTheEnd) {
    ProofingFixture f;
    f.writeList("cz", "\r\nQV\r\npraha\r\n");
    f.start();
    f.newDocument("Praha abc123def");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    EXPECT_TRUE(w.isVisible());
    // Beside or inside the text, never over the main window's menus.
    EXPECT_FALSE(w.frameGeometry().intersects(
        QRect(f.form->menuBar()->mapToGlobal(QPoint(0, 0)), f.form->menuBar()->size())));
    EXPECT_EQ(w.Edit1->text(), "abc");  // Praha is known from praha
    EXPECT_EQ(f.editor()->selStart(), 6);
    EXPECT_EQ(f.selection(), "abc");
    EXPECT_TRUE(ProofingFixture::allEnabled({w.Button1, w.Button2, w.Button3, w.Button4, w.Button5}, true));
    EXPECT_EQ(w.Gauge1->maximum(), 15);
    EXPECT_EQ(w.Gauge1->value(), 10);  // set before abc was taken: after Praha, at 5, plus its 5 letters
    EXPECT_TRUE(w.Label1->isHidden());
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "def");
    EXPECT_EQ(w.state().position, 15);
    w.Button2->click();  // the end
    EXPECT_EQ(w.state().position, 0);
    EXPECT_EQ(w.Gauge1->value(), 0);
    EXPECT_EQ(w.Edit1->text(), "def");
    EXPECT_TRUE(w.Button2->isEnabled());
    // The end is said in the window, without a message box to answer.
    EXPECT_FALSE(w.Label1->isHidden());
    EXPECT_EQ(w.Label1->text(), u8("kontrola dokončena"));
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    // The next step starts from the top.
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "abc");
    EXPECT_TRUE(w.Label1->isHidden());
}

TEST(SpellingChecker, AddStoresTheWordInLowerCaseInTheSortedList) {
    ProofingFixture f;
    f.writeList("cz", "\r\nQV\r\nzebra\r\n");
    f.start();
    f.newDocument("Praha zebra Auto praha");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    ASSERT_EQ(w.Edit1->text(), "Praha");
    w.Button4->click();
    EXPECT_EQ(f.readList("pravopis/cz.dic"), "\r\npraha\r\nQV\r\nzebra\r\n");
    EXPECT_EQ(w.Edit1->text(), "Auto");  // the second praha is known now
    w.Button4->click();
    EXPECT_EQ(f.readList("pravopis/cz.dic"), "\r\nauto\r\npraha\r\nQV\r\nzebra\r\n");
    EXPECT_EQ(w.state().position, 0);  // the end was reached
}

TEST(SpellingChecker, ReplaceSelectsTheReplacementAndNextGoesOnAfterIt) {
    ProofingFixture f;
    f.start();
    f.newDocument("abc def ghi");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    ASSERT_EQ(w.Edit1->text(), "abc");
    w.Edit1->setText("wxyz");
    w.Button3->click();
    EXPECT_EQ(f.editor()->wholeText(), "wxyz def ghi");
    EXPECT_EQ(f.selection(), "wxyz");
    EXPECT_EQ(w.state().position, 4);
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "def");
    EXPECT_EQ(f.editor()->selStart(), 5);
}

TEST(SpellingChecker, PastTheLastWordTheEmptyWordIsLookedUp) {
    ProofingFixture f;
    f.writeList("cz", "abc\r\n");  // a list without the empty word
    f.start();
    f.newDocument("abc\n");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    // "abc", a break and an empty paragraph: the proofing length counts the break twice.
    EXPECT_EQ(f.form->proofingLength(), 5);
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(f.editor()->selStart(), 4);
    EXPECT_EQ(f.editor()->selLength(), 0);
    EXPECT_EQ(w.state().position, 5);
    // With the empty word in the list the check runs to its end.
    f.writeList("cz", "\r\nabc\r\n");
    chooseCode(w, "sk");
    chooseCode(w, "cz");
    w.Button1->click();
    EXPECT_EQ(w.state().position, 0);
}

TEST(SpellingChecker, ACodeTakesEffectOnlyWhenConfirmed) {
    ProofingFixture f;
    f.start();
    proofing::TForm9 &w = f.form9();
    QLineEdit *edit = w.ComboBox1->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "de");
    // Typing changes nothing: no list for "d" or "de", the list and the setting stay.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("pravopis/d.dic")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("pravopis/de.dic")));
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/cz.dic"));
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "pravopisjazyk", "none"), "none");
    // Enter confirms: an offered code's list is made and the code is stored.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(f.dir.read("pravopis/de.dic"), "\r\nQV\r\n");
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/de.dic"));
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "pravopisjazyk"), "de");
    // Leaving the box confirms too; a code chosen from the list at once.
    edit->selectAll();
    QTest::keyClicks(edit, "sk");
    emit edit->editingFinished();
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/sk.dic"));
    // Picking from the drop-down list: the box shows the item, then reports it chosen.
    const int en = w.ComboBox1->findText("en");
    w.ComboBox1->setCurrentIndex(en);
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/sk.dic"));
    emit w.ComboBox1->activated(en);
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/en.dic"));
}

TEST(SpellingChecker, ANewCodesListStopsAtEveryWordButQV) {
    ProofingFixture f;
    f.start();
    f.newDocument("QV abc qv Praha");
    proofing::TForm9 &w = f.form9();
    chooseCode(w, "xx");
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/xx.dic"));
    f.item("Pravopis1")->trigger();
    QStringList stops;
    for (int i = 0; i < 5 && !(stops.size() && w.state().position == 0); ++i) {
        stops << w.Edit1->text();
        w.Button2->click();
    }
    EXPECT_EQ(stops, QStringList({"abc", "Praha"}));
    // A code that is not offered makes no file until a word goes into its list.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("pravopis/xx.dic")));
    w.Button1->click();
    ASSERT_EQ(w.Edit1->text(), "abc");
    w.Button4->click();
    EXPECT_EQ(f.readList("pravopis/xx.dic"), "\r\nabc\r\nQV\r\n");
}

TEST(SpellingChecker, AnUnusableCodeOrFolderIsReportedAndThePreviousListStays) {
    ProofingFixture f;
    f.writeList("cz", "\r\nQV\r\npraha\r\n");
    f.start();
    proofing::TForm9 &w = f.form9();
    chooseCode(w, "../x");
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages().at(0).contains("../x.dic"));
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/cz.dic"));
    EXPECT_TRUE(w.wordList().contains(u"Praha"));
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "pravopisjazyk", "none"), "none");
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("x.dic")));

    // A list that cannot be written: the word stays in memory, the error is shown and the
    // buttons stay disabled until the checker is opened again.
    f.newDocument("Brno");
    f.item("Pravopis1")->trigger();
    ASSERT_EQ(w.Edit1->text(), "Brno");
    QDir(f.dir.file("pravopis")).removeRecursively();
    f.dir.write("pravopis", "a file where the folder was");
    f.prompts.clear();
    w.Button4->click();
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages().at(0).contains("Cannot create file"));
    EXPECT_TRUE(w.wordList().contains(u"brno"));
    EXPECT_FALSE(w.Button2->isEnabled());
    f.item("Pravopis1")->trigger();
    EXPECT_TRUE(w.Button2->isEnabled());
}

TEST(SpellingChecker, AddAllAddsEveryFurtherUnknownWordOnceAndWritesTheList) {
    ProofingFixture f;
    f.start();
    f.newDocument("bbb aaa Ccc bbb aaa QV ddd");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    ASSERT_EQ(w.Edit1->text(), "bbb");
    w.Button5->click();
    EXPECT_EQ(f.readList("pravopis/cz.dic"), "\r\naaa\r\nbbb\r\nccc\r\nddd\r\nQV\r\n");
    EXPECT_EQ(w.Edit1->text(), "");
    EXPECT_EQ(w.state().position, 0);
    EXPECT_TRUE(w.Button2->isEnabled());
}

TEST(SpellingChecker, ChangingTheTabStartsAtTheTopOfTheNewDocument) {
    ProofingFixture f;
    f.start();
    f.newDocument("one two");
    f.newDocument("three four five");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    w.Button2->click();
    ASSERT_EQ(w.Edit1->text(), "four");
    QTabBar *bar = f.tabs().control()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    ASSERT_EQ(f.tabs().activeIndex(), 0);
    EXPECT_EQ(w.state().position, 0);
    EXPECT_EQ(f.form->proofingLength(), 7);
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "one");
}

TEST(SpellingChecker, TheSystemDictionaryKnowsInflectedFormsAndSuggests) {
    if (proofing::SystemDictionary::find("cz").isEmpty())
        GTEST_SKIP() << "no cs_CZ dictionary installed";
    ProofingFixture f("[NASTAVENI]\r\n");
    f.start();
    f.newDocument(u8("Hradem prošel hradm"));
    proofing::TForm9 &w = f.form9();
    ASSERT_TRUE(w.CheckBox1->isChecked());
    f.item("Pravopis1")->trigger();
    EXPECT_EQ(w.Edit1->text(), "hradm");
    const auto found = w.ListBox1->findItems("hradem", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, w.ListBox1->visualItemRect(found.at(0)).center());
    EXPECT_EQ(w.Edit1->text(), "hradem");
    // Turned off, the checker is the word list's alone; the choice is stored.
    w.CheckBox1->click();
    EXPECT_FALSE(IniFile(f.settingsPath()).readBool("NASTAVENI", "pravopisslovniky", true));
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), "Hradem");
    EXPECT_EQ(w.ListBox1->count(), 0);
}

// Through the window as the user works it: the keyboard never lands in the code box, so a
// replacement typed after a step goes into the word field and renames no word list.
TEST(SpellingChecker, AfterEachStepTheKeyboardIsInTheWordField) {
    ProofingFixture f;
    f.start();
    f.form->show();
    f.newDocument("abc def ghi");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.Edit1->text(), "abc");
    EXPECT_EQ(w.focusWidget(), w.Edit1);

    // "najít další" from the keyboard, then "přidat" by the mouse.
    w.Button2->setFocus();
    QTest::keyClick(w.Button2, Qt::Key_Space);
    ASSERT_EQ(w.Edit1->text(), "def");
    EXPECT_EQ(w.focusWidget(), w.Edit1);
    EXPECT_TRUE(w.Edit1->hasSelectedText());
    QTest::mouseClick(w.Button4, Qt::LeftButton);
    ASSERT_EQ(w.Edit1->text(), "ghi");
    EXPECT_EQ(w.focusWidget(), w.Edit1);

    // Typing goes over the word.
    QTest::keyClicks(w.focusWidget(), "mlko");
    EXPECT_EQ(w.Edit1->text(), "mlko");
    EXPECT_EQ(w.code(), "cz");
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/cz.dic"));
    QDir lists(f.dir.file("pravopis"));
    EXPECT_EQ(lists.entryList(QDir::Files), QStringList({"cz.dic"}));
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "pravopisjazyk", "none"), "none");

    // "vyměnit" and the end of the document leave the keyboard there too.
    QTest::mouseClick(w.Button3, Qt::LeftButton);
    EXPECT_EQ(f.editor()->wholeText(), "abc def mlko");
    EXPECT_EQ(w.focusWidget(), w.Edit1);
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    EXPECT_FALSE(w.Label1->isHidden());
    EXPECT_EQ(w.focusWidget(), w.Edit1);
}

TEST(SpellingChecker, TheEndTextComesFromTheLanguageFile) {
    ProofingFixture f;
    f.writeLanguage("gb.ini", "[NASTAVENI]\r\nkontroladokoncena=Check complete\r\n");
    f.writeSettings("[NASTAVENI]\r\npravopisslovniky=0\r\njazyk=gb.ini\r\n");
    f.start();
    f.newDocument("abc");
    proofing::TForm9 &w = f.form9();
    f.item("Pravopis1")->trigger();
    w.Button2->click();
    EXPECT_FALSE(w.Label1->isHidden());
    EXPECT_EQ(w.Label1->text(), "Check complete");
}
