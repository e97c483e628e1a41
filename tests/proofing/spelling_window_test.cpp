#include "proofing_window_fixture.h"

#include "documents/document_tabs.h"
#include "proofing/system_dictionary.h"

#include <QTabBar>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::ProofingFixture;

namespace {
QString u8(const char *s) { return QString::fromUtf8(s); }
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

TEST(SpellingChecker, StopsAtUnknownWordsSelectingThemAndRunsToTheEndWithoutAMessage) {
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
    w.Button2->click();
    EXPECT_EQ(w.Edit1->text(), "def");
    EXPECT_EQ(w.state().position, 15);
    w.Button2->click();  // the end
    EXPECT_EQ(w.state().position, 0);
    EXPECT_EQ(w.Gauge1->value(), 0);
    EXPECT_EQ(w.Edit1->text(), "def");
    EXPECT_TRUE(w.Button2->isEnabled());
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    // Start again: from the top.
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), "abc");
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
    w.ComboBox1->setCurrentText("sk");
    w.ComboBox1->setCurrentText("cz");
    w.Button1->click();
    EXPECT_EQ(w.state().position, 0);
}

TEST(SpellingChecker, TypingACodeLetterByLetterMakesEachListAndStoresTheLastCode) {
    ProofingFixture f;
    f.start();
    proofing::TForm9 &w = f.form9();
    QLineEdit *edit = w.ComboBox1->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "de");
    EXPECT_EQ(f.dir.read("pravopis/d.dic"), "\r\nQV\r\n");
    EXPECT_EQ(f.dir.read("pravopis/de.dic"), "\r\nQV\r\n");
    EXPECT_EQ(w.wordListPath(), f.dir.file("pravopis/de.dic"));
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "pravopisjazyk"), "de");
}

TEST(SpellingChecker, ANewCodesListStopsAtEveryWordButQV) {
    ProofingFixture f;
    f.start();
    f.newDocument("QV abc qv Praha");
    proofing::TForm9 &w = f.form9();
    w.ComboBox1->setCurrentText("xx");
    ASSERT_TRUE(QFileInfo::exists(f.dir.file("pravopis/xx.dic")));
    f.item("Pravopis1")->trigger();
    QStringList stops;
    for (int i = 0; i < 5 && !(stops.size() && w.state().position == 0); ++i) {
        stops << w.Edit1->text();
        w.Button2->click();
    }
    EXPECT_EQ(stops, QStringList({"abc", "Praha"}));
}

TEST(SpellingChecker, AnUnusableCodeOrFolderIsReportedAndThePreviousListStays) {
    ProofingFixture f;
    f.writeList("cz", "\r\nQV\r\npraha\r\n");
    f.start();
    proofing::TForm9 &w = f.form9();
    w.ComboBox1->setCurrentText("../x");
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
