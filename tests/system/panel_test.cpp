// The system utilities panel TForm3 on a main window: texts, pop-up menus, the time since
// start, the processor and memory display, the icon chooser, the autostart entry and the
// about text.
#include "system_fixture.h"

#include "platform/associations/associations.h"
#include "system/about_text.h"
#include "platform/ui/progress_gauge.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::SystemFixture;
using ru4::test::TempFolder;

namespace {

// Item texts in index order, for comparing the icon chooser's list.
QStringList comboItems(const QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The MimeType list of a desktop entry.
QStringList entryTypes(const QByteArray &entry) {
    // The first line starting with "MimeType=" wins. mid(9) drops that 9-character prefix, and
    // empty pieces are skipped, so "MimeType=a;b;" gives {a, b}. No such line gives an empty list.
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    return {};
}

// Picks the frame with the largest pixel area from a file that can hold several images, such as an
// .ico. The tests scale that frame exactly as they expect the panel to.
QImage largestImage(const QString &path) {
    QImageReader reader(path);
    QImage best;
    // max(1, ...) makes the loop read once even when the reader reports 0 images. A failed jump
    // ends the loop early.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // The strict > keeps the first of equally large frames. A file that cannot be read leaves
        // best as a null image, with area 0.
        if (image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    return best;
}

}  // namespace

TEST(SystemPanel, IsShownFromTheSettingsMenuWithTheLanguagesTexts) {
    SystemFixture f;
    // The language file has only three keys, so Levak1 and Button9 keep their built-in texts.
    f.writeLanguage("cz.ini", "[NASTAVENI]\r\nwin=Syst\xe9m\r\nwin1=Vypnout syst\xe9m\r\nmys2=Prav\xe1k\r\n");
    f.writeSettings("[NASTAVENI]\r\njazyk=cz.ini\r\n");
    f.start();
    // The main window is placed at a known point, so the panel's position can be checked against
    // it.
    f.form->move(40, 30);
    f.form->show();
    TForm3 &panel = f.panel();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Systémové nástroje — RU4 0.873"));
    EXPECT_EQ(panel.size(), QSize(321, 297));
    click(f.item("Nastaveniprogramu1"));
    EXPECT_TRUE(panel.isVisible());
    // The panel lands on the top-left of the main window's frame geometry, which includes the
    // title bar, not on its client area.
    EXPECT_EQ(panel.pos(), f.form->frameGeometry().topLeft());
    // Texts: from the language file where it has the key, else the built-in ones.
    EXPECT_EQ(panel.Button1->text(), QStringLiteral("Systém"));
    EXPECT_EQ(f.panelItem("Vypnoutwin1")->text(), QStringLiteral("Vypnout systém"));
    EXPECT_EQ(f.panelItem("Pravak1")->text(), QStringLiteral("Pravák"));
    EXPECT_EQ(f.panelItem("Levak1")->text(), QStringLiteral("levák"));
    EXPECT_EQ(panel.Button9->text(), QStringLiteral("DOC,DOCX,DOCM"));
    // Each button opens its pop-up menu with its items.
    const struct {
        QPushButton *button;
        QMenu *menu;
        QStringList items;
    } groups[] = {
        {panel.Button1, panel.PopupMenu1, {"Vypnoutwin1", "Odhlasit1", "Cas1"}},
        {panel.Button2, panel.PopupMenu2, {"Vypnout1", "Restartova1", "Uspat1"}},
        {panel.Button3, panel.PopupMenu3, {"Vypnoutmonitor1", "Monitordostandby1", "Zapnutimonitoru1"}},
        {panel.Button4, panel.PopupMenu4, {"Zapnout1", "Vypnout2"}},
        {panel.Button5, panel.PopupMenu5, {"Zapnoutpristartu1", "Vypnoutpristartu1"}},
        {panel.Button6, panel.PopupMenu6, {"Levak1", "Pravak1"}},
    };
    for (const auto &g : groups) {
        QStringList names;
        for (QAction *a : g.menu->actions())
            names << a->objectName();
        EXPECT_EQ(names, g.items);
        g.button->click();
        EXPECT_TRUE(g.menu->isVisible()) << g.menu->objectName().toStdString();
        // The menu is hidden again so that the next button starts from a closed menu.
        g.menu->hide();
    }
    // Shown again: hidden and shown at the main window's corner.
    panel.move(300, 300);
    click(f.item("Nastaveniprogramu1"));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), f.form->frameGeometry().topLeft());
}

