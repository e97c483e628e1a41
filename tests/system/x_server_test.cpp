// Monitor, screen saver and mouse button commands against the X server of the test run
// (a private Xvfb), checked with the X server's own tools.
#include "system_fixture.h"

#include "platform/system/x_display.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>


using namespace ru4;
using ru4::test::SystemFixture;
using ru4::test::TempFolder;

namespace {

// Runs a program, waits up to 30 s and returns only its standard output, decoded in the local
// 8-bit encoding. Standard error is dropped, and a program that cannot start gives an empty
// string.
QString output(const QString &program, const QStringList &arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A private X server for each test: the pointer mapping and the screen saver are settings of
// the whole server, which other tests running at the same time must not see change.
struct XFixture : SystemFixture {
    QProcess server;
    // Taken before the constructor changes DISPLAY, so the destructor can put it back.
    QByteArray previousDisplay = qgetenv("DISPLAY");
    // Set only once Xvfb has reported its display number; REQUIRE_X_SERVER checks it.
    bool running = false;
    XFixture() {
        sys::setUseDesktopDisplayService(false);
        // -displayfd 1 makes Xvfb pick a free display number and write it to its standard output,
        // which is read below. -noreset keeps the server alive when its last client leaves.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server.waitForStarted(10000))
            return;
        // Waits until a whole line has arrived, stopping if nothing more comes within 30 s.
        while (!server.canReadLine() && server.waitForReadyRead(30000)) {
        }
        const QByteArray number = server.readLine().trimmed();
        // Without a number, running stays false and DISPLAY is left unchanged.
        if (number.isEmpty())
            return;
        qputenv("DISPLAY", ":" + number);
        running = true;
    }
    ~XFixture() {
        // The window is shut down while its X server is still running.
        if (form)
            shutDown();
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            // Xvfb gets 10 s to end after terminate before it is killed.
            if (!server.waitForFinished(10000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
        // An unset and an empty DISPLAY are both restored as unset.
        if (previousDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", previousDisplay);
    }
    int screenSaverTimeout() const {
        // Reads the timeout figure from the "xset q" report, or gives -1 if it is not found.
        const auto m = QRegularExpression(QStringLiteral("timeout:\\s+(\\d+)")).match(output("xset", {"q"}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Physical button -> button code, from xmodmap -pp.
    QMap<int, int> pointerMap() const {
        QMap<int, int> map;
        // Only rows of two numbers match, so the header lines of the report are skipped.
        static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s*$"));
        for (const QString &line : output("xmodmap", {"-pp"}).split(u'\n')) {
            const auto m = row.match(line);
            if (m.hasMatch())
                map[m.captured(1).toInt()] = m.captured(2).toInt();
        }
        return map;
    }
};

// An ASSERT, so a test stops at once when its Xvfb did not come up.
#define REQUIRE_X_SERVER(f) ASSERT_TRUE((f).running) << "Xvfb cannot be started"

}  // namespace

TEST(XServerCommands, ScreenSaverOffAndOn) {
    XFixture f;
    REQUIRE_X_SERVER(f);
    f.start();
    const int before = f.screenSaverTimeout();
    // A fresh Xvfb starts with a screen saver timeout above zero.
    ASSERT_GT(before, 0);
    click(f.panelItem("Vypnout2"));
    EXPECT_EQ(f.screenSaverTimeout(), 0);
    click(f.panelItem("Vypnout2"));
    // Turning it off twice still gives 0, and turning it on afterwards restores the value read at
    // the start.
    EXPECT_EQ(f.screenSaverTimeout(), 0);
    click(f.panelItem("Zapnout1"));
    EXPECT_EQ(f.screenSaverTimeout(), before);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(XServerCommands, LeftHandedSwapsTheFirstAndThirdButtonsAndRightHandedSwapsThemBack) {
    XFixture f;
    REQUIRE_X_SERVER(f);
    f.start();
    const QMap<int, int> before = f.pointerMap();
    ASSERT_GE(before.size(), 3);
    click(f.panelItem("Levak1"));
    QMap<int, int> left = f.pointerMap();
    // Left-handed maps button 1 to code 3 and button 3 to code 1, and leaves button 2 alone.
    EXPECT_EQ(left[1], 3);
    EXPECT_EQ(left[2], before[2]);
    EXPECT_EQ(left[3], 1);
    left.remove(1), left.remove(3);
    QMap<int, int> rest = before;
    rest.remove(1), rest.remove(3);
    EXPECT_EQ(left, rest);  // every other button as it was
    click(f.panelItem("Levak1"));
    // Choosing left-handed a second time keeps the swap rather than undoing it.
    EXPECT_EQ(f.pointerMap()[1], 3);
    click(f.panelItem("Pravak1"));
    const QMap<int, int> right = f.pointerMap();
    // Right-handed puts codes 1 and 3 back on buttons 1 and 3.
    EXPECT_EQ(right[1], 1);
    EXPECT_EQ(right[3], 3);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(XServerCommands, MonitorPowerFollowsTheCommandsWhereTheServerHasDpms) {
    XFixture f;
    REQUIRE_X_SERVER(f);
    f.start();
    // Xvfb may or may not offer DPMS, so the expected outcome is chosen from the server's own
    // report.
    const bool dpms = !output("xset", {"q"}).contains(QStringLiteral("Server does not have the DPMS Extension"));
    const struct {
        const char *item;
        const char *state;    // in xset q
        const char *refused;  // the message without DPMS
    } cases[] = {
        {"Vypnoutmonitor1", "Monitor is Off", "Monitor nelze vypnout."},
        {"Monitordostandby1", "Monitor is in Standby", "Monitor nelze vypnout."},
        {"Zapnutimonitoru1", "Monitor is On", "Monitor nelze zapnout."},
    };
    for (const auto &c : cases) {
        // Cleared before each item, so each item's messages are checked on their own.
        f.prompts.clear();
        click(f.panelItem(c.item));
        if (dpms) {
            EXPECT_TRUE(f.prompts.messages().isEmpty()) << c.item;
            EXPECT_TRUE(output("xset", {"q"}).contains(QLatin1String(c.state))) << c.item;
        } else {
            // Without DPMS, each refusal is the item's message followed by one fixed explanation.
            EXPECT_EQ(f.prompts.messages(),
                      QStringList{QString::fromUtf8(c.refused) +
                                  QString::fromUtf8(" Server X neumí řídit napájení monitoru (DPMS).")})
                << c.item;
        }
    }
}

TEST(XServerCommands, WithoutAnXServerEachCommandSaysSo) {
    // A plain SystemFixture starts no Xvfb, and DISPLAY is removed before the window starts.
    SystemFixture f;
    sys::setUseDesktopDisplayService(false);
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    f.start();
    const struct {
        const char *item;
        const char *message;
    } cases[] = {
        // The built-in Czech texts of the test window.
        {"Vypnoutmonitor1", "Monitor nelze vypnout."},
        {"Zapnutimonitoru1", "Monitor nelze zapnout."},
        {"Zapnout1", "Spořič obrazovky nelze zapnout."},
        {"Vypnout2", "Spořič obrazovky nelze vypnout."},
        {"Levak1", "Tlačítka myši nelze nastavit."},
    };
    for (const auto &c : cases) {
        f.prompts.clear();
        click(f.panelItem(c.item));
        // Each message is the item's own text followed by the same no-X-server explanation.
        EXPECT_EQ(f.prompts.messages(),
                  QStringList{QString::fromUtf8(c.message) + QString::fromUtf8(" Není žádný server X (proměnná DISPLAY není nastavena).")});
    }
    // DISPLAY is put back only if it held something before the test.
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

TEST(MouseButtons, OnGnomeTheHandIsTheDesktopsOwnSetting) {
    SystemFixture f;
    TempFolder bin;
    // A gsettings that records what it is asked and fails to set when told to.
    const QString program = bin.write("gsettings", "#!/bin/sh\necho \"$*\" >> '" + bin.file("calls").toUtf8() +
                                                       "'\n[ -e '" + bin.file("refuse").toUtf8() +
                                                       "' ] && [ \"$1\" = set ] && { echo 'No such key' >&2; exit 1; }\nexit 0\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH"), display = qgetenv("DISPLAY");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    // A desktop list that contains GNOME is enough for the GNOME setting to be used.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    qunsetenv("DISPLAY");  // the X server is not asked
    f.start();
    click(f.panelItem("Levak1"));
    click(f.panelItem("Pravak1"));
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();
    // Each hand command first asks whether the key is writable, then sets left-handed to true or
    // false.
    EXPECT_EQ(bin.read("calls"), QByteArray("writable org.gnome.desktop.peripherals.mouse left-handed\n"
                                            "set org.gnome.desktop.peripherals.mouse left-handed true\n"
                                            "writable org.gnome.desktop.peripherals.mouse left-handed\n"
                                            "set org.gnome.desktop.peripherals.mouse left-handed false\n"));
    bin.write("refuse", "");
    click(f.panelItem("Levak1"));
    // gsettings' error output is appended to the item's message.
    EXPECT_EQ(f.prompts.messages(), QStringList{QString::fromUtf8("Tlačítka myši nelze nastavit. No such key")});
    // Another desktop: the X server's buttons.
    f.prompts.clear();
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    // On any other desktop the X server is asked, and with DISPLAY removed this gives the
    // no-X-server message.
    click(f.panelItem("Levak1"));
    EXPECT_EQ(f.prompts.messages(),
              QStringList{QString::fromUtf8("Tlačítka myši nelze nastavit. Není žádný server X (proměnná DISPLAY není nastavena).")});
    // PATH and the desktop variable are restored by hand, since the fixture does not restore them.
    qputenv("PATH", path);
    qunsetenv("XDG_CURRENT_DESKTOP");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}
