#pragma once
// A private message bus that stands in for the system bus (DBUS_SYSTEM_BUS_ADDRESS) or the
// session bus, with python3-dbusmock's logind or another mock object on it when asked for. Calls that reach the mock are written to a
// log, one line per call: the method and its arguments ("PowerOff True").

#include "support/temp_folder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace ru4::test {

class PrivateBus {
public:
    explicit PrivateBus(const char *addressVariable = "DBUS_SYSTEM_BUS_ADDRESS") {
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        // A bus with the session bus's configuration, of which this process is the only user.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        EXPECT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon cannot be started";
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(15000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        EXPECT_FALSE(address_.isEmpty()) << "dbus-daemon names no address";
        qputenv(addressVariable, address_.toUtf8());
    }
    ~PrivateBus() {
        for (QProcess *p : {&mock_, &daemon_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("ru4-test-control"));
    }

    const QString &address() const { return address_; }

    // Starts the mock logind (template parameters as JSON) and waits until it has its name.
    bool startLogind(const QByteArray &parameters = "{}") {
        mock_.setProcessChannelMode(QProcess::ForwardedChannels);
        mock_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), QStringLiteral("logind"),
                     QStringLiteral("-p"), QString::fromUtf8(parameters), QStringLiteral("-l"), logFile()});
        if (!mock_.waitForStarted(10000))
            return false;
        QDBusConnection bus = control();
        return QTest::qWaitFor(
            [&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value(); }, 30000);
    }

    // A mock object of its own: service name, object path, interface.
    bool startMock(const QString &service, const QString &path, const QString &interface) {
        mock_.setProcessChannelMode(QProcess::ForwardedChannels);
        mock_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"), service, path,
                                                         interface, QStringLiteral("-l"), logFile()});
        if (!mock_.waitForStarted(10000))
            return false;
        QDBusConnection bus = control();
        return QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(service).value(); }, 30000);
    }
    // Adds a property to a mock object.
    bool addProperty(const QString &service, const QString &path, const QString &interface, const QString &name,
                     const QVariant &value) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                        QStringLiteral("AddProperty"));
        m << interface << name << QVariant::fromValue(QDBusVariant(value));
        return control().call(m).type() == QDBusMessage::ReplyMessage;
    }

    // Every line the mock has logged since the log was marked, without its time stamp.
    QStringList log() const {
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(mark_);
        QStringList lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QString::fromUtf8(line.mid(line.indexOf(' ') + 1).trimmed());
        return lines;
    }

    // Replaces a method of the mock logind's manager object with code of the mock's own (Python,
    // run with the call's arguments as args).
    bool replaceMethod(const QString &interface, const QString &name, const QString &inSignature, const QString &code) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                        QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        m << interface << name << inSignature << QString() << code;
        return control().call(m).type() == QDBusMessage::ReplyMessage;
    }

    // Adds a session to the mock (its Terminate is then callable) and names it as this
    // process's session.
    bool addSession(const QString &id) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                        QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"));
        m << id << QStringLiteral("seat0") << 1000u << QStringLiteral("user") << true;
        const QDBusMessage reply = control().call(m);
        qputenv("XDG_SESSION_ID", id.toUtf8());
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // The calls the mock has logged since the log was marked.
    void markLog() { mark_ = QFileInfo(logFile()).size(); }
    // The method calls among them (no property reads or writes, no set-up of the mock).
    QStringList calls() const {
        QStringList lines;
        for (const QString &call : log())
            if (!call.startsWith(QLatin1String("Add")) && !call.startsWith(QLatin1String("Get ")) &&
                !call.startsWith(QLatin1String("GetAll ")) && !call.startsWith(QLatin1String("Set ")))
                lines << call;
        return lines;
    }

private:
    QString logFile() const { return dir_.file(QStringLiteral("calls.log")); }
    QDBusConnection control() const { return QDBusConnection::connectToBus(address_, QStringLiteral("ru4-test-control")); }

    TempFolder dir_;
    QProcess daemon_;
    QProcess mock_;
    QString address_;
    qint64 mark_ = 0;
};

}  // namespace ru4::test
