#pragma once
// At most `limit` events per key within a sliding window (a client address and its log-ins,
// for example). A limit of 0 lets everything through. Keys whose events have all left the
// window are forgotten, so the table does not grow with every address ever seen.

#include <QHash>
#include <QString>
#include <deque>

namespace ru4::server {

class RateLimiter {
public:
    RateLimiter(int limit, qint64 windowMs) : limit_(limit), windowMs_(windowMs) {}

    // Counts an event of key at nowMs; false (and not counted) when the key is over its limit.
    bool allow(const QString &key, qint64 nowMs);
    qsizetype trackedKeys() const { return events_.size(); }

private:
    void forgetIdle(qint64 nowMs);

    int limit_;
    qint64 windowMs_;
    QHash<QString, std::deque<qint64>> events_;
    qint64 lastSweepMs_ = 0;
};

}  // namespace ru4::server
