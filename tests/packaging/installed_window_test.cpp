// The main window of an installed program: its settings, session list and added language files
// go to the user's folders and the program folder is left as it was.
#include "../app/main_window_fixture.h"
#include "folder_snapshot.h"
#include "platform/ui/command_guard.h"

#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>

using ru4::AppPaths;
using ru4::test::TempFolder;

namespace {

struct InstalledWindow {
    TempFolder program, user, work;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;

    InstalledWindow() {
        program.write("jazyky/cz.ini", "[NASTAVENI]\r\nsoubor=Soubor\r\n");
        program.write(AppPaths::kInstalledMarker, "");
    }
    AppPaths paths() const { return AppPaths::installed(program.path(), user.file("config/ru4"), user.file("data/ru4")); }
    ru4::TForm1 &start() {
        auto shell = std::make_unique<ru4::test::RecordingShell>();
        ru4::test::RecordingShell *recording = shell.get();
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{paths(), &prompts, std::move(shell), {}});
        recording->form = form.get();
        form->FormCreate();
        return *form;
    }
    void shutDown() {
        form->close();
        form.reset();
    }
    QString fileMenuTitle() const { return form->menu(QStringLiteral("Soubor1"))->title(); }
};

}  // namespace

TEST(InstalledWindow, SettingsSessionAndAddedLanguageLiveInTheUserFolders) {
    InstalledWindow w;
    const QMap<QString, QString> before = ru4::test::folderSnapshot(w.program.path());
    const QString document = w.work.write("letter.txt", "Dear reader");
    const QString german = w.work.write("de.ini", "[NASTAVENI]\nsoubor=Datei\n");

    ru4::TForm1 &form = w.start();
    w.prompts.answerFile(german);
    ru4::click(form.item(QStringLiteral("Pridat2")));
    EXPECT_EQ(w.fileMenuTitle(), "Datei");
    form.files().openHandedOverPath(document);
    ASSERT_EQ(form.tabs().count(), 1);
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join('\n').toStdString();
    w.shutDown();

    // Written where the user's folders are, CR LF line ends as the program writes them.
    EXPECT_EQ(w.user.read("data/ru4/jazyky/de.ini"), "[NASTAVENI]\r\nsoubor=Datei\r\n");
    const QByteArray settings = w.user.read("config/ru4/RU4nastaveni.ini");
    EXPECT_TRUE(settings.contains("jazyk=de.ini")) << settings.constData();
    EXPECT_TRUE(settings.contains("pocet=1")) << settings.constData();
    EXPECT_TRUE(settings.contains("panel0=" + QFile::encodeName(document))) << settings.constData();
    EXPECT_EQ(ru4::test::folderSnapshot(w.program.path()), before);

    // The next start finds both again: the session's document and the added language.
    ru4::TForm1 &again = w.start();
    EXPECT_EQ(w.fileMenuTitle(), "Datei");
    ASSERT_EQ(again.tabs().count(), 1);
    EXPECT_EQ(again.activeEditor()->toPlainText(), "Dear reader");
    w.shutDown();
    EXPECT_EQ(ru4::test::folderSnapshot(w.program.path()), before);
}

TEST(InstalledWindow, RegistersNoAssociationsAtStartUpPortableCopyDoes) {
    // The window works on the folder of this test program, as the program does on its own.
    TempFolder xdg;
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg.file("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.file("config")));
    const QString here = QCoreApplication::applicationDirPath();
    const struct {
        AppPaths paths;
        bool registers;
    } cases[] = {
        {AppPaths::installed(here, xdg.file("config/ru4"), xdg.file("data/ru4")), false},
        {AppPaths(here), true},
    };
    for (const auto &c : cases) {
        ru4::ScriptedPrompts prompts;
        ru4::TForm1 form({c.paths, &prompts, std::make_unique<ru4::test::RecordingShell>(), {}});
        form.FormCreate();  // registers, when it does, at start-up
        EXPECT_EQ(QFileInfo::exists(xdg.file("data/applications/ru4.desktop")), c.registers);
        EXPECT_EQ(QFileInfo::exists(xdg.file("config/mimeapps.list")), c.registers);
    }
}
