/*
 * Drives the main window through the fixture and checks several areas: startup from settings and
 * the command line, shutdown writing settings and the session, tab naming, closing and dragging,
 * link handling, which commands are enabled, the status bar, keyboard styles, language files, the
 * default font and how labels show text. Each test gets a fresh program folder of its own. Answers
 * to questions are queued on the scripted prompts before the click that asks them. Tests that need
 * a second start call start again on the same fixture, so the new window reads the settings file
 * the first one wrote at shutDown.
 */
#include "main_window_fixture.h"

#include "platform/shell/link_check.h"
#include "platform/ui/plain_text.h"

#include <functional>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

// With no settings file the window takes its defaults; languageName "cz" without an extension
// stands for the built-in texts, unlike "cz.ini" when the shipped file is present.
TEST(MainWindowStartup, WithoutSettingsFileComesUpMaximizedWithBothBarsInfoOnAndNoSession) {
    MainWindowFixture f;
    TForm1 &form = f.start();
    EXPECT_EQ(form.windowTitle(), "RU4 0.873");
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.findChild<QToolBar *>("SpeedBar")->isHidden());
    EXPECT_FALSE(form.findChild<QToolBar *>("FormatBar")->isHidden());
    EXPECT_TRUE(f.item("Zobrazinfo1")->isChecked());
    EXPECT_TRUE(form.infoToggle());
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_TRUE(f.shell->opened.isEmpty());
    // Czech built-in texts.
    EXPECT_EQ(form.menu("Soubor1")->title(), "soubor");
    EXPECT_EQ(f.item("nahled501")->text(), QStringLiteral("náhled 50%"));
    EXPECT_EQ(f.item("Noveokno1")->text(), QStringLiteral("nové okno"));
    EXPECT_EQ(form.languageName(), "cz");
}

TEST(MainWindowStartup, BrokenSettingsFileGivesTheDefaults) {
    MainWindowFixture f;
    // The length 30 is passed so the embedded zero bytes stay in the data; an unreadable file must
    // give the same defaults as a missing one.
    f.writeSettings(QByteArray("\x00\xff\xfe[NASTAVENI\nokno\npanel1=abc\n\x01\x02", 30));
    TForm1 &form = f.start();
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.findChild<QToolBar *>("SpeedBar")->isHidden());
    EXPECT_EQ(form.menu("Soubor1")->title(), "soubor");
}

// b.txt is never written, so panel1 is skipped and two tabs open; the last one opened is active,
// so the editor shows "third". After start the panel entries are gone from the file while pocet
// stays at 3.
TEST(MainWindowStartup, RestoresTheSessionSkippingMissingFilesAndDropsTheList) {
    MainWindowFixture f;
    const QString a = f.dir.write("a.txt", "first");
    const QString c = f.dir.write("c.txt", "third");
    f.writeSettings("[PANELY]\r\npocet=3\r\npanel0=" + a.toUtf8() + "\r\npanel1=" + f.dir.file("b.txt").toUtf8() +
                    "\r\npanel2=" + c.toUtf8() + "\r\n");
    f.start();
    EXPECT_TRUE(f.shell->opened.isEmpty());  // opened by this window, no second copy started
    ASSERT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), a);
    EXPECT_EQ(f.editor()->wholeText(), "third");
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().tab(1)));
    IniFile settings(f.settingsPath());
    EXPECT_EQ(settings.readInteger("PANELY", "pocet", -1), 3);
    EXPECT_TRUE(settings.readSection("PANELY") == QStringList({"pocet"}));
}

// The path holds a space, so it arrives as several arguments; start must join them with single
// spaces into the one path and open it in this window.
TEST(MainWindowStartup, CommandLineArgumentsJoinIntoOnePath) {
    MainWindowFixture f;
    const QString path = f.dir.write("my notes.txt", "hello");
    const QStringList pieces = path.split(u' ');
    f.start(pieces);
    EXPECT_TRUE(f.shell->opened.isEmpty());  // opened by this window, no second copy started
    ASSERT_EQ(f.tabs().count(), 1);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), path);
    EXPECT_EQ(f.editor()->wholeText(), "hello");
}

// A missing file is handed to the shell with " [directory not found]" appended, and no tab opens.
TEST(MainWindowStartup, MissingCommandLineFileReachesTheShellMarked) {
    MainWindowFixture f;
    f.start({f.dir.file("gone.txt")});
    EXPECT_EQ(f.shell->opened, QStringList({f.dir.file("gone.txt") + " [directory not found]"}));
    EXPECT_EQ(f.tabs().count(), 0);
}

