/*
 * Drives the finder window, TForm7, found as the child "Form7" of the main form, the way a user
 * would: typing into its edits, clicking buttons and checkboxes, and waiting for the search to
 * end. It then checks the model rows, the status panels, the prompts the fixture recorded, and the
 * paths the shell was asked to open. FinderFixture finds every widget by object name, so a renamed
 * object shows up as a null pointer in these tests. search() blocks until the search has ended, so
 * the checks after it see the final rows; without that they would race the walk.
 */
#include "../app/main_window_fixture.h"
#include "finder_tree.h"

#include "finder/finder_model.h"
#include "finder/finder_search.h"
#include "finder/finder_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ru4;
using ru4::test::makeFile;
using ru4::test::makeFolder;
using ru4::test::MainWindowFixture;

namespace {

struct FinderFixture : MainWindowFixture {
    // Null when no child named "Form7" exists. The first test asserts on it before anything else.
    TForm7 *finder = nullptr;
    ru4::test::TempFolder tree;

    FinderFixture() {
        start();
        finder = form->findChild<TForm7 *>(QStringLiteral("Form7"));
    }
    // Looks a widget up by object name under the finder window. The result is null if there is no
    // such child or it is not of type W.
    template <class W = QWidget>
    W *child(const char *name) const {
        return finder->findChild<W *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    void clickBox(const char *name) const { box(name)->click(); }

    // Types the root and masks, clicks Start, and waits for the search to end. It is also used
    // when validation refuses to start, and waitForEnd returns in that case too.
    void search(const QString &root, const QString &masks) {
        edit("RootDirInput")->setText(root);
        edit("FileMaskInput")->setText(masks);
        button("StartBtn")->click();
        finder->search().waitForEnd();
    }
    // Full paths of all rows, in model row order.
    QStringList found() const {
        QStringList paths;
        for (int row = 0; row < finder->model().rowCount(); ++row)
            paths << finder->model().path(row);
        return paths;
    }
    QStringList foundRelative() const {
        QStringList paths;
        for (const QString &p : found())
            paths << p.mid(tree.path().size() + 1);
        return paths;
    }
};

// The window stays hidden until the menu item is clicked. The checks cover default texts, sizes
// and column widths, and the default attribute boxes: read-only, archive and normal grayed, the
// rest unchecked.
TEST(FinderWindow, IsShownFromTheMenuWithItsStartingState) {
    FinderFixture f;
    ASSERT_NE(f.finder, nullptr);
    EXPECT_FALSE(f.finder->isVisible());
    click(f.item("Najitsoubor1"));
    EXPECT_TRUE(f.finder->isVisible());
    EXPECT_EQ(f.finder->windowTitle(), QStringLiteral("Hledání souborů — RU4 0.873"));
    EXPECT_EQ(f.finder->size(), QSize(843, 453));
    EXPECT_TRUE(f.edit("FileMaskInput")->text().startsWith(QStringLiteral("*.ru4;*.qv2;*.qvz;*.rtf;*.txt;")));
    EXPECT_EQ(f.edit("RootDirInput")->text(), QDir::currentPath());
    EXPECT_TRUE(f.button("StartBtn")->isEnabled());
    EXPECT_FALSE(f.button("StopBtn")->isEnabled());
    EXPECT_TRUE(f.button("SaveBtn")->isEnabled());
    EXPECT_TRUE(f.child("DetailsPanel")->isHidden());
    EXPECT_EQ(f.edit("edFileSizeMax")->text(), QStringLiteral("$7FFFFFFFFFFFFFFF"));
    EXPECT_EQ(f.edit("edFileSizeMin")->text(), QStringLiteral("0"));
    EXPECT_EQ(f.edit("edLastChangeAfter")->maxLength(), 10);
    EXPECT_TRUE(TForm7::parseDate(f.edit("edLastChangeAfter")->text()).has_value());
    EXPECT_TRUE(TForm7::parseDate(f.edit("edLastChangeBefore")->text()).has_value());
    EXPECT_TRUE(f.box("cbCaseInsensitiveSearch")->isChecked());
    EXPECT_TRUE(f.box("cbDisplayLiveUpdate")->isChecked());
    EXPECT_TRUE(f.box("IncludeSubDirectories")->isChecked());
    EXPECT_FALSE(f.box("IncludeHiddenSubDirs")->isChecked());
    EXPECT_TRUE(f.box("cbSymLink")->isHidden());
    const struct {
        const char *name;
        Qt::CheckState state;
    } boxes[] = {{"cbReadOnly", Qt::PartiallyChecked}, {"cbHidden", Qt::Unchecked}, {"cbSystem", Qt::Unchecked},
                 {"cbVolumeID", Qt::Unchecked},        {"cbDirectory", Qt::Unchecked}, {"cbArchive", Qt::PartiallyChecked},
                 {"cbNormal", Qt::PartiallyChecked}};
    for (const auto &b : boxes)
        EXPECT_EQ(f.box(b.name)->checkState(), b.state) << b.name;
    const auto *model = f.child<QTableView>("FileList")->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("soubor"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("atributy"));
    EXPECT_EQ(f.child<QTableView>("FileList")->columnWidth(0), 360);
    EXPECT_EQ(f.child<QTableView>("FileList")->columnWidth(3), 60);
}

// The Details button shows and hides the panel and swaps its own text. The texts come from the
// language file's keys vic, min and soubor in section NASTAVENI, which also renames column 0.
TEST(FinderWindow, DetailsButtonSwitchesPanelAndLanguageTexts) {
    FinderFixture f;
    QPushButton *details = f.button("DetailsBtn");
    EXPECT_EQ(details->text(), QStringLiteral("víc >>"));
    details->click();
    EXPECT_FALSE(f.child("DetailsPanel")->isHidden());
    EXPECT_EQ(details->text(), QStringLiteral("míň <<"));

    // A language chosen while the filters show: the button keeps saying "less" in it.
    f.writeLanguage(QStringLiteral("xx.ini"), "[NASTAVENI]\r\nvic=More >>\r\nmin=Less <<\r\nsoubor=File\r\n");
    f.form->selectLanguage(QStringLiteral("xx.ini"));
    EXPECT_EQ(details->text(), QStringLiteral("Less <<"));
    EXPECT_EQ(f.finder->model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("File"));
    details->click();
    EXPECT_TRUE(f.child("DetailsPanel")->isHidden());
    EXPECT_EQ(details->text(), QStringLiteral("More >>"));
}

TEST(FinderWindow, MasksWithAndWithoutSubfoldersAndTheRowTexts) {
    FinderFixture f;
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    makeFile(f.tree, QStringLiteral("a.txt"), 12, when);
    makeFile(f.tree, QStringLiteral("b.RTF"), 3, when);
    makeFile(f.tree, QStringLiteral("c.doc"));
    makeFile(f.tree, QStringLiteral("sub/d.rtf"));
    makeFile(f.tree, QStringLiteral(".hidden/e.txt"));

    f.search(f.tree.path(), QStringLiteral("*.txt;*.rtf"));
    EXPECT_EQ(f.foundRelative(), QStringList({"a.txt", "b.RTF", "sub/d.rtf"}));
    const finder::FileListModel &m = f.finder->model();
    EXPECT_EQ(m.text(0, 0), f.tree.path() + QStringLiteral("/a.txt"));
    EXPECT_EQ(m.text(0, 1), QStringLiteral("12"));
    EXPECT_EQ(m.text(0, 2), QStringLiteral(" 2021-03-04 05:06:07 "));
    EXPECT_EQ(m.text(0, 3), QStringLiteral("-a--"));
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(f.finder->statusPanel(0), QStringLiteral("3"));
    EXPECT_EQ(f.finder->statusPanel(1), QStringLiteral("2"));  // the root and sub/
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.\\.\\. \\(\\d+[.,]\\d\\d sec\\)\\.$"))
                    .match(f.finder->statusPanel(2))
                    .hasMatch())
        << f.finder->statusPanel(2).toStdString();
    EXPECT_TRUE(f.button("StartBtn")->isEnabled());
    EXPECT_TRUE(f.button("SaveBtn")->isEnabled());
    EXPECT_FALSE(f.button("StopBtn")->isEnabled());

