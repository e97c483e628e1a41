#pragma once
// The online-state watcher (OnlineIP). Every second it asks whether the computer is online
// and raises changed() when the answer flips. The question is answered off the user-interface
// thread: Qt's network reachability where the system reports it, otherwise whether a network
// interface other than the loopback one is up and running with an address that is not
// link-local.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

namespace ru4::net {

struct InterfaceState {
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// The rule for systems without reachability information.
bool onlineByInterfaces(const QList<InterfaceState> &interfaces);

// The system's answer (safe to call from any thread).
bool systemIsOnline();

// Replaces the system's answer for the whole program (tests drive the state with it); an
// empty function restores the system's answer.
void setOnlineProbe(std::function<bool()> probe);

class OnlineWatcher : public QObject {
    Q_OBJECT
public:
    // The first answer is known when the constructor returns.
    explicit OnlineWatcher(QObject *parent = nullptr, int intervalMs = 1000);
    ~OnlineWatcher() override;

    bool isOnline() const { return online_; }
    void setEnabled(bool enabled);
    // Asks once more now and waits for the answer (raises changed() when it flipped).
    void checkNow();

signals:
    void changed(bool online);

private:
    void poll();
    void deliver(bool online);

    QTimer timer_;
    bool online_ = false;
    bool asking_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace ru4::net