// okno=0 starts the window unmaximized. The first close answers Yes for the untitled tab but
// queues no file, so the save dialog is cancelled, close() returns false and both tabs stay; the
// No queued afterwards lets shutDown end the program.
TEST(MainWindowShutdown, WritesEverySettingAndTheSessionAndTheNextStartRestoresTheWindow) {
    MainWindowFixture f;
    const QString saved = f.dir.write("doc.txt", "x");
    f.writeSettings("[NASTAVENI]\r\nokno=0\r\nVleva=40\r\nNahore=30\r\n");
    {
        TForm1 &form = f.start();
        EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
        click(f.item("Panel21"));  // hide the format bar
        click(f.item("Zobrazinfo1"));
        f.form->files().openHandedOverPath(saved);
        click(f.item("Noveokno1"));  // an untitled tab: asked about at close
        f.form->move(50, 60);
        // Save, then a cancelled save dialog: the program keeps running.
        f.prompts.answerBox(MessageAnswer::Yes);
        EXPECT_FALSE(f.form->close());
        EXPECT_EQ(f.tabs().count(), 2);
        f.prompts.answerBox(MessageAnswer::No);  // don't save
        f.shutDown();
    }
    IniFile s(f.settingsPath());
    // Each read's default would fail its check, so a missing key cannot pass unnoticed; Vleva and
    // Nahore must hold the 50, 60 of the move, not the stored 40, 30.
    EXPECT_FALSE(s.readBool("NASTAVENI", "okno", true));
    EXPECT_EQ(s.readInteger("NASTAVENI", "Vleva", -1), 50);
    EXPECT_EQ(s.readInteger("NASTAVENI", "Nahore", -1), 60);
    EXPECT_EQ(s.readString("NASTAVENI", "jazyk"), "cz");
    EXPECT_FALSE(s.readBool("NASTAVENI", "zobrazinfo", true));
    EXPECT_TRUE(s.readBool("NASTAVENI", "panel1", false));
    EXPECT_FALSE(s.readBool("NASTAVENI", "panel2", true));
    EXPECT_EQ(s.readInteger("PANELY", "pocet", -1), 2);
    EXPECT_EQ(s.readString("PANELY", "panel0"), saved);
    // Untitled tabs are stored in the session under their caption as well.
    EXPECT_EQ(s.readString("PANELY", "panel1"), QStringLiteral("nový"));
    // Saving the untitled tab at close offered the save-as dialog with its title and the "*.*"
    // type.
    const auto &shown = f.prompts.shown();
    // Three prompts: the save question, the save dialog that was cancelled, and the question of
    // the final close.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, "box");
    EXPECT_EQ(shown[1].kind, "save");
    EXPECT_EQ(shown[1].request.fileName, QStringLiteral("nový"));
    EXPECT_EQ(shown[1].request.filterIndex, 23);
    EXPECT_EQ(shown[2].kind, "box");

    // A second start on the same fixture reads the file just written: unmaximized at 50, 60,
    // format bar hidden and info off.
    TForm1 &again = f.start();
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.pos(), QPoint(50, 60));
    EXPECT_TRUE(again.findChild<QToolBar *>("FormatBar")->isHidden());
    EXPECT_FALSE(again.infoToggle());
    // The saved document is back; the untitled entry opens nothing.
    ASSERT_EQ(f.tabs().count(), 1);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), saved);
}

// pocet claims 2147483647 entries, numbered keys come out of order with 2000 stale ones among
// them, and panelx carries no number. Only existing files are opened, in number order: panel3 (c)
// before panel7 (a). Afterwards only the numbered keys are removed, leaving pocet and panelx.
TEST(MainWindowStartup, AnyStoredCountRestoresOnlyTheEntriesThereInTheirOrder) {
    MainWindowFixture f;
    const QString a = f.dir.write("a.txt", "first");
    const QString c = f.dir.write("c.txt", "third");
    QByteArray settings = "[PANELY]\r\npocet=2147483647\r\npanel7=" + a.toUtf8() + "\r\npanel3=" + c.toUtf8() +
                          "\r\npanelx=" + a.toUtf8() + "\r\n";
    for (int n = 10; n < 2010; ++n)  // entries whose files are gone
        settings += "panel" + QByteArray::number(n) + "=" + f.dir.file("gone.txt").toUtf8() + "\r\n";
    f.writeSettings(settings);
    f.start();
    EXPECT_TRUE(f.shell->opened.isEmpty());
    ASSERT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), c);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(1)), a);
    IniFile stored(f.settingsPath());
    EXPECT_EQ(stored.readSection("PANELY"), QStringList({"pocet", "panelx"}));
}

