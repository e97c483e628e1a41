#pragma once
// Power and session requests to systemd-logind on the system bus: power off, reboot and
// suspend the computer, and end the user's session. Every request lets logind ask the user for
// authorisation (through the desktop's authentication agent) and none is forced: programs that
// hold inhibitor locks are respected. A request that logind refuses or that cannot reach it
// throws ru4::Error with logind's reason.

#include "platform/error/error.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

class QDBusMessage;

namespace ru4::sys {

enum class PowerAction { PowerOff, Reboot, Suspend };

class LoginManager {
public:
    static constexpr char kService[] = "org.freedesktop.login1";
    static constexpr char kPath[] = "/org/freedesktop/login1";
    static constexpr char kManager[] = "org.freedesktop.login1.Manager";
    static constexpr char kSession[] = "org.freedesktop.login1.Session";

    explicit LoginManager(QDBusConnection bus = QDBusConnection::systemBus());

    // Asks logind whether the action is possible for this user ("CanPowerOff" ...); throws
    // when logind cannot be reached or answers that it is not ("na", "no").
    void checkAllowed(PowerAction action);
    // PowerOff, Reboot or Suspend with interactive authorisation.
    void request(PowerAction action);
    // The object path of the session this program runs in: XDG_SESSION_ID when the session
    // names itself, else logind's "auto" (the caller's session or its display session).
    QString sessionPath();
    // Ends that session (the session's Terminate).
    void terminateSession(const QString &path);

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments, ErrorKey what, int timeoutMs);

    QDBusConnection bus_;
};

}  // namespace ru4::sys