    // Turns subfolders off, so only the root's own files are listed.
    f.clickBox("IncludeSubDirectories");
    f.search(f.tree.path(), QStringLiteral("*.txt;*.rtf"));
    EXPECT_EQ(f.foundRelative(), QStringList({"a.txt", "b.RTF"}));

    // With live update off the rows come at the end, all of them.
    f.clickBox("IncludeSubDirectories");
    // Subfolders back on and live updates off.
    f.clickBox("cbDisplayLiveUpdate");
    f.search(f.tree.path(), QStringLiteral("*.txt;*.rtf"));
    EXPECT_EQ(f.foundRelative(), QStringList({"a.txt", "b.RTF", "sub/d.rtf"}));
    // The list's updates must be enabled again after a search run without live updates.
    EXPECT_TRUE(f.child("FileList")->updatesEnabled());
}

TEST(FinderWindow, RootIsNormalisedAndWrittenBackOnStart) {
    FinderFixture f;
    makeFile(f.tree, QStringLiteral("a/c/x.txt"));
    // The root is typed with "." and "..". It is normalised before the search, and the normalised
    // text is written back into the edit.
    f.search(f.tree.path() + QStringLiteral("/a/./b/../c"), QStringLiteral("*.txt"));
    EXPECT_EQ(f.edit("RootDirInput")->text(), f.tree.path() + QStringLiteral("/a/c"));
    EXPECT_EQ(f.foundRelative(), QStringList({"a/c/x.txt"}));
}

// Each click moves cbReadOnly from grayed to unchecked, then checked, then grayed again. Each
// state maps to Rejected, Required or Ignore for ReadOnly, and the search result follows.
TEST(FinderWindow, ReadOnlyBoxCheckedUncheckedAndGrayed) {
    FinderFixture f;
    const QString ro = makeFile(f.tree, QStringLiteral("ro.txt"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    makeFile(f.tree, QStringLiteral("rw.txt"));
    f.button("DetailsBtn")->click();
    // The box goes from grayed to unchecked, checked and grayed again.
    const struct {
        Qt::CheckState state;
        QStringList names;
    } steps[] = {{Qt::Unchecked, {"rw.txt"}}, {Qt::Checked, {"ro.txt"}}, {Qt::PartiallyChecked, {"ro.txt", "rw.txt"}}};
    for (const auto &step : steps) {
        f.clickBox("cbReadOnly");
        EXPECT_EQ(f.box("cbReadOnly")->checkState(), step.state);
        EXPECT_EQ(f.finder->attributeFilter().interest(finder::ReadOnly),
                  step.state == Qt::Checked     ? finder::AttributeFilter::Interest::Required
                  : step.state == Qt::Unchecked ? finder::AttributeFilter::Interest::Rejected
                                                : finder::AttributeFilter::Interest::Ignore);
        f.search(f.tree.path(), QStringLiteral("*.txt"));
        EXPECT_EQ(f.foundRelative(), step.names);
    }
    // The other boxes are redisplayed from the filter, which started as they were shown.
    EXPECT_EQ(f.box("cbHidden")->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.box("cbDirectory")->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.box("cbArchive")->checkState(), Qt::PartiallyChecked);
}

// While subfolders are off, the hidden-subfolders box can be cleared but not checked, and
// switching subfolders back on turns grayed into checked. The box is not tristate, so only the
// window sets the grayed state.
TEST(FinderWindow, HiddenSubfoldersBoxFollowsTheSubfoldersBox) {
    FinderFixture f;
    f.button("DetailsBtn")->click();
    QCheckBox *hidden = f.box("IncludeHiddenSubDirs");
    f.clickBox("IncludeHiddenSubDirs");
    EXPECT_EQ(hidden->checkState(), Qt::Checked);
    f.clickBox("IncludeSubDirectories");  // off: a checked box turns grayed
    EXPECT_EQ(hidden->checkState(), Qt::PartiallyChecked);
    f.clickBox("IncludeHiddenSubDirs");  // grayed -> unchecked
    EXPECT_EQ(hidden->checkState(), Qt::Unchecked);
    f.clickBox("IncludeHiddenSubDirs");  // would become checked: set back to unchecked
    EXPECT_EQ(hidden->checkState(), Qt::Unchecked);
    hidden->setCheckState(Qt::PartiallyChecked);
    f.clickBox("IncludeSubDirectories");  // on: a grayed box turns checked
    EXPECT_EQ(hidden->checkState(), Qt::Checked);
    EXPECT_FALSE(hidden->isTristate());
}

// /usr with mask "*" keeps the walk running long enough to be stopped. The loop waits for the
// first row, and ends early if the search finishes by itself, in which case the row-count check
// fails.
TEST(FinderWindow, StopEndsALongSearchKeepingItsRows) {
    FinderFixture f;
    f.edit("RootDirInput")->setText(QStringLiteral("/usr"));
    f.edit("FileMaskInput")->setText(QStringLiteral("*"));
    f.button("StartBtn")->click();
    EXPECT_TRUE(f.button("StopBtn")->isEnabled());
    EXPECT_FALSE(f.button("StartBtn")->isEnabled());
    EXPECT_FALSE(f.button("SaveBtn")->isEnabled());
    while (f.finder->model().rowCount() == 0 && f.finder->search().running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.button("StopBtn")->click();
    f.finder->search().waitForEnd();
    EXPECT_EQ(f.finder->statusPanel(2), QStringLiteral("Prematurely aborted."));
    EXPECT_GT(f.finder->model().rowCount(), 0);
    // After a stop, the rows found so far stay, and panel 0 still counts them.
    EXPECT_EQ(f.finder->statusPanel(0), QString::number(f.finder->model().rowCount()));
    EXPECT_TRUE(f.button("StartBtn")->isEnabled());
    EXPECT_FALSE(f.button("StopBtn")->isEnabled());
}

// The save prompt is answered with list.txt. The file gets one full path per row, in row order
// (sub/three before sub/two by name), each ending in CRLF, written as encoded bytes.
TEST(FinderWindow, SavingWritesOneFullPathPerLine) {
    FinderFixture f;
    for (const char *name : {"one.txt", "sub/two.txt", "sub/three.txt"})
        makeFile(f.tree, QString::fromLatin1(name));
    f.search(f.tree.path(), QStringLiteral("*.txt"));
    ASSERT_EQ(f.finder->model().rowCount(), 3);
    const QString list = f.dir.file(QStringLiteral("list.txt"));
    f.prompts.answerFile(list);
    f.button("SaveBtn")->click();
    ASSERT_FALSE(f.prompts.shown().isEmpty());
    EXPECT_EQ(f.prompts.shown().back().request.filter, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    const QByteArray p = QFile::encodeName(f.tree.path());
    EXPECT_EQ(f.dir.read(list), p + "/one.txt\r\n" + p + "/sub/three.txt\r\n" + p + "/sub/two.txt\r\n");
}

TEST(FinderWindow, BadSizeOrDateTextShowsTheErrorAndStartsNothing) {
    FinderFixture f;
    makeFile(f.tree, QStringLiteral("a.txt"));
    f.search(f.tree.path(), QStringLiteral("*.txt"));
    ASSERT_EQ(f.finder->model().rowCount(), 1);
    // Each case uses a fresh fixture g, so its message is the only one recorded and no earlier
    // rows are present. The date case turns its box on first.
    const struct {
        const char *edit;
        const char *box;
        const char *text;
        const char *message;
    } cases[] = {
        // The built-in Czech texts of the test window.
        {"edFileSizeMin", nullptr, "12x", "„12x“ není platné celé číslo"},  // even with its box off
        {"edFileSizeMax", nullptr, "$FFFFFFFFFFFFFFFFF", "„$FFFFFFFFFFFFFFFFF“ není platné celé číslo"},
        {"edLastChangeAfter", "cbLastChangeAfter", "32.13.x", "„32.13.x“ není platné datum"},
    };
    for (const auto &c : cases) {
        FinderFixture g;
        makeFile(g.tree, QStringLiteral("a.txt"));
        g.edit(c.edit)->setText(QString::fromLatin1(c.text));
        if (c.box)
            g.box(c.box)->setChecked(true);
        g.search(g.tree.path(), QStringLiteral("*.txt"));
        ASSERT_FALSE(g.prompts.messages().isEmpty()) << c.text;
        EXPECT_EQ(g.prompts.messages().back(), QString::fromUtf8(c.message));
        EXPECT_FALSE(g.finder->search().running());
        EXPECT_TRUE(g.button("StartBtn")->isEnabled());
        EXPECT_FALSE(g.button("StopBtn")->isEnabled());
        EXPECT_EQ(g.finder->model().rowCount(), 0);
    }
    // The earlier result stays when a start fails.
    f.edit("edFileSizeMin")->setText(QStringLiteral("x"));
    // A start that fails validation leaves the previous search's row in the model.
    f.button("StartBtn")->click();
    EXPECT_EQ(f.finder->model().rowCount(), 1);
}

// A program, copied from /bin/true, must open its folder, while a text file and a folder named
// b.txt open themselves. cbDirectory is clicked twice to go from unchecked to grayed, so folders
// matching "*.txt" are listed as well.
TEST(FinderWindow, DoubleClickOpensFilesAndFoldersButNoPrograms) {
    FinderFixture f;
    f.shell->form = nullptr;  // record only
    const QString text = makeFile(f.tree, QStringLiteral("docs/a.txt"));
    makeFolder(f.tree, QStringLiteral("docs/b.txt"));
    const QString program = f.tree.file(QStringLiteral("bin/tool"));
    QDir().mkpath(f.tree.file(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), program));
    f.button("DetailsBtn")->click();
    f.clickBox("cbDirectory");  // unchecked -> checked: folders only
    f.clickBox("cbDirectory");  // -> grayed: files and folders
    f.search(f.tree.path(), QStringLiteral("tool;*.txt"));
    ASSERT_EQ(f.foundRelative(), QStringList({"bin/tool", "docs/a.txt", "docs/b.txt"}));
    auto *list = f.child<QTableView>("FileList");
    // Selects the row and then calls the double-click slot directly. The rows are sorted, so 0 is
    // bin/tool, 1 is docs/a.txt and 2 is the docs/b.txt folder.
    const auto doubleClick = [&](int row) {
        list->setCurrentIndex(f.finder->model().index(row, 0));
        f.finder->FileListDblClick();
    };
    doubleClick(0);
    doubleClick(1);
    doubleClick(2);
    EXPECT_EQ(f.shell->opened, QStringList({f.tree.file(QStringLiteral("bin")), text, f.tree.file(QStringLiteral("docs/b.txt"))}));
}

}  // namespace
