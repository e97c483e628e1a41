/*
 * Exercises the commands that pack the files behind a window's open tabs into one archive and
 * unpack such an archive again. The fixture drives the main window by clicking menu items after
 * queuing answers for dialogs and message boxes. Opening a bundle restores its files into a folder
 * beside it and shows the restored documents as tabs in this window, while the shell's opened list
 * shows nothing was handed to the desktop. The cases cover duplicate names, empty and damaged
 * bundles, a cancelled save, dropping a bundle, names that could escape the bundle's folder, hard
 * links and files that are not documents.
 */
#include "../app/main_window_fixture.h"

#include "archive/bundle_commands.h"
#include "platform/ui/progress_gauge.h"

#include <QDir>
#include <QFile>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

namespace {

// Starts the main window on construction, so every test begins with a live form, its tabs and its
// scripted prompts.
struct BundleFixture : MainWindowFixture {
    BundleFixture() { start(); }
    void openTab(const QString &path) { form->files().openHandedOverPath(path); }
    // The file answer is queued before the click because the dialog takes it from the queue; the
    // returned path is where the bundle should be, whether or not anything was written.
    QString saveBundle(const QString &name) {
        const QString path = dir.file(name);
        prompts.answerFile(path);
        click(item("Ulozitslozkyjakojedensoubor1"));
        return path;
    }
    // Collects the tab captions in tab order, which lets tests compare both which documents are
    // open and their order.
    QStringList captions() const {
        QStringList list;
        for (int i = 0; i < tabs().count(); ++i)
            list << tabs().caption(tabs().tab(i));
        return list;
    }
    // Reads back only the archive's list of stored files through TBackupFile; the title is read
    // and then dropped.
    QStringList bundleFiles(const QString &bundle) {
        TBackupFile reader;
        QStringList info;
        QString title;
        reader.ReadArchiveInfo(bundle, &info, title);
        return info;
    }
};

}  // namespace

