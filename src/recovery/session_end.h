#pragma once
// The session ending under the program: SIGTERM (the desktop's or systemd's way to stop a
// program at log-out and shut-down) and logind's PrepareForShutdown. Neither leaves time to
// ask save questions, so every recovery copy is written before the program goes.
//
// SIGTERM reaches the event loop through a pipe (the handler only writes a byte); the copies
// are written and the event loop then ends, as quitting does. For PrepareForShutdown the
// program holds a logind "delay" inhibitor lock, which it lets go once the copies are written.

#include <QObject>
#include <QDBusUnixFileDescriptor>
#include <QList>

class QSocketNotifier;

namespace ru4::recovery {

class RecoverySubsystem;

class SessionEnd : public QObject {
    Q_OBJECT
public:
    static SessionEnd &instance();

    void add(RecoverySubsystem *subsystem);
    void remove(RecoverySubsystem *subsystem);

    // What SIGTERM does, after the signal reached the event loop: every copy written, then the
    // event loop ends.
    void terminate();

private slots:
    void prepareForShutdown(bool starting);

private:
    SessionEnd();
    void installSignalHandler();
    void watchLogind();
    void takeDelayLock();

    QList<RecoverySubsystem *> subsystems_;
    QSocketNotifier *notifier_ = nullptr;
    bool logindWatched_ = false;
    QDBusUnixFileDescriptor delayLock_;
};

}  // namespace ru4::recovery