// Stored maximized at 40, 30; minimizing before shutdown must still store okno as true and leave
// the stored position as it was.
TEST(MainWindowShutdown, MaximizedWindowKeepsTheLastNormalPosition) {
    MainWindowFixture f;
    f.writeSettings("[NASTAVENI]\r\nokno=1\r\nVleva=40\r\nNahore=30\r\n");
    f.start();
    f.form->setWindowState(Qt::WindowMinimized);
    f.shutDown();
    IniFile s(f.settingsPath());
    EXPECT_TRUE(s.readBool("NASTAVENI", "okno", false));
    EXPECT_EQ(s.readInteger("NASTAVENI", "Vleva", -1), 40);
    EXPECT_EQ(s.readInteger("NASTAVENI", "Nahore", -1), 30);
}

// Coordinates outside every screen put the window at the top left of the primary screen's
// available area.
TEST(MainWindowStartup, PositionOutsideEveryScreenComesBackOntoThePrimaryScreen) {
    MainWindowFixture f;
    f.writeSettings("[NASTAVENI]\r\nokno=0\r\nVleva=-30000\r\nNahore=40000\r\n");
    TForm1 &form = f.start();
    EXPECT_EQ(form.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
}

// Tab names count up and are not reused: after T1 closes, the next new tab is T3. The four No
// answers cover the two single closes plus the two tabs left for Zavritvse1. Closing the middle
// tab activates its right neighbour; closing the rightmost activates the first.
TEST(DocumentTabs, NamesAreNeverReusedAndClosingActivatesTheNextTab) {
    MainWindowFixture f;
    f.start();
    for (int i = 0; i < 3; ++i)
        click(f.item("Noveokno1"));
    EXPECT_EQ(f.tabNames(), QStringList({"T0", "T1", "T2"}));
    EXPECT_EQ(f.editor()->objectName(), "EditorT2");
    EXPECT_EQ(f.form->registry().find("editort1")->objectName(), "EditorT1");  // letter case ignored
    for (int i = 0; i < 4; ++i)
        f.prompts.answerBox(MessageAnswer::No);  // every close below: don't save
    f.tabs().control()->setCurrentIndex(1);
    click(f.item("Zavrit1"));
    EXPECT_EQ(f.tabNames(), QStringList({"T0", "T2"}));
    EXPECT_EQ(f.tabs().activeTab()->objectName(), "T2");
    EXPECT_EQ(f.form->registry().find("EditorT1"), nullptr);
    click(f.item("Noveokno1"));
    EXPECT_EQ(f.tabNames(), QStringList({"T0", "T2", "T3"}));
    click(f.item("Zavrit1"));  // the rightmost: the first becomes active
    EXPECT_EQ(f.tabs().activeTab()->objectName(), "T0");
    click(f.item("Zavritvse1"));
    EXPECT_EQ(f.tabs().count(), 0);
    // Pocetlistu1 reports the tab count as a message, here 0.
    click(f.item("Pocetlistu1"));
    EXPECT_EQ(f.prompts.messages().back(), "0");
}

// A new tab shows the untitled caption, carries a hidden field reading "neulozeno" and is
// highlighted as unsaved.
TEST(DocumentTabs, NewTabIsUntitledUnsavedAndHighlighted) {
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    QWidget *sheet = f.tabs().activeTab();
    EXPECT_EQ(f.tabs().caption(sheet), QStringLiteral("nový"));
    EXPECT_EQ(f.tabs().savedFieldOf(sheet)->text(), "neulozeno");
    EXPECT_TRUE(f.tabs().savedFieldOf(sheet)->isHidden());
    EXPECT_TRUE(f.tabs().isHighlighted(sheet));
}

// Typing "x" at the caret left at 3 turns "hello world" into "helxlo world". Saving at close
// offers the dialog with the document's own path and writes the changed text to the file the
// dialog returns.
TEST(DocumentTabs, CaretMoveLeavesASavedDocumentSavedAndAChangeOffersSavingAtClose) {
    MainWindowFixture f;
    const QString path = f.dir.write("a.txt", "hello world");
    f.start();
    f.form->files().openHandedOverPath(path);
    QWidget *sheet = f.tabs().activeTab();
    EXPECT_TRUE(f.tabs().isSaved(sheet));
    EXPECT_FALSE(f.tabs().isHighlighted(sheet));
    // A freshly opened document is not modified and has nothing to undo or redo.
    EXPECT_EQ(f.form->statusPanel(0), "");
    for (const char *n : {"Zpet1", "UndoBtn", "Odvolatzpet1", "RedoBtn"})
        EXPECT_FALSE(f.enabled(n)) << n;
    // Moving the caret only looks at the document.
    f.editor()->setSelStart(3);
    EXPECT_TRUE(f.tabs().isSaved(sheet));
    EXPECT_FALSE(f.tabs().isHighlighted(sheet));
    EXPECT_EQ(f.form->statusPanel(0), "");
    // A change marks it, in the tab and the status bar alike.
    f.type("x");
    EXPECT_FALSE(f.tabs().isSaved(sheet));
    EXPECT_TRUE(f.tabs().isHighlighted(sheet));
    EXPECT_EQ(f.form->statusPanel(0), f.form->messages().text(5));
    f.prompts.answerBox(MessageAnswer::Yes);  // save changes
    f.prompts.answerFile(f.dir.file("b.txt"), 3);
    click(f.item("Zavrit1"));
    EXPECT_EQ(f.prompts.shown().back().request.fileName, path);
    EXPECT_EQ(f.prompts.shown().back().request.filterIndex, 3);
    EXPECT_EQ(f.dir.read("b.txt"), QByteArray("helxlo world"));
    EXPECT_EQ(f.tabs().count(), 0);
}

// A press on the first tab and a release over the third moves T0 to the end; a release beyond the
// bar's right edge leaves the order as it was.
TEST(DocumentTabs, DraggingMovesTheActiveTabToTheReleasePoint) {
    MainWindowFixture f;
    f.start();
    f.form->resize(800, 600);
    f.form->show();
    for (int i = 0; i < 3; ++i)
        click(f.item("Noveokno1"));
    QTabBar *bar = f.tabs().control()->tabBar();
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(f.tabNames(), QStringList({"T1", "T2", "T0"}));
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() + 40, bar->height() / 2));
    EXPECT_EQ(f.tabNames(), QStringList({"T1", "T2", "T0"}));
}

