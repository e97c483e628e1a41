// logind's PrepareForShutdown against a mock logind on a private system bus: the program holds
// a delay lock, writes every copy when the shut-down starts, lets the lock go, and takes it
// again when the shut-down is called off.
#include "app/main_window_fixture.h"
#include "recovery/recovery_subsystem.h"
#include "system/private_bus.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDirIterator>
#include <gtest/gtest.h>

namespace ru4::recovery {
namespace {

QStringList copyFiles(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.ru4r")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QDBusMessage logindCall(const QString &interface, const QString &method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                          interface, method);
}

// The "who" of every inhibitor lock logind holds in the given mode.
QStringList inhibitors(const QString &mode) {
    const QDBusMessage reply =
        QDBusConnection::systemBus().call(logindCall(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors")));
    QStringList who;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return who;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, name, why, m;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> name >> why >> m >> uid >> pid;
        list.endStructure();
        if (m == mode && what.contains(QLatin1String("shutdown")))
            who << name;
    }
    list.endArray();
    return who;
}

void emitPrepareForShutdown(bool starting) {
    QDBusMessage m = logindCall(QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    m << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForShutdown") << QStringLiteral("b")
      << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(starting))});
    QDBusConnection::systemBus().call(m);
}

TEST(RecoverySessionEnd, PrepareForShutdownWritesEveryCopyUnderADelayLock) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.startLogind());
    test::MainWindowFixture f;
    // No pause ends before the shut-down does.
    f.writeSettings("[NASTAVENI]\r\nobnovapauza=600000\r\nobnovainterval=3600\r\n");
    f.start();
    f.form->Noveokno1Click();
    f.type(QStringLiteral("před vypnutím"));
    const QString recovery = f.dir.file("recovery");
    EXPECT_TRUE(QTest::qWaitFor([] { return inhibitors(QStringLiteral("delay")).contains(QStringLiteral("RU4")); }, 10000));
    EXPECT_TRUE(copyFiles(recovery).isEmpty());

    emitPrepareForShutdown(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return copyFiles(recovery).size() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !inhibitors(QStringLiteral("delay")).contains(QStringLiteral("RU4")); }, 10000));
    RichEdit editor;
    editor.loadFromStream(documentBytes(readCopy(copyFiles(recovery).at(0))));
    EXPECT_EQ(editor.document()->toPlainText(), QStringLiteral("před vypnutím"));

    // Called off: the lock is taken again, and the copies follow the tabs again.
    emitPrepareForShutdown(false);
    EXPECT_TRUE(QTest::qWaitFor([] { return inhibitors(QStringLiteral("delay")).contains(QStringLiteral("RU4")); }, 10000));
    f.prompts.answerBox(MessageAnswer::No);
    click(f.item("Zavrit1"));
    RecoverySubsystem::of(*f.form)->writer().flush();
    EXPECT_TRUE(copyFiles(recovery).isEmpty());
}

}  // namespace
}  // namespace ru4::recovery
