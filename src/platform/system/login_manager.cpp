/*
 * Sends power and session requests to logind on the system bus. Every request goes through call,
 * which addresses kService, allows interactive authorisation, waits without taking user input, and
 * turns an error reply into an Error that wraps the action's key. checkAllowed asks the Can…
 * question and request performs the action. sessionPath finds and probes the session whose path
 * terminateSession later ends.
 */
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
// Five minutes (300000 ms), long enough for a password prompt.
constexpr int kRequestTimeoutMs = 5 * 60 * 1000;

// These are the logind method names; checkAllowed prefixes them with "Can". The empty string is
// reached only for a value outside the three enumerators.
const char *methodOf(PowerAction action) {
    switch (action) {
    case PowerAction::PowerOff: return "PowerOff";
    case PowerAction::Reboot: return "Reboot";
    case PowerAction::Suspend: return "Suspend";
    }
    return "";
}

// This is the outer error key for the action, so a failure reads as "cannot shut down" and the
// like, followed by the reason.
ErrorKey describe(PowerAction action) {
    switch (action) {
    case PowerAction::PowerOff: return ErrorKey::CannotShutDown;
    case PowerAction::Reboot: return ErrorKey::CannotRestart;
    case PowerAction::Suspend: return ErrorKey::CannotSuspend;
    }
    return ErrorKey::CannotShutDown;
}

}  // namespace

LoginManager::LoginManager(QDBusConnection bus) : bus_(std::move(bus)) {}

// The call waits in a local event loop that leaves out user input: the windows keep painting
// while logind (or the user, at the authentication agent) answers, and no other command starts.
QDBusMessage LoginManager::call(const QString &path, const QString &interface, const QString &method,
                                const QVariantList &arguments, ErrorKey what, int timeoutMs) {
    // Without a bus connection the error carries the connection's last error message as its
    // reason.
    if (!bus_.isConnected())
        throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::NoSystemBus, bus_.lastError().message()));
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, interface, method);
    message.setArguments(arguments);
    // Without this flag, logind would refuse rather than ask the authentication agent.
    message.setInteractiveAuthorizationAllowed(true);
    QDBusPendingCall pending = bus_.asyncCall(message, timeoutMs);
    // The watcher is connected before the second check, so a reply that arrives between the two
    // checks skips the loop instead of waiting for a finished signal that has already gone.
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // This returns at once when the call is already finished, so both paths reach here with a
    // complete reply.
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Some error replies carry no text, so the error name serves as the reason.
        QString reason = reply.errorMessage();
        if (reason.isEmpty())
            reason = reply.errorName();
        throw Error(ErrorKey::WithReason, Error(what), reason);
    }
    return reply;
}

void LoginManager::checkAllowed(PowerAction action) {
    const ErrorKey what = describe(action);
    const QDBusMessage reply = call(QString::fromLatin1(kPath), QString::fromLatin1(kManager),
                                    QStringLiteral("Can") + QLatin1String(methodOf(action)), {}, what,
                                    kQuestionTimeoutMs);
    // A missing first argument reads as an empty string, which matches nothing below and ends as
    // SystemDoesNotOffer.
    const QString answer = reply.arguments().value(0).toString();
    // "yes": allowed; "challenge": allowed after authorisation; "no": not for this user; "na":
    // the system cannot do it at all.
    if (answer == QLatin1String("yes") || answer == QLatin1String("challenge"))
        return;
    if (answer == QLatin1String("no"))
        throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::UserNotAllowed));
    throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::SystemDoesNotOffer));
}

void LoginManager::request(PowerAction action) {
    // The single argument true is logind's interactive flag.
    call(QString::fromLatin1(kPath), QString::fromLatin1(kManager), QLatin1String(methodOf(action)), {QVariant(true)},
         describe(action), kRequestTimeoutMs);
}

QString LoginManager::sessionPath() {
    // Without XDG_SESSION_ID, logind is asked for "auto".
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        id = QStringLiteral("auto");
    const QDBusMessage reply = call(QString::fromLatin1(kPath), QString::fromLatin1(kManager), QStringLiteral("GetSession"),
                                    {id}, ErrorKey::CannotEndSession, kQuestionTimeoutMs);
    // A reply without an object path gives an empty path, reported as NoSession.
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (path.isEmpty())
        throw Error(ErrorKey::NoSession);
    // The session is there to be ended.
    call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
         {QString::fromLatin1(kSession), QStringLiteral("Id")}, ErrorKey::CannotEndSession,
         kQuestionTimeoutMs);
    return path;
}

void LoginManager::terminateSession(const QString &path) {
    // This uses the request timeout, because ending the session may wait for authorisation.
    call(path, QString::fromLatin1(kSession), QStringLiteral("Terminate"), {}, ErrorKey::CannotEndSession,
         kRequestTimeoutMs);
}

}  // namespace ru4::sys
