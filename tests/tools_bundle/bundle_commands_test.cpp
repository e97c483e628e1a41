/*
 * Tests saving the files of all open tabs into one bundle file and opening a bundle again, driven
 * through the main window's menu items, with file dialogs answered by the fixture's scripted
 * prompts. BundleFixture starts the window, opens files as tabs, saves through the menu item and
 * lists a bundle's entries with TBackupFile::ReadArchiveInfo. Opening a bundle unpacks it into a
 * folder named after the bundle, beside it, and hands each unpacked file to the shell, whose
 * opened list the tests compare.
 */
#include "../app/main_window_fixture.h"

#include "tools/bundle_commands.h"
#include "platform/ui/progress_gauge.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

namespace {

struct BundleFixture : MainWindowFixture {
    BundleFixture() { start(); }
    void openTab(const QString &path) { form->files().openHandedOverPath(path); }
    QString saveBundle(const QString &name) {
        const QString path = dir.file(name);
        // The answer must be queued before the click, because the save dialog is asked during the
        // click.
        prompts.answerFile(path);
        click(item("Ulozitslozkyjakojedensoubor1"));
        return path;
    }
    QStringList bundleFiles(const QString &bundle) {
        TBackupFile reader;
        QStringList info;
        QString title;
        // Only the file list is returned; the title is read and then dropped.
        reader.ReadArchiveInfo(bundle, &info, title);
        return info;
    }
};

}  // namespace

TEST(BundleCommands, SavesTheFilesOfAllTabsAndOpensThemAgainBesideTheBundle) {
    BundleFixture f;
    const QString a = f.dir.write("one/a.txt", "alpha");
    const QString b = f.dir.write("two/B.txt", "beta");
    f.openTab(a);
    f.openTab(b);
    f.type("unsaved change");  // not part of the bundle: the file on disk is
    click(f.item("Noveokno1"));  // an untitled tab names no file
    const QString bundle = f.saveBundle("Prace.qvz");
    // The single message ends in " %", a progress figure for the save.
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages().back().endsWith(" %"));
    // Only the two tabs backed by files are stored.
    EXPECT_EQ(f.bundleFiles(bundle).size(), 2);
    // The progress gauge is hidden again once the save ends.
    EXPECT_FALSE(f.form->gauge().isVisible());

    f.shell->opened.clear();
    f.shell->form = nullptr;  // record only
    // All tabs are closed before the bundle is opened again.
    click(f.item("Zavritvse1"));
    f.prompts.answerFile(bundle);
    click(f.item("Otevritslozkyzjednohosouboru1"));
    // The unpack folder is the bundle's name without its suffix, placed beside the bundle.
    const QString target = f.dir.file("Prace");
    // The files are opened in the order their tabs had when saved.
    EXPECT_EQ(f.shell->opened, QStringList({target + "/a.txt", target + "/B.txt"}));
    EXPECT_EQ(f.dir.read(target + "/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(f.dir.read(target + "/B.txt"), QByteArray("beta"));
}

TEST(BundleCommands, TwoFilesOfOneNameLandInOnePlaceAndAreOpenedTwice) {
    BundleFixture f;
    f.openTab(f.dir.write("x/notes.txt", "first"));
    f.openTab(f.dir.write("y/notes.txt", "second"));
    const QString bundle = f.saveBundle("Dvoje.qvz");
    f.shell->opened.clear();
    f.shell->form = nullptr;
    // Opened through the workspace hooks directly, with no file dialog.
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    const QString path = f.dir.file("Dvoje/notes.txt");
    // Both entries unpack to the same path, and that path is opened twice.
    EXPECT_EQ(f.shell->opened, QStringList({path, path}));
    // The later entry overwrites the earlier one, so "second" is what remains.
    EXPECT_EQ(f.dir.read(path), QByteArray("second"));
}

TEST(BundleCommands, ABundleOfNoExistingFileOpensNothing) {
    BundleFixture f;
    click(f.item("Noveokno1"));
    const QString bundle = f.saveBundle("Prazdny.qvz");
    // The bundle file is still written even though it lists no entries.
    EXPECT_TRUE(f.bundleFiles(bundle).isEmpty());
    f.shell->opened.clear();
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    EXPECT_TRUE(f.shell->opened.isEmpty());
}

TEST(BundleCommands, CancellingTheSaveDialogWritesNothing) {
    BundleFixture f;
    f.openTab(f.dir.write("a.txt", "alpha"));
    click(f.item("Ulozitslozkyjakojedensoubor1"));  // no answer scripted: cancelled
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_FALSE(f.form->gauge().isVisible());
    // Nothing ending in .qvz was written in the test folder.
    EXPECT_TRUE(QDir(f.dir.path()).entryList({"*.qvz"}).isEmpty());
}

TEST(BundleCommands, ADroppedBundleLeavesNoEmptyTabAndADamagedOneIsReported) {
    BundleFixture f;
    f.openTab(f.dir.write("a.txt", "alpha"));
    const QString bundle = f.saveBundle("Drop.qvz");
    click(f.item("Zavritvse1"));
    f.shell->form = nullptr;
    f.shell->opened.clear();
    // Dropping a bundle opens its unpacked files instead of the bundle itself, so no tab is added.
    f.form->files().dropFiles({bundle});
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_EQ(f.shell->opened, QStringList({f.dir.file("Drop/a.txt")}));

    // A file with the bundle suffix whose content is not a bundle.
    const QString broken = f.dir.write("Broken.qvz", QByteArray("EC2 this is not a bundle at all"));
    f.prompts.clear();
    f.shell->opened.clear();
    f.prompts.answerFile(broken);
    click(f.item("Otevritslozkyzjednohosouboru1"));
    EXPECT_TRUE(f.shell->opened.isEmpty());
    // Nothing is opened, and the failure is shown as a message.
    EXPECT_FALSE(f.prompts.messages().isEmpty());
}
