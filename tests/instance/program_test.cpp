// The program end to end: a running main window receives a path from a second copy of the
// real program, and the start-up registration of the associations.
#include "../app/main_window_fixture.h"
#include "platform/associations/associations.h"
#include "platform/instance/single_instance.h"
#include "process_util.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using ru4::test::Child;
using ru4::test::TempFolder;

namespace ru4 {
void registerProgramAssociations(Workspace &ws, const QString &programFile, const XdgFolders &folders);
}

namespace {

// A session of its own: private runtime and XDG folders for everything the test starts.
struct Session {
    TempFolder runtime, program, work;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Session() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(program.path()).mkpath("jazyky");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_DATA_HOME", work.file("xdg-data"));
        environment.insert("XDG_CONFIG_HOME", work.file("xdg-config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("RU4_TEST_PROGRAM_DIR", program.path());
    }
    std::unique_ptr<Child> startFirst() {
        auto first = std::make_unique<Child>(QStringLiteral(PROGRAM_HELPER_PATH), QStringList{}, work.path(), environment);
        EXPECT_EQ(first->waitForLine("ready"), "ready") << first->lines().join('\n').toStdString();
        return first;
    }
    std::unique_ptr<Child> startProgram(const QStringList &arguments) {
        return std::make_unique<Child>(QStringLiteral(RU4_PROGRAM_PATH), arguments, work.path(), environment);
    }
};

}  // namespace

TEST(ProgramHandOver, PathInThreePiecesOpensOneTabInTheRunningCopy) {
    Session s;
    const QString file = s.work.write("my long name.txt", "Hello from the second copy");
    auto first = s.startFirst();

    auto second = s.startProgram({"my", "long", "name.txt"});
    ASSERT_TRUE(second->finish());
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->waitForLine("handled"), "handled 1 1 " + QDir(s.work.path()).canonicalPath() + "/my long name.txt");
    EXPECT_EQ(first->waitForLine("text"), "text Hello from the second copy");
    // The second copy registered nothing and created no window of its own.
    EXPECT_FALSE(QFile::exists(s.work.file("xdg-data/applications/ru4.desktop")));
}

TEST(ProgramHandOver, MissingPathOpensNoTabAndTheErrorNamesTheMissingFile) {
    Session s;
    auto first = s.startFirst();
    auto second = s.startProgram({"gone.txt"});
    ASSERT_TRUE(second->finish());
    EXPECT_EQ(second->exitCode(), 0);
    const QString folder = QDir(s.work.path()).canonicalPath();
    // No tab is left behind; the error names the file and says that the folder has none such.
    EXPECT_EQ(first->waitForLine("handled"), "handled 0 0 ");
    const QString message = first->waitForLine("message");
    // The program has no language file here: the built-in Czech text.
    EXPECT_EQ(message, QString::fromUtf8("message Soubor „") + folder + QString::fromUtf8("/gone.txt“ nelze otevřít. Ve složce „") +
                           folder + QString::fromUtf8("“ žádný soubor toho jména není."));
}

TEST(ProgramHandOver, StartingTheProgramAgainWithoutAPathOpensNoTab) {
    Session s;
    auto first = s.startFirst();
    auto second = s.startProgram({});
    ASSERT_TRUE(second->finish());
    EXPECT_EQ(second->exitCode(), 0);
    auto third = s.startProgram({s.work.write("a.txt", "a")});
    ASSERT_TRUE(third->finish());
    // The empty hand-off only flagged the window: the next path makes the first tab.
    EXPECT_EQ(first->waitForLine("handled"), "handled 0 0 ");
    EXPECT_TRUE(first->waitForLine("handled").startsWith("handled 1 1 "));
}

TEST(AssociationsAtStartUp, RegistersEveryKindWithTheIconSetting) {
    ru4::test::MainWindowFixture f;
    QDir(f.dir.path()).mkpath("icon");
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    picture.save(f.dir.file("icon/2.ico"), "ICO");
    f.writeSettings("[NASTAVENI]\nicon=2.ico\n");
    TempFolder xdg;
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.file("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.file("config")));
    ru4::TForm1 &form = f.start();
    ASSERT_TRUE(bool(form.hooks().registerAssociations));
    // A window on another program folder than the executable's registers nothing.
    EXPECT_FALSE(QFile::exists(xdg.file("data/applications/ru4.desktop")));

    ru4::registerProgramAssociations(form, "/usr/bin/ru4", ru4::XdgFolders{xdg.file("data"), xdg.file("config")});
    EXPECT_TRUE(QFile::exists(xdg.file("data/applications/ru4.desktop")));
    const QImage icon(xdg.file("data/icons/hicolor/48x48/mimetypes/ru4-document.png"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QColor(icon.pixel(24, 24)), QColor(Qt::red));
    EXPECT_TRUE(xdg.read("config/mimeapps.list").contains("application/x-qvz=ru4.desktop;"));
}