// Of the three tabs, only the two with files on disk are stored: two entries, one progress message
// ending in " %", and the gauge hidden again afterwards.
TEST(BundleCommands, SavesTheFilesOfAllTabsAndOpensThemAgainBesideTheBundle) {
    BundleFixture f;
    const QString a = f.dir.write("one/a.txt", "alpha");
    const QString b = f.dir.write("two/B.txt", "beta");
    f.openTab(a);
    f.openTab(b);
    f.type("unsaved change");  // not part of the bundle: the file on disk is
    click(f.item("Noveokno1"));  // an untitled tab names no file
    const QString bundle = f.saveBundle("Prace.qvz");
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages().back().endsWith(" %"));
    EXPECT_EQ(f.bundleFiles(bundle).size(), 2);
    EXPECT_FALSE(f.form->gauge().isVisible());

    f.shell->opened.clear();
    f.shell->form = nullptr;  // record only
    // One answer is queued for each of the three tabs: a, B and the untitled one.
    for (int i = 0; i < 3; ++i)
        f.prompts.answerBox(MessageAnswer::No);  // closing: don't save the unsaved tabs
    click(f.item("Zavritvse1"));
    ASSERT_EQ(f.tabs().count(), 0);
    f.prompts.answerFile(bundle);
    click(f.item("Otevritslozkyzjednohosouboru1"));
    // The target folder is the bundle's name with ".qvz" dropped, placed beside the bundle, so
    // "Prace.qvz" unpacks into "Prace".
    const QString target = f.dir.file("Prace");
    // Documents open in this window, in the bundle's order; nothing goes to the desktop.
    EXPECT_TRUE(f.shell->opened.isEmpty());
    EXPECT_EQ(f.captions(), QStringList({target + "/a.txt", target + "/B.txt"}));
    EXPECT_EQ(f.dir.read(target + "/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(f.dir.read(target + "/B.txt"), QByteArray("beta"));
}

// Both files are restored to "Dvoje/notes.txt"; the later entry overwrites the earlier one, so the
// content is "second" and the path is opened in only one tab.
TEST(BundleCommands, TwoFilesOfOneNameLandInOnePlaceAndAreOpenedOnce) {
    BundleFixture f;
    f.openTab(f.dir.write("x/notes.txt", "first"));
    f.openTab(f.dir.write("y/notes.txt", "second"));
    const QString bundle = f.saveBundle("Dvoje.qvz");
    click(f.item("Zavritvse1"));
    f.shell->opened.clear();
    f.shell->form = nullptr;
    // Calls the open hook directly, skipping the file dialog.
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    const QString path = f.dir.file("Dvoje/notes.txt");
    EXPECT_EQ(f.captions(), QStringList({path}));
    EXPECT_EQ(f.dir.read(path), QByteArray("second"));
}

// An untitled tab has no file, so the bundle lists nothing and opening it opens nothing.
TEST(BundleCommands, ABundleOfNoExistingFileOpensNothing) {
    BundleFixture f;
    click(f.item("Noveokno1"));
    const QString bundle = f.saveBundle("Prazdny.qvz");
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
    EXPECT_TRUE(QDir(f.dir.path()).entryList({"*.qvz"}).isEmpty());
}

TEST(BundleCommands, ADroppedBundleLeavesNoEmptyTabAndADamagedOneIsReported) {
    BundleFixture f;
    f.openTab(f.dir.write("a.txt", "alpha"));
    const QString bundle = f.saveBundle("Drop.qvz");
    click(f.item("Zavritvse1"));
    f.shell->form = nullptr;
    f.shell->opened.clear();
    f.form->files().dropFiles({bundle});
    // The dropped bundle's own tab is gone; its document has one of its own.
    EXPECT_EQ(f.captions(), QStringList({f.dir.file("Drop/a.txt")}));
    EXPECT_TRUE(f.shell->opened.isEmpty());

    // The bytes are written verbatim; opening this file must report a message and open nothing.
    const QString broken = f.dir.write("Broken.qvz", QByteArray("EC2 this is not a bundle at all"));
    f.prompts.clear();
    f.shell->opened.clear();
    f.prompts.answerFile(broken);
    click(f.item("Otevritslozkyzjednohosouboru1"));
    EXPECT_TRUE(f.shell->opened.isEmpty());
    EXPECT_FALSE(f.prompts.messages().isEmpty());
}

// The expected names follow one rule: drop ".qvz", but if what remains is empty, ".", "..", or an
// existing file or link, append "_files" to the whole name instead. For example, "...qvz" drops to
// "..", so it becomes "...qvz_files". An existing folder such as "taken" is reused, while "link"
// gets "_files" even though it points to a folder.
TEST(BundleCommands, TheTargetFolderIsAlwaysAChildOfTheBundlesFolder) {
    test::TempFolder dir;
    QDir(dir.path()).mkpath("taken");
    dir.write("file", "x");
    QFile::link(dir.path(), dir.file("link"));
    struct Case {
        const char *bundle;
        const char *target;
    };
    const Case cases[] = {
        {"Prace.qvz", "Prace"},           {"taken.qvz", "taken"},         // new or existing folder
        {"...qvz", "...qvz_files"},       {"..qvz", "..qvz_files"},       // ".." and "."
        {".qvz", ".qvz_files"},           {"qvz", "qvz_files"},           // nothing left
        {"file.qvz", "file.qvz_files"},   {"link.qvz", "link.qvz_files"}, // a file, a link
    };
    for (const Case &c : cases)
        EXPECT_EQ(BundleCommands::targetFolderOf(dir.file(c.bundle)), dir.file(c.target)) << c.bundle;
}

TEST(BundleCommands, ABundleNamedDotDotQvzUnpacksBesideItselfNotAbove) {
    BundleFixture f;
    const QString keep = f.dir.write("home/.bashrc", "mine");
    f.openTab(f.dir.write("src/.bashrc", "theirs"));
    const QString written = f.saveBundle("x.qvz");
    const QString bundle = f.dir.file("home/Downloads/...qvz");
    QDir(f.dir.path()).mkpath("home/Downloads");
    ASSERT_TRUE(QFile::rename(written, bundle));
    click(f.item("Zavritvse1"));
    f.shell->form = nullptr;
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    EXPECT_EQ(f.dir.read(keep), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(f.dir.file("home/Downloads/.bashrc")));
    EXPECT_EQ(f.dir.read("home/Downloads/...qvz_files/.bashrc"), QByteArray("theirs"));
}

// The bundle is written straight through TBackupFile so that it can hold 302 entries, including a
// shell script and a desktop entry.
TEST(BundleCommands, OnlyRestoredDocumentsOpenOnceAndOtherKindsAreNamedNotOpened) {
    BundleFixture f;
    const QString script = f.dir.write("in/run.sh", "#!/bin/sh\necho hi\n");
    const QString entry = f.dir.write("in/app.desktop", "[Desktop Entry]\nExec=xterm\n");
    // The bundle's list names "doc.txt" 300 times and the other files once each.
    QStringList specs;
    for (int i = 0; i < 300; ++i)
        specs << f.dir.write(QStringLiteral("in/%1/doc.txt").arg(i), "text");
    specs << script << entry;
    const QString bundle = f.dir.file("Mix.qvz");
    TBackupFile writer;
    writer.setSaveFileID(true);
    ASSERT_TRUE(writer.BackupFiles(specs, bundle));
    ASSERT_EQ(f.bundleFiles(bundle).size(), 302);
    f.shell->form = nullptr;
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    EXPECT_TRUE(f.shell->opened.isEmpty());
    // All 300 doc.txt entries collapse to one restored path and one tab; the script and the
    // desktop entry are only named in the last message.
    EXPECT_EQ(f.captions(), QStringList({f.dir.file("Mix/doc.txt")}));
    ASSERT_FALSE(f.prompts.messages().isEmpty());
    EXPECT_TRUE(f.prompts.messages().back().contains(f.dir.file("Mix/run.sh")));
    EXPECT_TRUE(f.prompts.messages().back().contains(f.dir.file("Mix/app.desktop")));
}

// Before restoring, Link/a.txt is a second hard link to other.txt, so writing through it would
// also change other.txt.
TEST(BundleCommands, RestoringOverAHardLinkLeavesItsOtherNameAlone) {
    BundleFixture f;
    f.openTab(f.dir.write("src/a.txt", "new"));
    const QString bundle = f.saveBundle("Link.qvz");
    const QString other = f.dir.write("other.txt", "precious");
    QDir(f.dir.path()).mkpath("Link");
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(f.dir.file("Link/a.txt")).constData()), 0);
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    click(f.item("Zavritvse1"));
    f.shell->form = nullptr;
    static_cast<Workspace &>(*f.form).hooks().openBundle(bundle);
    // The restore replaced the name instead of writing into the shared file, so other.txt keeps
    // its content.
    EXPECT_EQ(f.dir.read(other), QByteArray("precious"));
    EXPECT_EQ(f.dir.read("Link/a.txt"), QByteArray("new"));
    // The restored file is readable and writable by its owner but not readable by others.
    EXPECT_EQ(QFile::permissions(f.dir.file("Link/a.txt")) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner);
    // Only a.txt is left in the folder, with no hidden or other extra files beside it.
    EXPECT_EQ(QDir(f.dir.file("Link")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.txt"}));
}
