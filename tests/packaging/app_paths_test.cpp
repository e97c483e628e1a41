// The program's folder in its two modes: portable (everything beside the executable) and
// installed (shipped files read from there, everything written in the user's XDG folders).
#include "documents/app_paths.h"
#include "folder_snapshot.h"
#include "platform/error/error.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

using ru4::AppPaths;
using ru4::test::TempFolder;

namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// A program folder with shipped files, and the user's folders of an installed copy of it.
struct InstalledCopy {
    TempFolder program, user;
    InstalledCopy() {
        program.write("jazyky/cz.ini", "[NASTAVENI]\r\nsoubor=Soubor\r\n");
        program.write("jazyky/gb.ini", "[NASTAVENI]\r\nsoubor=File\r\n");
        program.write("pravopis/cz.dic", "QV\r\nslovo\r\n");
        program.write("pravopis/sk.dic", "QV\r\n");
        program.write("cz.dic", "QV\r\n");
        program.write("info.txt", "about");
        // Shipped files are read-only, as a package leaves them.
        for (const char *name : {"pravopis/cz.dic", "pravopis/sk.dic", "cz.dic"})
            QFile::setPermissions(program.file(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    AppPaths paths() const { return AppPaths::installed(program.path(), user.file("config/ru4"), user.file("data/ru4")); }
};

}  // namespace

TEST(ProgramFolderMode, WritableFolderIsPortableMarkedOrReadOnlyIsInstalled) {
    TempFolder writable, marked, readOnly;
    marked.write(AppPaths::kInstalledMarker, "");
    QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(AppPaths::isInstalledFolder(writable.path()));
    EXPECT_TRUE(AppPaths::isInstalledFolder(marked.path()));
    if (::geteuid() != 0) {  // root writes anywhere; the read-only program test covers root
        EXPECT_TRUE(AppPaths::isInstalledFolder(readOnly.path()));
    }
    QFile::setPermissions(readOnly.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProgramFolderMode, BesideTheExecutableFollowsTheModeAndTheXdgVariables) {
    TempFolder portable, installed, home;
    installed.write(AppPaths::kInstalledMarker, "");
    const ScopedVariable homeVar("HOME", QFile::encodeName(home.path()));

    const AppPaths p = AppPaths::beside(portable.file("ru4"));
    EXPECT_FALSE(p.isInstalled());
    EXPECT_EQ(p.settingsFile(), portable.file("RU4nastaveni.ini"));
    EXPECT_EQ(p.userDir(), portable.path());

    struct Case {
        QByteArray config, data;  // the variables' values
        QString settings, userDir;
    };
    const Case cases[] = {
        {QFile::encodeName(home.file("cfg")), QFile::encodeName(home.file("dat")), home.file("cfg/ru4/RU4nastaveni.ini"),
         home.file("dat/ru4")},
        // Unset or relative values give the defaults under the home folder.
        {"", "", home.file(".config/ru4/RU4nastaveni.ini"), home.file(".local/share/ru4")},
        {"relative/cfg", "relative/dat", home.file(".config/ru4/RU4nastaveni.ini"), home.file(".local/share/ru4")},
    };
    for (const Case &c : cases) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.config);
        const ScopedVariable data("XDG_DATA_HOME", c.data);
        const AppPaths i = AppPaths::beside(installed.file("ru4"));
        EXPECT_TRUE(i.isInstalled());
        EXPECT_EQ(i.programDir(), installed.path());
        EXPECT_EQ(i.settingsFile(), c.settings) << c.config.constData();
        EXPECT_TRUE(QFileInfo(QFileInfo(c.settings).path()).isDir()) << "the settings folder is made for the first write";
        EXPECT_EQ(i.userDir(), c.userDir);
        EXPECT_EQ(i.iconDir(), installed.file("icon"));
    }
}

TEST(InstalledPaths, LanguageFilesAddedOnesComeFirstAndGoToTheUserFolder) {
    InstalledCopy copy;
    const AppPaths paths = copy.paths();
    copy.user.write("data/ru4/jazyky/gb.ini", "[NASTAVENI]\r\nsoubor=Mine\r\n");
    EXPECT_EQ(paths.languageFile("gb.ini"), copy.user.file("data/ru4/jazyky/gb.ini"));
    EXPECT_EQ(paths.languageFile("cz.ini"), copy.program.file("jazyky/cz.ini"));
    // A name found nowhere reads the shipped folder (and gives the built-in texts).
    EXPECT_EQ(paths.languageFile("cz"), copy.program.file("jazyky/cz"));
    EXPECT_EQ(paths.languageDir(), copy.program.file("jazyky"));

    TempFolder emptyUser;
    const AppPaths fresh = AppPaths::installed(copy.program.path(), emptyUser.file("c"), emptyUser.file("d"));
    EXPECT_EQ(fresh.addedLanguageFile("de.ini"), emptyUser.file("d/jazyky/de.ini"));
    EXPECT_TRUE(QFileInfo(emptyUser.file("d/jazyky")).isDir());

    // Portable: one folder, and a missing one stays missing (adding a language then fails).
    TempFolder portableDir;
    const AppPaths portable(portableDir.path());
    EXPECT_EQ(portable.languageFile("gb.ini"), portableDir.file("jazyky/gb.ini"));
    EXPECT_EQ(portable.addedLanguageFile("de.ini"), portableDir.file("jazyky/de.ini"));
    EXPECT_FALSE(QFileInfo::exists(portableDir.file("jazyky")));
}

TEST(InstalledPaths, WordListsAreCopiedOnFirstUseWritableAndNeverOverwritten) {
    InstalledCopy copy;
    const QMap<QString, QString> before = ru4::test::folderSnapshot(copy.program.path());
    const AppPaths paths = copy.paths();

    EXPECT_EQ(paths.spellingDir(), copy.user.file("data/ru4/pravopis"));
    EXPECT_EQ(paths.spellingFile("cz"), copy.user.file("data/ru4/pravopis/cz.dic"));
    EXPECT_EQ(copy.user.read("data/ru4/pravopis/cz.dic"), "QV\r\nslovo\r\n");
    EXPECT_EQ(copy.user.read("data/ru4/pravopis/sk.dic"), "QV\r\n");
    EXPECT_EQ(paths.wordCheckFile(), copy.user.file("data/ru4/cz.dic"));
    EXPECT_EQ(copy.user.read("data/ru4/cz.dic"), "QV\r\n");

    // The copies are the user's to change, and a later use keeps the change.
    for (const QString &list : {paths.spellingFile("cz"), paths.wordCheckFile()}) {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::Append)) << list.toStdString();
        file.write("pridane\r\n");
    }
    EXPECT_EQ(copy.user.read(paths.spellingFile("cz")), "QV\r\nslovo\r\npridane\r\n");
    EXPECT_EQ(copy.user.read(paths.wordCheckFile()), "QV\r\npridane\r\n");
    EXPECT_FALSE(QFileInfo::exists(copy.user.file("data/ru4/pravopis/cz.dic.part")));
    EXPECT_EQ(ru4::test::folderSnapshot(copy.program.path()), before);

    // A list nothing ships is not made up: the path is the user's, the file is not created.
    TempFolder bareProgram, user;
    const AppPaths bare = AppPaths::installed(bareProgram.path(), user.file("c"), user.file("d"));
    EXPECT_EQ(bare.wordCheckFile(), user.file("d/cz.dic"));
    EXPECT_FALSE(QFileInfo::exists(user.file("d/cz.dic")));
    EXPECT_TRUE(QDir(bare.spellingDir()).isEmpty());

    // Portable: the lists stay beside the program and no folder is made.
    const AppPaths portable(bareProgram.path());
    EXPECT_EQ(portable.spellingFile("sk"), bareProgram.file("pravopis/sk.dic"));
    EXPECT_EQ(portable.wordCheckFile(), bareProgram.file("cz.dic"));
    EXPECT_FALSE(QFileInfo::exists(bareProgram.file("pravopis")));
}