// Only the left button opens a link; the right button leaves the shell unused.
TEST(DocumentTabs, LeftClickOnALinkOpensItAndOtherButtonsDoNot) {
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    emit f.editor()->linkClicked("https://example.org", Qt::RightButton);
    EXPECT_TRUE(f.shell->opened.isEmpty());
    emit f.editor()->linkClicked("https://example.org", Qt::LeftButton);
    EXPECT_EQ(f.shell->opened, QStringList({"https://example.org"}));
}

// Each link is clicked on its own with the shell's list emptied first, so a count of 1 or 0 tells
// whether that link alone was opened.
TEST(DocumentTabs, LinksToProgramsOrUnknownSchemesAreNotOpened) {
    MainWindowFixture f;
    const QString text = f.dir.write("readme.txt", "x");
    const QString program = f.dir.write("run.sh", "#!/bin/sh\n");
    // Giving the owner execute permission makes run.sh a program, which must not open, whether
    // named by path or by file URL.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        QString link;
        bool opens;
    };
    const Case cases[] = {{"http://example.org/a", true}, {"www.example.org", true},  {"mailto:a@b.cz", true},
                          {"file://" + text, true},       {"file://" + program, false}, {program, false},
                          {"javascript:alert(1)", false}, {"smb://host/share", false}};
    // Run from the documents' folder, so that a relative name could reach a local file.
    const QString before = QDir::currentPath();
    QDir::setCurrent(f.dir.path());
    f.start();
    click(f.item("Noveokno1"));
    for (const Case &c : cases) {
        f.shell->opened.clear();
        emit f.editor()->linkClicked(c.link, Qt::LeftButton);
        EXPECT_EQ(f.shell->opened.size(), c.opens ? 1 : 0) << c.link.toStdString();
    }
    // A name that reads as a web address is opened as that address, never as the local
    // script of the same name.
    f.shell->opened.clear();
    emit f.editor()->linkClicked("run.sh", Qt::LeftButton);
    EXPECT_EQ(f.shell->opened, QStringList({"http://run.sh"}));
    // Restored last; a failed EXPECT above does not end the test, so this line still runs.
    QDir::setCurrent(before);
}