TEST(SystemPanel, TimeSinceStartShowsHoursThatDoNotWrap) {
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {{3723000, "1:02:03"}, {50LL * 24 * 3600000 + 61000, "1200:01:01"}};
    for (const auto &c : cases) {
        SystemFixture f;
        f.start();
        // Uptime is replaced before Cas1 is clicked, so the message comes from the fixed value.
        f.panel().uptime = [ms = c.ms] { return ms; };
        click(f.panelItem("Cas1"));
        EXPECT_EQ(f.prompts.messages(), QStringList{QString::fromLatin1(c.text)});
    }
}

TEST(SystemPanel, ProcessorAndMemoryLinesFromTheKernelsFigures) {
    SystemFixture f;
    TempFolder tree;
    // Fields are user, nice, system, idle, iowait and so on. The total is 100+0+100+700+100 =
    // 1000, of which idle plus iowait is 800.
    tree.write("proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\n");
    // 16384000 kB / 1024 = 16000 MB in total. 4096000 kB / 1024 = 4000 MB available, so 12000 MB
    // is in use.
    tree.write("proc/meminfo", "MemTotal:       16384000 kB\nMemAvailable:    4096000 kB\n");
    tree.write("proc/cpuinfo", "cpu MHz\t\t: 2400.500\n");
    f.start();
    TForm3 &panel = f.panel();
    // The panel reads its kernel files from the temporary tree. The sys folder is never written.
    panel.kernel = {tree.file("proc"), tree.file("sys")};
    // Hidden: the timer does not run and a tick does nothing.
    EXPECT_FALSE(panel.Timer1->isActive());
    // Called directly while the panel is hidden, to show that a tick then changes nothing.
    panel.Timer1Timer();
    EXPECT_TRUE(panel.Label5->text().isEmpty());

    click(f.item("Nastaveniprogramu1"));
    EXPECT_TRUE(panel.Timer1->isActive());
    EXPECT_EQ(panel.Timer1->interval(), 1000);
    // The first tick: clock and memory; the load needs a second sample.
    panel.Timer1Timer();
    EXPECT_EQ(panel.Label1->text(), QStringLiteral("CPU : 2400.5 Mhz "));
    // In use of the total, thousands apart, with the unit; a line breaks only after the slash.
    EXPECT_EQ(panel.Label5->text(), QStringLiteral("RAM: 12\u00A0000 / 16\u00A0000\u00A0MB"));
    EXPECT_TRUE(panel.Label4->text().isEmpty());
    // The maximum is the total in MB (16000) and the value is the amount in use (12000).
    EXPECT_EQ(panel.JvSimIndicator2->maximum(), 16000);
    EXPECT_EQ(panel.JvSimIndicator2->value(), 12000);
    // The green part is 255 - 191 = 64, and 191 is 75 % of 255 with the fraction dropped.
    EXPECT_EQ(panel.JvSimIndicator2->barColor(), QColor(191, 64, 0));  // 75 %: x = 191
    // The second tick: 200 ticks passed, 50 idle.
    tree.write("proc/stat", "cpu  200 0 150 725 125 0 0 0 0 0\n");
    panel.Timer1Timer();
    // Total 1200 - 1000 = 200. Idle plus iowait 850 - 800 = 50. Busy 150 of 200 gives 75 %.
    EXPECT_EQ(panel.Label4->text(), QStringLiteral("CPU % : 75 %"));
    EXPECT_EQ(panel.JvSimIndicator1->value(), 75);
    EXPECT_EQ(panel.JvSimIndicator1->barColor(), QColor(191, 64, 0));
    // Only idle grows, by 200, so busy is 0 of 200: 0 % and pure green.
    tree.write("proc/stat", "cpu  200 0 150 925 125 0 0 0 0 0\n");
    panel.Timer1Timer();
    EXPECT_EQ(panel.Label4->text(), QStringLiteral("CPU % : 0 %"));
    EXPECT_EQ(panel.JvSimIndicator1->barColor(), QColor(0, 255, 0));
    // A load of a third is shown in whole percent, also when it is no whole number.
    tree.write("proc/stat", "cpu  201 0 150 926 126 0 0 0 0 0\n");
    panel.Timer1Timer();
    EXPECT_EQ(panel.Label4->text(), QStringLiteral("CPU % : 33 %"));
    tree.write("proc/stat", "cpu  203 0 150 927 126 0 0 0 0 0\n");
    // Total grows by 3 and idle plus iowait by 1, so busy is 2 of 3, which is 66.7 %. It shows as
    // 67, so the value is rounded, not cut off.
    panel.Timer1Timer();
    EXPECT_EQ(panel.Label4->text(), QStringLiteral("CPU % : 67 %"));

    panel.hide();
    EXPECT_FALSE(panel.Timer1->isActive());
    // Shown again, the load is measured afresh: the first tick after showing gives none.
    panel.Label4->clear();
    click(f.item("Nastaveniprogramu1"));
    // The counts differ from the last sample taken before hiding, yet that sample is not used as
    // the baseline.
    tree.write("proc/stat", "cpu  300 0 150 925 125 0 0 0 0 0\n");
    panel.Timer1Timer();
    EXPECT_TRUE(panel.Label4->text().isEmpty());
}

