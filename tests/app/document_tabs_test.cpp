// Closing an unsaved document asks first and never loses it on a cancel; another tab's
// counts and format replace the previous tab's as soon as it becomes active.
#include "main_window_fixture.h"

#include "platform/instance/receive_hand_over.h"
#include "platform/ui/progress_gauge.h"

#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

namespace {

// One row of the close test. It holds the answer to the save question and whether the save dialog
// after a Yes picks a file. It also holds the expected outcome: whether the tab closes, and
// whether a second prompt, the save dialog, was shown.
struct CloseCase {
    const char *name;
    MessageAnswer answer;       // to "save changes?"
    bool saveDialogAnswered;    // the save dialog (only after Save) chooses a file
    bool closes;
    bool saveDialogShown;
};

class CloseUnsaved : public ::testing::TestWithParam<CloseCase> {};

}  // namespace

// Answers are queued before Zavrit1 is clicked, since the question is asked during the click. The
// text goes into a fresh untitled tab, so it is unsaved and its caption is the untitled title
// "nový" that the question ends with.
TEST_P(CloseUnsaved, AsksAndKeepsTheTabUnlessSavedOrDiscarded) {
    const CloseCase &c = GetParam();
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    f.type("precious text");
    f.prompts.answerBox(c.answer);
    if (c.saveDialogAnswered)
        f.prompts.answerFile(f.dir.file("kept.txt"), 1);
    click(f.item("Zavrit1"));

    ASSERT_FALSE(f.prompts.shown().isEmpty());
    const auto &question = f.prompts.shown().front();
    EXPECT_EQ(question.kind, "box");
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Uložit změny dokumentu?"))) << question.text.toStdString();
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("nový")));
    EXPECT_EQ(f.prompts.shown().size(), c.saveDialogShown ? 2 : 1);
    EXPECT_EQ(f.tabs().count(), c.closes ? 0 : 1);
    if (!c.closes)
        EXPECT_EQ(f.editor()->wholeText(), "precious text");
    // The file exists only when the save dialog chose it: Yes followed by a cancelled dialog
    // writes nothing and keeps the tab.
    EXPECT_EQ(QFile::exists(f.dir.file("kept.txt")), c.saveDialogAnswered);
    if (c.saveDialogAnswered)
        EXPECT_EQ(f.dir.read("kept.txt"), QByteArray("precious text"));
}