TEST(InstalledPaths, FileTakesTheUserCopyThenTheShippedOneThenTheUserFolder) {
    InstalledCopy copy;
    copy.user.write("data/ru4/own.txt", "own");
    const AppPaths paths = copy.paths();
    struct Case {
        const char *name;
        QString expected;
    };
    const Case cases[] = {
        {"own.txt", copy.user.file("data/ru4/own.txt")},
        {"info.txt", copy.program.file("info.txt")},
        {"RIraror.exe", copy.user.file("data/ru4/RIraror.exe")},  // made by the program: never beside it
    };
    for (const Case &c : cases)
        EXPECT_EQ(paths.file(c.name), c.expected) << c.name;
    EXPECT_EQ(paths.writableFile("info.txt"), copy.user.file("data/ru4/info.txt"));
    EXPECT_EQ(AppPaths(copy.program.path()).file("own.txt"), copy.program.file("own.txt"));
}

TEST(TemporaryFolder, IsPrivateLastsTheRunAndIsNotTheProgramFolder) {
    const QString dir = AppPaths::temporaryDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(AppPaths::temporaryDir(), dir);
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(dir.startsWith(QDir::tempPath() + u'/'));
    EXPECT_FALSE(dir.startsWith(QCoreApplication::applicationDirPath()));
}