TEST(SystemPanel, TheTimerTicksOnItsOwnWhileShown) {
    SystemFixture f;
    TempFolder tree;
    // 2048 kB is 2 MB and 1024 kB is 1 MB, giving "1 / 2" with no thousands separator. The RAM
    // line appears even without proc/stat or cpuinfo.
    tree.write("proc/meminfo", "MemTotal:       2048 kB\nMemAvailable:    1024 kB\n");
    f.start();
    TForm3 &panel = f.panel();
    panel.kernel = {tree.file("proc"), tree.file("sys")};
    click(f.item("Nastaveniprogramu1"));
    // Waits, up to 60 s, for a tick from the timer itself rather than calling Timer1Timer
    // directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.Label5->text().isEmpty(); }, 60000));
    EXPECT_EQ(panel.Label5->text(), QStringLiteral("RAM: 1 / 2\u00A0MB"));
}

TEST(SystemPanel, IconChooserListsNumberedIconsUpToTheFirstMissingOne) {
    const struct {
        const char *setting;  // "" for none
        QStringList remove;
        QStringList items;
        const char *text;
        bool preview;
    } cases[] = {
        {"", {}, {"1.ico", "2.ico", "3.ico"}, "1.ico", true},
        {"", {"2.ico"}, {"1.ico"}, "1.ico", true},
        {"3.ico", {}, {"1.ico", "2.ico", "3.ico"}, "3.ico", true},
        {"", {"1.ico"}, {}, "1.ico", false},
        {"9.ico", {}, {"1.ico", "2.ico", "3.ico"}, "9.ico", false},
    };
    // With no setting the list is 1-3 and 1.ico is chosen. A missing 2.ico cuts the list after 1.
    // A missing 1.ico leaves an empty list and a "1.ico" text without preview. A set 9.ico is
    // shown as text without preview. No case produces a message.
    for (const auto &c : cases) {
        SystemFixture f;
        // An empty setting writes no settings file, so the default applies.
        if (*c.setting)
            f.writeSettings(QByteArray("[NASTAVENI]\r\nicon=") + c.setting + "\r\n");
        for (const QString &name : c.remove)
            QFile::remove(f.dir.file("icon/" + name));
        f.start();
        TForm3 &panel = f.panel();
        EXPECT_EQ(comboItems(panel.ComboBox1), c.items) << c.setting;
        EXPECT_EQ(panel.ComboBox1->currentText(), QString::fromLatin1(c.text));
        EXPECT_EQ(!panel.Image1->pixmap().isNull(), c.preview) << c.text;
        EXPECT_TRUE(f.prompts.messages().isEmpty());
    }
}

TEST(SystemPanel, ChoosingAnIconWritesItAndRegistersTheKindsInOrder) {
    SystemFixture f;
    f.start();
    TForm3 &panel = f.panel();
    panel.programFile = QStringLiteral("/usr/lib/ru4/ru4");
    panel.ComboBox1->setCurrentIndex(2);
    // Emitting textActivated stands for the user's choice, which setCurrentIndex alone does not
    // signal.
    emit panel.ComboBox1->textActivated(panel.ComboBox1->currentText());
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();

    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "icon"), QStringLiteral("3.ico"));
    EXPECT_FALSE(panel.Image1->pixmap().isNull());
    // The desktop entry lists the kinds' media types in the order they were registered.
    QStringList expected;
    // Keeps only the first occurrence of each media type, so a type shared by several extensions
    // is listed once, in extension order.
    for (const QString &extension : iconChooserExtensions())
        for (const QString &type : Associations::mimeTypesOf(extension))
            if (!expected.contains(type))
                expected << type;
    // There are 23 extensions, from .RU4 to .XML, and .RVF is not among them.
    ASSERT_EQ(iconChooserExtensions().size(), 23);
    EXPECT_EQ(iconChooserExtensions().first(), QStringLiteral(".RU4"));
    EXPECT_EQ(iconChooserExtensions().last(), QStringLiteral(".XML"));
    EXPECT_FALSE(iconChooserExtensions().contains(QStringLiteral(".RVF")));
    const QByteArray entry = f.xdg.read("data/applications/ru4.desktop");
    EXPECT_EQ(entryTypes(entry), expected);
    // The Exec line passes a single file as %f.
    EXPECT_TRUE(entry.contains("\nExec=/usr/lib/ru4/ru4 %f\n"));
    // The program's own kinds take the chosen icon.
    const QImage written(f.xdg.file("data/icons/hicolor/48x48/mimetypes/ru4-document.png"));
    ASSERT_FALSE(written.isNull());
    // The expected picture is built the same way as the written one: largest frame, scaled to 48
    // keeping the aspect ratio, and converted to the written format, so the comparison is pixel by
    // pixel. It is also checked against 1.ico, so it cannot match by chance.
    const QImage three = largestImage(f.dir.file("icon/3.ico"))
                             .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(written.format());
    const QImage one = largestImage(f.dir.file("icon/1.ico"))
                           .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(written.format());
    EXPECT_EQ(written, three);
    EXPECT_NE(written, one);
    // Each kind is offered, and the program's own kinds open with it by default.
    const QByteArray apps = f.xdg.read("config/mimeapps.list");
    EXPECT_TRUE(apps.contains("application/x-ru4=ru4.desktop;"));
    EXPECT_TRUE(apps.contains("application/xml=ru4.desktop;"));
}

