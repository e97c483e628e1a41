/*
 * A single SessionEnd tells every added RecoverySubsystem that the session ends, on SIGTERM or on
 * logind's PrepareForShutdown. The signal handler only writes a byte to a non-blocking pipe; a
 * QSocketNotifier on its read end brings the event to the event loop, where terminate() calls
 * sessionEnding() on each subsystem and exits the application. On its own system bus connection it
 * takes a logind "delay" inhibitor, so a shutdown waits until the descriptor is closed after the
 * subsystems were told; a shutdown called off makes them continue and takes the lock again. Each
 * add() sets up the handler and the bus watch unless that was already done.
 */
#include "recovery/session_end.h"

#include "recovery/recovery_subsystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ru4::recovery {

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    // Only write() is called, and errno is restored, so the interrupted code sees its own errno.
    const int saved = errno;
    const char byte = 1;
    // The result does not matter: a full pipe already holds a byte that will wake the notifier.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// A connection of its own, so that the program's other uses of the system bus never share
// its state (or its end, when the bus goes away).
QDBusConnection systemBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("ru4-session-end"));
}

}  // namespace

SessionEnd &SessionEnd::instance() {
    static SessionEnd *end = new SessionEnd;  // lives as long as the process
    return *end;
}

SessionEnd::SessionEnd() = default;

void SessionEnd::add(RecoverySubsystem *subsystem) {
    subsystems_.append(subsystem);
    installSignalHandler();
    watchLogind();
}

void SessionEnd::remove(RecoverySubsystem *subsystem) { subsystems_.removeAll(subsystem); }

void SessionEnd::installSignalHandler() {
    if (notifier_ || !QCoreApplication::instance())
        return;
    // Non-blocking, so the handler never waits on a full pipe and the read loop below stops once
    // it is empty; close-on-exec keeps the ends out of started programs.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Draining every byte turns several signals that arrived together into one terminate().
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void SessionEnd::terminate() {
    // Iterates a copy, so a subsystem that removes itself from sessionEnding() does not upset the
    // loop.
    for (RecoverySubsystem *s : QList(subsystems_))
        s->sessionEnding();
    QCoreApplication::exit(0);
}

void SessionEnd::watchLogind() {
    if (logindWatched_)
        return;
    // Set before connecting, so a bus that cannot be reached is not tried again on later add()
    // calls.
    logindWatched_ = true;
    QDBusConnection bus = systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(kLogind, kLogindPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                SLOT(prepareForShutdown(bool)));
    takeDelayLock();
}

void SessionEnd::takeDelayLock() {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("RU4")
         << QStringLiteral("Recovery copies of unsaved documents are written") << QStringLiteral("delay");
    // Waits at most 5000 ms; without a valid reply no lock is held and a shutdown does not wait
    // for the copies.
    const QDBusReply<QDBusUnixFileDescriptor> reply = systemBus().call(call, QDBus::Block, 5000);
    if (reply.isValid())
        delayLock_ = reply.value();
}

void SessionEnd::prepareForShutdown(bool starting) {
    if (!starting) {
        // The shut-down was called off: the copies follow the tabs again.
        for (RecoverySubsystem *s : QList(subsystems_))
            s->sessionContinues();
        // The lock was let go when the shutdown began, so it is taken again for the next one.
        if (!delayLock_.isValid())
            takeDelayLock();
        return;
    }
    for (RecoverySubsystem *s : QList(subsystems_))
        s->sessionEnding();
    // Closing our descriptor lets logind go on.
    delayLock_ = QDBusUnixFileDescriptor();
}

}  // namespace ru4::recovery
