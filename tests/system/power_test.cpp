// Power and session commands of the system utilities panel against a mock logind on a
// private bus: the right request, with interactive authorisation, and the main window closed
// before the computer stops.
#include "private_bus.h"
#include "system_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::PrivateBus;
using ru4::test::SystemFixture;

TEST(PowerCommands, EachItemMakesItsRequestAndOnlyStoppingOnesCloseTheWindow) {
    PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    // addSession also sets XDG_SESSION_ID to "c7", so log off finds this session.
    ASSERT_TRUE(bus.addSession(QStringLiteral("c7")));
    // Each row holds an item, its logged method calls in order (property reads are filtered out by
    // calls()), and whether the window closes. Shutting down, restarting and log off close it;
    // suspend leaves it open. "True" is the request's one boolean argument.
    const struct {
        const char *item;
        QStringList calls;
        bool closes;
    } cases[] = {
        {"Vypnoutwin1", {"CanPowerOff", "PowerOff True"}, true},
        {"Vypnout1", {"CanPowerOff", "PowerOff True"}, true},
        {"Restartova1", {"CanReboot", "Reboot True"}, true},
        {"Uspat1", {"CanSuspend", "Suspend True"}, false},
        {"Odhlasit1", {"GetSession \"c7\"", "Terminate"}, true},
    };
    for (const auto &c : cases) {
        SystemFixture f;
        f.start();
        f.form->show();
        // Marked per case, so only this item's calls are compared.
        bus.markLog();
        click(f.panelItem(c.item));
        EXPECT_TRUE(f.prompts.messages().isEmpty()) << c.item << ": " << f.prompts.messages().join(u'\n').toStdString();
        EXPECT_EQ(bus.calls(), c.calls) << c.item;
        EXPECT_EQ(f.form->isVisible(), !c.closes) << c.item;
    }
}

TEST(PowerCommands, KeepingAnUnsavedDocumentKeepsTheComputerRunning) {
    PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    ASSERT_TRUE(bus.addSession(QStringLiteral("c7")));
    for (const char *item : {"Vypnout1", "Restartova1", "Odhlasit1"}) {
        SystemFixture f;
        f.start();
        f.form->show();
        click(f.item("Noveokno1"));
        // Typing into the new window leaves a document that is not saved.
        f.type(QStringLiteral("not saved"));
        bus.markLog();
        click(f.panelItem(item));  // the save question is cancelled: no answer is scripted
        EXPECT_TRUE(f.form->isVisible()) << item;
        EXPECT_FALSE(f.prompts.shown().isEmpty()) << item;  // the document was asked about
        const QStringList calls = bus.calls();
        EXPECT_FALSE(calls.isEmpty()) << item;
        // Only questions reach the mock (Can... or GetSession); no PowerOff, Reboot or Terminate
        // follows.
        for (const QString &call : calls)
            EXPECT_TRUE(call.startsWith(QStringLiteral("Can")) || call.startsWith(QStringLiteral("GetSession"))) << item << call.toStdString();
    }
}

TEST(PowerCommands, ARefusalIsShownAndTheWindowStays) {
    // The bus exists, but no logind is started on it before the first case.
    PrivateBus bus;
    {
        // No login manager on the bus at all.
        SystemFixture f;
        f.start();
        f.form->show();
        click(f.panelItem("Vypnout1"));
        ASSERT_EQ(f.prompts.messages().size(), 1);
        // The refusal text is followed by a space and the reason.
        EXPECT_TRUE(f.prompts.messages()[0].startsWith(QString::fromUtf8("Počítač nelze vypnout. ")));
        EXPECT_TRUE(f.form->isVisible());
    }
    // Answers "na" and "no" lead to the two different reasons seen in the cases below.
    ASSERT_TRUE(bus.startLogind(R"({"CanPowerOff": "na", "CanReboot": "no", "CanSuspend": "no"})"));
    const struct {
        const char *item;
        const char *message;
    } cases[] = {
        // The built-in Czech texts of the test window.
        {"Vypnoutwin1", "Počítač nelze vypnout. Systém to nenabízí."},
        {"Restartova1", "Počítač nelze restartovat. Tento uživatel to nesmí."},
        {"Uspat1", "Počítač nelze uspat. Tento uživatel to nesmí."},
    };
    for (const auto &c : cases) {
        SystemFixture f;
        f.start();
        f.form->show();
        bus.markLog();
        click(f.panelItem(c.item));
        EXPECT_EQ(f.prompts.messages(), QStringList{QString::fromUtf8(c.message)});
        // After a refusal no request follows the Can... question.
        EXPECT_EQ(bus.calls().size(), 1) << c.item;  // the question only
        EXPECT_TRUE(f.form->isVisible());
    }
}

TEST(PowerCommands, LogOffWithoutASessionIsShown) {
    PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    // Set directly rather than through addSession, so the mock holds no session with this id.
    qputenv("XDG_SESSION_ID", "gone");
    SystemFixture f;
    f.start();
    f.form->show();
    bus.markLog();
    click(f.panelItem("Odhlasit1"));
    // The mock names a path for any session; one that does not exist is found out before the
    // window closes.
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QString::fromUtf8("Relaci nelze ukončit. ")));
    EXPECT_TRUE(f.form->isVisible());
    // Terminate is never reached.
    EXPECT_FALSE(bus.calls().contains(QStringLiteral("Terminate")));
}

TEST(MonitorCommands, TheDesktopsDisplayServiceTakesThePowerSaveMode) {
    // This bus replaces the session bus by setting DBUS_SESSION_BUS_ADDRESS.
    PrivateBus session("DBUS_SESSION_BUS_ADDRESS");
    const QString service = QStringLiteral("org.gnome.Mutter.DisplayConfig");
    const QString path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
    ASSERT_TRUE(session.startMock(service, path, service));
    // PowerSaveMode starts at 0.
    ASSERT_TRUE(session.addProperty(service, path, service, QStringLiteral("PowerSaveMode"), 0));
    SystemFixture f;
    f.start();
    const struct {
        const char *item;
        int mode;
    } cases[] = {{"Vypnoutmonitor1", 3}, {"Monitordostandby1", 1}, {"Zapnutimonitoru1", 0}};
    for (const auto &c : cases) {
        session.markLog();
        click(f.panelItem(c.item));
        EXPECT_TRUE(f.prompts.messages().isEmpty()) << c.item;
        // Keeps only property writes, and expects exactly one per click, carrying the item's mode.
        const QStringList writes = session.log().filter(QRegularExpression(QStringLiteral("^Set ")));
        EXPECT_EQ(writes.join(u'\n').toStdString(),
                  QStringLiteral("Set %1 %2.PowerSaveMode %3").arg(path, service).arg(c.mode).toStdString())
            << c.item;
    }
}
