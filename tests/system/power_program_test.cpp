// The power commands of the system utilities panel end the program, as closing the main
// window does: a real event loop against a mock logind on a private bus, whether the computer
// takes the request or refuses it after the window closed.
#include "../instance/process_util.h"
#include "private_bus.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using ru4::test::Child;
using ru4::test::PrivateBus;
using ru4::test::TempFolder;

namespace {

struct Program {
    TempFolder runtime, program, work;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Program() {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(program.path()).mkpath("jazyky");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_DATA_HOME", work.file("xdg-data"));
        environment.insert("XDG_CONFIG_HOME", work.file("xdg-config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("RU4_TEST_PROGRAM_DIR", program.path());
    }
    std::unique_ptr<Child> choose(const char *item) {
        return std::make_unique<Child>(QStringLiteral(POWER_PROGRAM_HELPER_PATH), QStringList{QString::fromLatin1(item)},
                                       work.path(), environment);
    }
};

struct Case {
    const char *item;
    const char *method;   // the request the panel makes
    const char *call;     // as the mock logs it
    const char *refusal;  // the message when the mock refuses it
};

const Case kCases[] = {
    {"Vypnout1", "PowerOff", "PowerOff True", "Počítač nelze vypnout."},
    {"Restartova1", "Reboot", "Reboot True", "Počítač nelze restartovat."},
};

TEST(PowerProgram, TheRequestEndsTheProgramWithEveryWindow) {
    PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.item);
        Program p;
        bus.markLog();
        auto child = p.choose(c.item);
        ASSERT_TRUE(child->finish(60000)) << child->lines().join('\n').toStdString();
        const QStringList lines = child->lines();
        EXPECT_TRUE(lines.contains("panel 1")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("ended 0")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter("message ").isEmpty()) << lines.join('\n').toStdString();
        EXPECT_EQ(child->exitCode(), 0);
        EXPECT_TRUE(bus.calls().contains(QString::fromLatin1(c.call))) << bus.calls().join('\n').toStdString();
    }
}

TEST(PowerProgram, ARefusalAfterTheWindowClosedIsShownAndTheProgramEnds) {
    PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.item);
        // The question says yes; the request itself is refused (as an agent that is cancelled).
        ASSERT_TRUE(bus.replaceMethod(QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(c.method),
                                      QStringLiteral("b"),
                                      QStringLiteral("raise dbus.exceptions.DBusException('Not authorized.', "
                                                     "name='org.freedesktop.DBus.Error.AccessDenied')")));
        Program p;
        auto child = p.choose(c.item);
        ASSERT_TRUE(child->finish(60000)) << child->lines().join('\n').toStdString();
        const QStringList lines = child->lines();
        const QStringList messages = lines.filter(QRegularExpression("^message "));
        ASSERT_EQ(messages.size(), 1) << lines.join('\n').toStdString() << "\n" << bus.log().join('\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("message ") + QString::fromUtf8(c.refusal)))
            << messages[0].toStdString();
        // The message came before the end.
        EXPECT_LT(lines.indexOf(messages[0]), lines.indexOf("ended 0")) << lines.join('\n').toStdString();
        EXPECT_EQ(child->exitCode(), 0);
    }
}

}  // namespace
