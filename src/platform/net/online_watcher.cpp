/*
 * Decides whether the computer is online and reports when that changes. systemReachability reads
 * Qt's reachability on the calling thread, and answer turns it into a verdict on a pool thread.
 * OnlineWatcher asks on each timer tick and posts the verdict back to the application's thread,
 * where deliver emits changed only on a flip. The constructor and checkNow block on a pooled run
 * and take its result directly.
 */
#include "platform/net/online_watcher.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThreadPool>
#include <QtConcurrent>

namespace ru4::net {

namespace {

// Guards the probe function, which setOnlineProbe may replace while a pooled answer reads it.
QMutex probeMutex;
std::function<bool()> &probeOverride() {
    static std::function<bool()> probe;
    return probe;
}

// Reachability as the system reports it, or -1 when it reports nothing. Qt's backend lives on
// the user-interface thread and is read there.
int systemReachability() {
    // The backend load is attempted only on the first call, whether or not it succeeds; later
    // calls only read the instance.
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return -1;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
        return 1;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Disconnected:
        return 0;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return -1;
}

bool interfacesOnline() {
    QList<InterfaceState> states;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        InterfaceState s;
        s.up = i.flags().testFlag(QNetworkInterface::IsUp);
        s.running = i.flags().testFlag(QNetworkInterface::IsRunning);
        s.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &e : i.addressEntries())
            s.addresses << e.ip();
        states << s;
    }
    return onlineByInterfaces(states);
}

// The answer off the user-interface thread; reachability (read before) decides when known.
bool answer(int reachability) {
    {
        // The probe runs with the lock held, so setOnlineProbe waits until a running probe has
        // returned.
        QMutexLocker lock(&probeMutex);
        if (probeOverride())
            return probeOverride()();
    }
    // systemIsOnline passes -1, so there only the probe or the interface rule decides.
    if (reachability >= 0)
        return reachability == 1;
    return interfacesOnline();
}

}  // namespace

bool onlineByInterfaces(const QList<InterfaceState> &interfaces) {
    for (const InterfaceState &i : interfaces) {
        // An interface that is up and running but has only a link-local address, such as
        // 169.254.x.x, gives no true here.
        if (!i.up || !i.running || i.loopback)
            continue;
        for (const QHostAddress &a : i.addresses)
            if (!a.isNull() && !a.isLoopback() && !a.isLinkLocal())
                return true;
    }
    return false;
}

bool systemIsOnline() { return answer(-1); }

void setOnlineProbe(std::function<bool()> probe) {
    QMutexLocker lock(&probeMutex);
    probeOverride() = std::move(probe);
}

OnlineWatcher::OnlineWatcher(QObject *parent, int intervalMs) : QObject(parent), alive_(std::make_shared<bool>(true)) {
    const int reachability = systemReachability();
    online_ = QtConcurrent::run([reachability] { return answer(reachability); }).result();
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &OnlineWatcher::poll);
    timer_.start();
}

OnlineWatcher::~OnlineWatcher() { *alive_ = false; }

void OnlineWatcher::setEnabled(bool enabled) {
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void OnlineWatcher::checkNow() {
    const int reachability = systemReachability();
    deliver(QtConcurrent::run([reachability] { return answer(reachability); }).result());
}

void OnlineWatcher::poll() {
    // Keeps at most one pooled question in flight; ticks that come before its answer is delivered
    // are skipped.
    if (asking_)
        return;
    asking_ = true;
    const int reachability = systemReachability();
    // The destructor clears *alive and the QPointer goes null, so a watcher destroyed before the
    // answer arrives is never touched.
    std::shared_ptr<bool> alive = alive_;
    QPointer<OnlineWatcher> self(this);
    QThreadPool::globalInstance()->start([alive, self, reachability] {
        const bool online = answer(reachability);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self, online] {
                if (*alive && self) {
                    self->asking_ = false;
                    self->deliver(online);
                }
            },
            Qt::QueuedConnection);
    });
}

void OnlineWatcher::deliver(bool online) {
    if (online == online_)
        return;
    online_ = online;
    emit changed(online);
}

}  // namespace ru4::net