// classifyLink is checked on its own. Web links come back percent-encoded, and a mailto keeps its
// subject while the attach and Attachment parameters are dropped. File URLs and plain paths to
// documents or folders become local paths. Scripts, the desktop entry, the jar, a missing file and
// unknown schemes are refused with an empty target.
TEST(DocumentTabs, LinksAreOpenedAsWhatTheCheckFoundThemToBe) {
    test::TempFolder dir;
    const QString document = dir.write("notes.txt", "x");
    const QString pdf = dir.write("paper.pdf", "%PDF-1.4\n");
    const QString script = dir.write("tool.sh", "echo hi\n");          // not executable, still a script
    const QString bare = dir.write("tool", "#!/bin/sh\necho hi\n");   // a script by its content
    const QString entry = dir.write("app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
    const QString jar = dir.write("app.jar", QByteArray("PK\x03\x04", 4));
    using Kind = ClassifiedLink::Kind;
    struct Case {
        QString link;
        Kind kind;
        QString target;
    };
    const Case cases[] = {
        {"https://example.org/a b", Kind::Web, "https://example.org/a%20b"},
        {"mailto:a@b.cz?subject=Hi&attach=/etc/passwd&Attachment=~/.ssh/id_rsa", Kind::Web, "mailto:a@b.cz?subject=Hi"},
        {"file://" + document, Kind::LocalFile, document},
        {pdf, Kind::LocalFile, pdf},
        {dir.path(), Kind::LocalFile, dir.path()},
        {script, Kind::Refused, ""},
        {bare, Kind::Refused, ""},
        {entry, Kind::Refused, ""},
        {jar, Kind::Refused, ""},
        {dir.file("missing.txt"), Kind::Refused, ""},
        {"javascript:alert(1)", Kind::Refused, ""},
    };
    for (const Case &c : cases) {
        const ClassifiedLink got = classifyLink(c.link);
        EXPECT_EQ(got.kind, c.kind) << c.link.toStdString();
        EXPECT_EQ(got.target, c.target) << c.link.toStdString();
    }
}

namespace {
// Items that need an open document; all are off while no tab exists.
const char *const kNeedDocument[] = {"Ulozit1", "SaveBtn", "Vlozit1", "Najit1", "Pismo1", "tisk1", "Zavrit1",
                                     "BoldBtn", "Vlevo1", "Pravopis1"};
// Items that need text in the document; all are off in an empty one.
const char *const kNeedText[] = {"UndoBtn", "RedoBtn", "CutBtn", "CopyBtn", "DoHTML1"};
// Each speed bar button and the menu item it runs.
const std::pair<const char *, const char *> kButtonItems[] = {
    {"NewBtn", "Noveokno1"}, {"OpenBtn", "Otevrit1"},  {"SaveBtn", "Ulozit1"},       {"PrintBtn", "tisk1"},
    {"CutBtn", "Vyjmout1"},  {"CopyBtn", "Kopirovat1"}, {"PasteBtn", "Vlozit1"},      {"UndoBtn", "Zpet1"},
    {"RedoBtn", "Odvolatzpet1"}, {"FindBtn", "Najit1"}};

// Compares each speed bar button with the menu item it runs; step names the stage in any failure
// message.
void expectButtonsLikeTheirItems(const MainWindowFixture &f, const char *step) {
    for (const auto &[button, menuItem] : kButtonItems)
        EXPECT_EQ(f.enabled(button), f.enabled(menuItem)) << button << " at " << step;
}
}  // namespace

// Walks one document through start, empty, typed, selected, deselected, undone and closed. After
// each step it checks the enabled items and that every speed bar button agrees with its menu item.
TEST(CommandState, FollowsTheActiveDocumentTextAndSelection) {
    MainWindowFixture f;
    f.start();
    for (const char *n : kNeedDocument)
        EXPECT_FALSE(f.enabled(n)) << n;
    expectButtonsLikeTheirItems(f, "start");

    click(f.item("Noveokno1"));  // empty document
    for (const char *n : kNeedDocument)
        EXPECT_TRUE(f.enabled(n)) << n;
    for (const char *n : kNeedText)
        EXPECT_FALSE(f.enabled(n)) << n;
    EXPECT_FALSE(f.enabled("Vyjmout1"));
    EXPECT_FALSE(f.enabled("Ulozitoznacene1"));
    expectButtonsLikeTheirItems(f, "empty document");

    f.type("a");  // text, no selection: nothing to cut, copy or redo
    for (const char *n : {"PrintBtn", "FindBtn", "UndoBtn"})
        EXPECT_TRUE(f.enabled(n)) << n;
    for (const char *n : {"Vyjmout1", "Kopirovat1", "Vymazat1", "CutBtn", "CopyBtn", "RedoBtn"})
        EXPECT_FALSE(f.enabled(n)) << n;
    EXPECT_TRUE(f.enabled("Zpet1"));  // the change handler follows the undo ability
    expectButtonsLikeTheirItems(f, "text");

    f.editor()->selectAll();
    for (const char *n : {"Vyjmout1", "Kopirovat1", "Vymazat1", "Ulozitoznacene1", "CutBtn", "CopyBtn"})
        EXPECT_TRUE(f.enabled(n)) << n;
    expectButtonsLikeTheirItems(f, "selection");
    f.editor()->setSelStart(0);  // caret away: nothing is selected any more
    for (const char *n : {"Vyjmout1", "Kopirovat1", "Vymazat1", "Ulozitoznacene1", "CutBtn", "CopyBtn"})
        EXPECT_FALSE(f.enabled(n)) << n;
    expectButtonsLikeTheirItems(f, "selection gone");
    EXPECT_FALSE(f.enabled("Vlevo1"));  // the alignment in force cannot be chosen
    EXPECT_TRUE(f.enabled("Centralizovat1"));

    // Undoing the typed "a" leaves something to redo.
    click(f.item("Zpet1"));  // something to redo now
    EXPECT_TRUE(f.enabled("RedoBtn"));
    expectButtonsLikeTheirItems(f, "undone");

    // The info panel is kept here to check that closing the last tab leaves it unchanged.
    const QString infoBefore = f.form->statusPanel(1);
    f.prompts.answerBox(MessageAnswer::No);  // don't save
    click(f.item("Zavrit1"));
    for (const char *n : kNeedDocument)
        EXPECT_FALSE(f.enabled(n)) << n;
    for (const char *n : {"Zpet1", "Odvolatzpet1", "Vyjmout1", "Ulozitoznacene1"})
        EXPECT_FALSE(f.enabled(n)) << n;
    expectButtonsLikeTheirItems(f, "closed");
    EXPECT_EQ(f.form->statusPanel(1), infoBefore);
}

// Each key is pressed twice on the selected word. The first press must turn the style on at
// position 2, inside the word, and check its button; the second must turn it off. The loop repeats
// with the format bar hidden, so the keys must work without it.
TEST(Keyboard, CtrlBIAndUToggleTheStylesAlsoWithTheFormatBarHidden) {
    MainWindowFixture f;
    f.start();
    f.form->show();
    click(f.item("Noveokno1"));
    f.type("slovo");
    f.editor()->selectAll();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    f.editor()->setFocus();
    struct Case {
        Qt::Key key;
        const char *button;
        std::function<bool(const QTextCharFormat &)> on;
    };
    const Case cases[] = {
        {Qt::Key_B, "BoldBtn", [](const QTextCharFormat &c) { return c.fontWeight() >= QFont::Bold; }},
        {Qt::Key_I, "ItalicBtn", [](const QTextCharFormat &c) { return c.fontItalic(); }},
        {Qt::Key_U, "UnderlineBtn", [](const QTextCharFormat &c) { return c.fontUnderline(); }},
    };
    for (const bool formatBarShown : {true, false}) {
        if (!formatBarShown)
            click(f.item("Panel21"));  // hide the format bar
        ASSERT_EQ(f.form->findChild<QToolBar *>("FormatBar")->isHidden(), !formatBarShown);
        for (const Case &c : cases) {
            QTest::keyClick(f.editor(), c.key, Qt::ControlModifier);
            QTextCursor at(f.editor()->document());
            at.setPosition(2);
            EXPECT_TRUE(c.on(at.charFormat())) << c.button;
            EXPECT_TRUE(f.item(c.button)->isChecked()) << c.button;
            QTest::keyClick(f.editor(), c.key, Qt::ControlModifier);
            at.setPosition(2);
            EXPECT_FALSE(c.on(at.charFormat())) << c.button;
        }
    }
    EXPECT_EQ(f.editor()->wholeText(), "slovo");  // no key went into the text
}

// Opening the file menu, here by calling its handler, refreshes the items: Dowordu1 is off with no
// document and on with an empty one, and the popup handler enables Zavrit2.
TEST(CommandState, MenuOpeningRefreshes) {
    MainWindowFixture f;
    f.start();
    f.form->Soubor1Click();
    EXPECT_FALSE(f.enabled("Dowordu1"));
    click(f.item("Noveokno1"));
    f.form->Soubor1Click();  // an empty document is enough
    EXPECT_TRUE(f.enabled("Dowordu1"));
    EXPECT_TRUE(f.enabled("DoOpenOffice1"));
    f.form->PopupMenu1Popup();
    EXPECT_TRUE(f.enabled("Zavrit2"));
}

TEST(StatusBar, InfoLineShowsCaretAndCounts) {
    struct Case {
        QString text;
        QString info;
    };
    const Case cases[] = {
        {"ab", QStringLiteral("řádek :    1  sloupec :    3 znaků : 2 slov : 1")},
        {"a\nbc", QStringLiteral("řádek :    2  sloupec :    3 znaků : 4 slov : 2")},
        {"", QStringLiteral("řádek :    1  sloupec :    1 znaků : 0 slov : 0")},
    };
    for (const Case &c : cases) {
        MainWindowFixture f;
        f.start();
        click(f.item("Noveokno1"));
        f.editor()->setWordWrap(false);
        f.type(c.text);
        f.form->UpdateCursorPos();
        EXPECT_EQ(f.form->statusPanel(1), c.info) << c.text.toStdString();
    }
}

// Info is on at start, so clicking Zobrazinfo1 turns it off; a caret move must then leave panel 1
// as it was.
TEST(StatusBar, ModifiedMarkAndInfoToggle) {
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    f.type("abc");
    EXPECT_EQ(f.form->statusPanel(0), "modified");
    click(f.item("Zobrazinfo1"));
    const QString before = f.form->statusPanel(1);
    f.editor()->setSelStart(1);
    EXPECT_EQ(f.form->statusPanel(1), before);
}

// one.ini sets soubor, empties upravy and sets zprava4. Format1 keeps its built-in text, Upravy1
// gets an empty title, and a new tab takes zprava4's "new" as its caption.
TEST(Languages, ALanguageFileChangesOnlyItsKeysAndAnEmptyValueGivesAnEmptyCaption) {
    MainWindowFixture f;
    f.writeLanguage("one.ini", "[NASTAVENI]\r\nsoubor=File\r\nupravy=\r\nzprava4=new\r\n");
    f.writeSettings("[NASTAVENI]\r\njazyk=one.ini\r\n");
    TForm1 &form = f.start();
    EXPECT_EQ(form.menu("Soubor1")->title(), "File");
    EXPECT_EQ(form.menu("Upravy1")->title(), "");
    EXPECT_EQ(form.menu("Format1")->title(), QStringLiteral("formát"));
    click(f.item("Noveokno1"));
    EXPECT_EQ(f.tabs().caption(f.tabs().activeTab()), "new");
}

// gb.ini is copied from the source tree's data folder. After Anglicky1 the old tab's Czech caption
// no longer matches the untitled title, so it is not untitled. The queued No answers the question
// about it at shutDown, which stores gb.ini.
TEST(Languages, ChoosingEnglishAppliesAtOnceAndIsStoredAtShutDown) {
    MainWindowFixture f;
    QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/gb.ini"), f.dir.file("jazyky/gb.ini"));
    TForm1 &form = f.start();
    click(f.item("Noveokno1"));
    // Tool bar tips speak the language too.
    EXPECT_EQ(f.item("BoldBtn")->toolTip(), QStringLiteral("tučné písmo"));
    EXPECT_EQ(f.item("ColorBtn")->statusTip(), QStringLiteral("Obarví výběr zvolenou barvou"));
    click(f.item("Anglicky1"));
    EXPECT_EQ(form.languageName(), "gb.ini");
    EXPECT_NE(form.menu("Soubor1")->title(), "soubor");
    EXPECT_EQ(f.item("BoldBtn")->toolTip(), "Bold");
    EXPECT_EQ(f.item("ColorBtn")->statusTip(), "Formats the selection with a colour");
    // An old untitled tab keeps its Czech title and is no longer taken as untitled.
    EXPECT_FALSE(f.tabs().isUntitled(f.tabs().activeTab()));
    f.prompts.answerBox(MessageAnswer::No);  // the new tab is not saved
    f.shutDown();
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "jazyk"), "gb.ini");
}

