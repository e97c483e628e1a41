#include "platform/system/login_manager.h"

#include "platform/error/error.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>

namespace ru4::sys {

namespace {

// A question is answered at once; a request may wait while the user types a password into the
// authentication agent.
constexpr int kQuestionTimeoutMs = 25000;
constexpr int kRequestTimeoutMs = 5 * 60 * 1000;

const char *methodOf(PowerAction action) {
    switch (action) {
    case PowerAction::PowerOff: return "PowerOff";
    case PowerAction::Reboot: return "Reboot";
    case PowerAction::Suspend: return "Suspend";
    }
    return "";
}

QString describe(PowerAction action) {
    switch (action) {
    case PowerAction::PowerOff: return QStringLiteral("The computer cannot be shut down.");
    case PowerAction::Reboot: return QStringLiteral("The computer cannot be restarted.");
    case PowerAction::Suspend: return QStringLiteral("The computer cannot be suspended.");
    }
    return {};
}

}  // namespace

LoginManager::LoginManager(QDBusConnection bus) : bus_(std::move(bus)) {}

// The call waits in a local event loop that leaves out user input: the windows keep painting
// while logind (or the user, at the authentication agent) answers, and no other command starts.
QDBusMessage LoginManager::call(const QString &path, const QString &interface, const QString &method,
                                const QVariantList &arguments, const QString &what, int timeoutMs) {
    if (!bus_.isConnected())
        throw Error(what + QStringLiteral(" The system bus cannot be reached (%1).").arg(bus_.lastError().message()));
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, interface, method);
    message.setArguments(arguments);
    message.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall pending = bus_.asyncCall(message, timeoutMs);
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        QString reason = reply.errorMessage();
        if (reason.isEmpty())
            reason = reply.errorName();
        throw Error(what + u' ' + reason);
    }
    return reply;
}

void LoginManager::checkAllowed(PowerAction action) {
    const QString what = describe(action);
    const QDBusMessage reply = call(QString::fromLatin1(kPath), QString::fromLatin1(kManager),
                                    QStringLiteral("Can") + QLatin1String(methodOf(action)), {}, what,
                                    kQuestionTimeoutMs);
    const QString answer = reply.arguments().value(0).toString();
    // "yes": allowed; "challenge": allowed after authorisation; "no": not for this user; "na":
    // the system cannot do it at all.
    if (answer == QLatin1String("yes") || answer == QLatin1String("challenge"))
        return;
    if (answer == QLatin1String("no"))
        throw Error(what + QStringLiteral(" This user is not allowed to do it."));
    throw Error(what + QStringLiteral(" The system does not offer it."));
}

void LoginManager::request(PowerAction action) {
    call(QString::fromLatin1(kPath), QString::fromLatin1(kManager), QLatin1String(methodOf(action)), {QVariant(true)},
         describe(action), kRequestTimeoutMs);
}

QString LoginManager::sessionPath() {
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        id = QStringLiteral("auto");
    const QDBusMessage reply = call(QString::fromLatin1(kPath), QString::fromLatin1(kManager), QStringLiteral("GetSession"),
                                    {id}, QStringLiteral("The session cannot be ended."), kQuestionTimeoutMs);
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (path.isEmpty())
        throw Error(ErrorKey::NoSession);
    // The session is there to be ended.
    call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
         {QString::fromLatin1(kSession), QStringLiteral("Id")}, QStringLiteral("The session cannot be ended."),
         kQuestionTimeoutMs);
    return path;
}

void LoginManager::terminateSession(const QString &path) {
    call(path, QString::fromLatin1(kSession), QStringLiteral("Terminate"), {}, QStringLiteral("The session cannot be ended."),
         kRequestTimeoutMs);
}

}  // namespace ru4::sys
