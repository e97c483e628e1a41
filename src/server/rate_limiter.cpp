/*
 * Keeps each key's event times in a deque, trimming those outside the window on each call and
 * sweeping idle keys once per window.
 */
#include "server/rate_limiter.h"

namespace ru4::server {

bool RateLimiter::allow(const QString &key, qint64 nowMs) {
    if (limit_ <= 0)
        return true;
    if (nowMs - lastSweepMs_ >= windowMs_)
        forgetIdle(nowMs);
    std::deque<qint64> &times = events_[key];
    // An event exactly one window old no longer counts: window 1000, event at 0, call at 1000.
    while (!times.empty() && times.front() <= nowMs - windowMs_)
        times.pop_front();
    if (static_cast<qsizetype>(times.size()) >= limit_)
        return false;
    times.push_back(nowMs);
    return true;
}

void RateLimiter::forgetIdle(qint64 nowMs) {
    lastSweepMs_ = nowMs;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->empty() || it->back() <= nowMs - windowMs_)
            it = events_.erase(it);
        else
            ++it;
    }
}

}  // namespace ru4::server