// Cancel keeps the tab after one prompt; Yes without a file keeps it after two; Yes with a file
// closes it and writes kept.txt; No closes it and writes nothing. The lambda names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(Answers, CloseUnsaved,
                         ::testing::Values(CloseCase{"Cancel", MessageAnswer::Cancel, false, false, false},
                                           CloseCase{"SaveThenCancelTheDialog", MessageAnswer::Yes, false, false, true},
                                           CloseCase{"SaveToAFile", MessageAnswer::Yes, true, true, true},
                                           CloseCase{"DontSave", MessageAnswer::No, false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A file opened from disk counts as saved, so closing it must show no prompt at all.
TEST(CloseUnsaved, ASavedTabClosesWithoutAQuestion) {
    MainWindowFixture f;
    const QString path = f.dir.write("a.txt", "alpha");
    f.start();
    f.form->files().openHandedOverPath(path);
    ASSERT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    click(f.item("Zavrit1"));
    EXPECT_TRUE(f.prompts.shown().isEmpty());
    EXPECT_EQ(f.tabs().count(), 0);
}

// Three unsaved tabs T0 to T2, with the first active. The first answer, No, closes T0; the second,
// Cancel, stops on T1. So T1 and T2 remain, exactly two questions were asked, and Zavrit1 stays
// enabled.
TEST(CloseUnsaved, CloseAllStopsAtTheFirstCancelAndKeepsTheRest) {
    MainWindowFixture f;
    f.start();
    for (int i = 0; i < 3; ++i) {
        click(f.item("Noveokno1"));
        f.type(QStringLiteral("text %1").arg(i));
    }
    f.tabs().control()->setCurrentIndex(0);
    f.prompts.answerBox(MessageAnswer::No);
    f.prompts.answerBox(MessageAnswer::Cancel);
    click(f.item("Zavritvse1"));
    EXPECT_EQ(f.prompts.shown().size(), 2);
    EXPECT_EQ(f.tabNames(), QStringList({"T1", "T2"}));
    EXPECT_TRUE(f.enabled("Zavrit1"));
}

// The opened file becomes T0 and the untitled tab T1; with T0 active, closing the window must
// still ask about T1 and bring it to the front.
TEST(CloseUnsaved, ShutDownCancelledKeepsTheProgramRunningAndWritesNothing) {
    MainWindowFixture f;
    const QString saved = f.dir.write("doc.txt", "x");
    f.writeSettings("[NASTAVENI]\r\nokno=0\r\n");
    f.start();
    f.form->files().openHandedOverPath(saved);
    click(f.item("Noveokno1"));
    f.type("unsaved");
    f.tabs().control()->setCurrentIndex(0);

    f.prompts.answerBox(MessageAnswer::Cancel);
    EXPECT_FALSE(f.form->close());
    EXPECT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(f.tabs().activeTab()->objectName(), "T1");  // the tab asked about is shown
    // jazyk is written at shutdown, as the second half shows, so its absence proves the cancelled
    // close stored no settings.
    EXPECT_FALSE(IniFile(f.settingsPath()).valueExists("NASTAVENI", "jazyk"));

    // Don't save: the program ends, the session names both tabs, nothing more is asked.
    f.prompts.clear();
    f.prompts.answerBox(MessageAnswer::No);
    EXPECT_TRUE(f.form->close());
    // Prompts were cleared, so the single entry is the one question of this second close; the
    // saved T0 asks nothing.
    EXPECT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.tabs().count(), 0);
    IniFile s(f.settingsPath());
    EXPECT_EQ(s.readString("NASTAVENI", "jazyk"), "cz");
    EXPECT_EQ(s.readInteger("PANELY", "pocet", -1), 2);
    EXPECT_EQ(s.readString("PANELY", "panel0"), saved);
}

// The first tab gets 64 bold characters with the caret at 10, inside the bold run; the second gets
// 45 plain ones. Switching back must show the first tab's count, bold state and undo ability.
TEST(ActiveTab, CountsFormatAndUndoFollowTheTabThatBecomesActive) {
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    f.type(QString(64, u'a'));
    QTextCursor all = f.editor()->textCursor();
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    f.editor()->setSelStart(10);
    QWidget *first = f.tabs().activeTab();

    click(f.item("Noveokno1"));
    f.type(QString(45, u'b'));
    EXPECT_TRUE(f.form->statusPanel(1).contains(QStringLiteral(" : 45 "))) << f.form->statusPanel(1).toStdString();
    EXPECT_FALSE(f.item("BoldBtn")->isChecked());
    // The second tab's undo history is emptied and RichChange refreshes the commands, so Zpet1 is
    // off here. It must come back on for the first tab, whose typing and formatting can still be
    // undone.
    f.editor()->document()->clearUndoRedoStacks();
    f.editor()->document()->setModified(false);
    f.form->RichChange();
    EXPECT_FALSE(f.enabled("Zpet1"));

    // Marking the first tab saved before switching shows that status panel 0 takes its mark from
    // the newly active tab.
    f.tabs().setSaved(first, true);
    f.tabs().control()->setCurrentIndex(0);
    EXPECT_TRUE(f.form->statusPanel(1).contains(QStringLiteral(" : 64 "))) << f.form->statusPanel(1).toStdString();
    EXPECT_TRUE(f.item("BoldBtn")->isChecked());
    EXPECT_TRUE(f.enabled("Zpet1"));
    EXPECT_EQ(f.form->statusPanel(0), "");  // the tab is marked saved; the status bar agrees
    EXPECT_TRUE(f.tabs().isSaved(first));  // looking at a document does not change it
}

// Five characters, "plain", are made bold through the format bar; undo, redo and the editor's
// Ctrl+Z must each leave the bold button matching the text at the caret.
TEST(ActiveTab, UndoAndRedoRefreshTheFormatBar) {
    MainWindowFixture f;
    f.start();
    f.form->resize(800, 600);
    f.form->show();
    (void)QTest::qWaitForWindowExposed(f.form.get());
    click(f.item("Noveokno1"));
    f.type("plain words");
    f.editor()->setSelStart(0);
    f.editor()->setSelLength(5);
    click(f.item("BoldBtn"));
    ASSERT_TRUE(f.item("BoldBtn")->isChecked());
    ASSERT_EQ(f.editor()->textCursor().charFormat().fontWeight(), QFont::Bold);

    click(f.item("Zpet1"));
    EXPECT_NE(f.editor()->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(f.item("BoldBtn")->isChecked());
    click(f.item("Odvolatzpet1"));
    EXPECT_TRUE(f.item("BoldBtn")->isChecked());

    // The editor's own keys do the same.
    f.editor()->setFocus();
    QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(f.item("BoldBtn")->isChecked());
}

// Fifteen tabs with long paths do not fit a 700 pixel wide window, so the tab control scrolls.
// Each tab shows only its file name, at full width, with the whole path as tool tip and as its
// stored caption.
TEST(TabCaptions, ManyTabsShowTheirFileNamesWithTheWholePathAsToolTip) {
    MainWindowFixture f;
    f.start();
    f.form->resize(700, 500);
    f.form->show();
    (void)QTest::qWaitForWindowExposed(f.form.get());
    QStringList paths;
    for (int i = 0; i < 15; ++i) {
        click(f.item("Noveokno1"));
        paths << QStringLiteral("/tmp/documents of a project/chapter %1.txt").arg(i);
        f.tabs().setCaption(f.tabs().activeTab(), paths.back());
    }
    QTabBar *bar = f.tabs().control()->tabBar();
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(bar->tabText(i), QStringLiteral("chapter %1.txt").arg(i));
        EXPECT_EQ(bar->tabToolTip(i), paths[i]);
        EXPECT_EQ(f.tabs().caption(f.tabs().tab(i)), paths[i]);
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << i;
    }
    EXPECT_TRUE(f.tabs().control()->usesScrollButtons());
    // An untitled tab shows its title; a name wider than a tab may be is shortened in the middle.
    click(f.item("Noveokno1"));
    EXPECT_EQ(bar->tabText(15), QStringLiteral("nový"));
    // 200 letters plus ".txt" are wider than a tab may be, so the text is cut in the middle,
    // marked with an ellipsis character, and keeps the extension at its end.
    const QString longName = QString(200, u'x') + QStringLiteral(".txt");
    f.tabs().setCaption(f.tabs().activeTab(), QStringLiteral("/tmp/") + longName);
    EXPECT_TRUE(bar->tabText(15).contains(QChar(0x2026)));
    EXPECT_TRUE(bar->tabText(15).endsWith(QStringLiteral(".txt")));
}

// The gauge is left at 93 before a hand-over of a file that does not exist. The handler records
// the last value the gauge reported, which must be 0, and the gauge must end hidden at 0.
TEST(HandOver, TheProgressBarStartsAtZero) {
    MainWindowFixture f;
    f.start();
    f.form->gauge().setProgress(93);
    int shownAt = -1;
    QObject::connect(&f.form->gauge(), &QProgressBar::valueChanged, [&](int v) { shownAt = v; });
    instance::receiveHandOver(*f.form, f.dir.file("missing.txt"));
    EXPECT_EQ(shownAt, 0);
    EXPECT_EQ(f.form->gauge().value(), 0);
    EXPECT_FALSE(f.form->gauge().isVisible());
}