// With cz.ini present and no settings, the shipped file is loaded, and the menu shows its
// capitalized "Soubor". Switching languages changes both status panels at once, and switching back
// restores the Czech mark.
TEST(Languages, AFirstStartLoadsTheShippedCzechFileAndTheStatusBarFollowsAChangeAtOnce) {
    MainWindowFixture f;
    for (const char *file : {"cz.ini", "gb.ini"})
        QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(file),
                    f.dir.file(QStringLiteral("jazyky/") + QLatin1String(file)));
    TForm1 &form = f.start();  // no settings file: the default language
    EXPECT_EQ(form.languageName(), "cz.ini");
    EXPECT_EQ(form.menu("Soubor1")->title(), "Soubor");  // the file's text, not the built-in one
    // The two settings items have texts of their own.
    EXPECT_NE(f.item("Panel21")->text(), f.item("Nastaveniprogramu1")->text());
    click(f.item("Noveokno1"));
    f.type("abc");
    EXPECT_EQ(form.statusPanel(0), QStringLiteral("změněno"));
    EXPECT_TRUE(form.statusPanel(1).startsWith(QStringLiteral("řádek"))) << form.statusPanel(1).toStdString();

    click(f.item("Anglicky1"));
    EXPECT_EQ(form.statusPanel(0), "modified");
    EXPECT_TRUE(form.statusPanel(1).startsWith("line")) << form.statusPanel(1).toStdString();
    click(f.item("cesky1"));
    EXPECT_EQ(form.statusPanel(0), QStringLiteral("změněno"));
    f.prompts.answerBox(MessageAnswer::No);
    f.shutDown();
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "jazyk"), "cz.ini");
}