TEST(SystemPanel, AnIconThatIsNoPictureIsReportedAndNothingChanges) {
    SystemFixture f;
    // Text in place of 2.ico, so the chosen file cannot be read as a picture.
    f.dir.write("icon/2.ico", "this is no icon");
    f.start();
    TForm3 &panel = f.panel();
    panel.ComboBox1->setCurrentIndex(1);
    emit panel.ComboBox1->textActivated(panel.ComboBox1->currentText());
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QString::fromUtf8("Obrázek „") + f.dir.file("icon/2.ico") + QString::fromUtf8("“ nelze přečíst.")));
    // The "unset" default shows that no icon key was written.
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "icon", "unset"), QStringLiteral("unset"));
    // No desktop entry was written either.
    EXPECT_FALSE(QFileInfo::exists(f.xdg.file("data/applications/ru4.desktop")));
}

TEST(SystemPanel, AutostartOnThenOffLeavesNoEntry) {
    SystemFixture f;
    f.start();
    f.panel().programFile = QStringLiteral("/usr/lib/ru4/ru4");
    const QString entry = f.xdg.file("config/autostart/ru4.desktop");
    click(f.panelItem("Zapnoutpristartu1"));
    ASSERT_TRUE(QFileInfo::exists(entry));
    // Unlike the application entry, the autostart Exec line carries no %f.
    EXPECT_TRUE(f.xdg.read(entry).contains("\nExec=/usr/lib/ru4/ru4\n"));
    click(f.panelItem("Vypnoutpristartu1"));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(SystemPanel, AutostartThatCannotBeWrittenShowsBangs) {
    SystemFixture f;
    // A plain file where the autostart folder belongs, so the entry cannot be created.
    f.xdg.write("config/autostart", "a file where the folder belongs");
    f.start();
    click(f.panelItem("Zapnoutpristartu1"));
    EXPECT_EQ(f.prompts.messages(), QStringList{QStringLiteral("!!!")});
}

TEST(SystemPanel, AboutTextIsInfoTxtAndTheProgramsPath) {
    SystemFixture f;
    // CRLF lines in a single-byte encoding. The expected text has LF line ends, then an empty
    // line, then the application's path.
    f.dir.write("info.txt", "RU4 0.873\r\nTextov\xfd procesor\r\n");
    f.start();
    click(f.item("Oprogramu1"));
    EXPECT_EQ(f.prompts.messages(),
              QStringList{QStringLiteral("RU4 0.873\nTextový procesor\n\n") + QCoreApplication::applicationFilePath()});
    // Clears the recorded prompts so that the second click's messages are counted on their own.
    f.prompts.clear();
    QFile::remove(f.dir.file("info.txt"));
    click(f.item("Oprogramu1"));
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QString::fromUtf8("Soubor „") + f.dir.file("info.txt") + QString::fromUtf8("“ nelze otevřít.")));
}

// Reads the data folder in the source tree, not the fixture's copy.
TEST(SystemPanel, TheShippedFolderHasThreeDistinctIconsAndTheAboutText) {
    QImage images[3];
    for (int n = 1; n <= 3; ++n) {
        // Converted to ARGB32 so that the comparisons do not depend on each file's own format.
        images[n - 1] = largestImage(QStringLiteral(RU4_SOURCE_DIR "/data/icon/%1.ico").arg(n))
                            .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(images[n - 1].isNull()) << n;
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_NE(images[0], images[2]);
    // With no 4.ico the chooser's list stops at 3.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(RU4_SOURCE_DIR "/data/icon/4.ico")));
    // "/p" stands in as the program path; only the start of the text is checked.
    EXPECT_TRUE(aboutText(QStringLiteral(RU4_SOURCE_DIR "/data/info.txt"), "/p").startsWith(QStringLiteral("RU4 0.873\n")));
}