// A stored name without extension, "sk", is completed to "sk.ini".
TEST(Languages, AStoredNameWithoutExtensionFindsTheShippedFile) {
    MainWindowFixture f;
    QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/sk.ini"), f.dir.file("jazyky/sk.ini"));
    f.writeSettings("[NASTAVENI]\r\njazyk=sk\r\n");
    TForm1 &form = f.start();
    EXPECT_EQ(form.languageName(), "sk.ini");
    EXPECT_EQ(form.menu("Soubor1")->title(), QStringLiteral("Súbor"));
}

// New documents use the system's general font family at 11 points, and typed text reports 11
// points too.
TEST(NewDocuments, UseTheDesktopsFontAtElevenPoints) {
    MainWindowFixture f;
    f.start();
    click(f.item("Noveokno1"));
    const QFont font = f.editor()->document()->defaultFont();
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // A face the system has, so that what is shown is what is saved and printed.
    EXPECT_TRUE(QFontDatabase::families().contains(QFontInfo(font).family()));
    EXPECT_NE(font.family(), "Tahoma");
    f.type("text");
    EXPECT_EQ(QFontInfo(f.editor()->textCursor().charFormat().font()).pointSize(), 11);
}

// Adding copies the chosen file into jazyky with its line ends turned into CRLF, then selects it
// at once.
TEST(Languages, AddingALanguageFileCopiesItAndSelectsIt) {
    MainWindowFixture f;
    test::TempFolder elsewhere;
    const QString de = elsewhere.write("de.ini", "[NASTAVENI]\nsoubor=Datei\n");
    TForm1 &form = f.start();
    f.prompts.answerFile(de);
    click(f.item("Pridat2"));
    EXPECT_EQ(f.dir.read("jazyky/de.ini"), QByteArray("[NASTAVENI]\r\nsoubor=Datei\r\n"));
    EXPECT_EQ(form.menu("Soubor1")->title(), "Datei");
    EXPECT_EQ(form.languageName(), "de.ini");
}

// With jazyky removed the copy fails: the language stays the built-in one and a message names the
// file.
TEST(Languages, AddingFailsVisiblyWithoutTheLanguageFolder) {
    MainWindowFixture f;
    QDir(f.dir.file("jazyky")).removeRecursively();
    test::TempFolder elsewhere;
    TForm1 &form = f.start();
    f.prompts.answerFile(elsewhere.write("de.ini", "[NASTAVENI]\nsoubor=Datei\n"));
    click(f.item("Pridat2"));
    EXPECT_EQ(form.languageName(), "cz");
    EXPECT_EQ(form.menu("Soubor1")->title(), "soubor");
    ASSERT_FALSE(f.prompts.messages().isEmpty());
    EXPECT_TRUE(f.prompts.messages().back().contains("de.ini"));
}

// Every label, the form's and a message box's alike, is switched to plain text once shown; only a
// label with the ru4RichText property keeps AutoText. plainToolTip leaves "a < b" as it is, but
// escapes the angle brackets of a tag inside a paragraph that keeps white space.
TEST(MainWindowTexts, LabelsAndTheirMessageBoxesShowMarkupAsPlainText) {
    MainWindowFixture f;
    f.start();
    f.form->show();
    // A text that Qt would take for markup (and whose picture it would load).
    const QString hostile = "<img src=\"/dev/zero\"><b>x</b>";
    QLabel label(hostile);
    label.show();
    QMessageBox box(QMessageBox::Critical, "RU4", hostile);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    for (QLabel *l : box.findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    for (QLabel *l : f.form->findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
    // A label that asks for markup keeps it.
    QLabel rich("<b>bold</b>");
    rich.setProperty("ru4RichText", true);
    rich.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rich.textFormat(), Qt::AutoText);
    EXPECT_EQ(ui::plainToolTip("a < b"), "a < b");
    EXPECT_EQ(ui::plainToolTip("<img src=x>"), "<p style='white-space:pre'>&lt;img src=x&gt;</p>");
}
