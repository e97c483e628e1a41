#pragma once
// One running copy per user. The first copy holds the instance marker (a lock file in the
// user's runtime folder) for as long as it runs and listens on a local socket beside it; a
// later copy finds the marker taken, hands its path to the running copy, waits until that copy
// has handled it and ends. A marker left by a copy that died is stale: the lock names a process
// that no longer runs, and the next start takes it over.

#include <QString>
#include <functional>
#include <memory>

class QLockFile;

namespace ru4::instance {

// The user's runtime folder (user-only rights); empty when there is none to be had.
QString runtimeFolder();

// Why a hand-off ended.
enum class HandOverResult {
    Handled,       // the running copy has handled the path
    NotDelivered,  // no running copy answered; the path is lost
};

// Sends path to the copy listening at serverPath and waits, without a time limit, until that
// copy has handled it. Gives up connecting after connectTimeoutMs.
HandOverResult sendHandOver(const QString &serverPath, const QString &path, int connectTimeoutMs = 2000);

class SingleInstance {
public:
    // The marker "name" in folder (by default the user's runtime folder).
    explicit SingleInstance(QString name = QStringLiteral("RU4"), QString folder = runtimeFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // The single-instance check. Returns true when this process is the first copy (it now holds
    // the marker). Otherwise the path (asked for only then) has been handed to the running copy,
    // which has handled it, and the caller ends; result() tells whether it arrived. A running copy
    // that is still starting is waited for up to waitForServerMs; should it end meanwhile, this
    // process becomes the first copy. Without a usable runtime folder every copy runs alone.
    bool claim(const std::function<QString()> &path, int waitForServerMs = 10000);
    HandOverResult result() const { return result_; }

    bool isFirst() const { return first_; }
    // The first copy holds the marker and should listen at serverPath(); false when it runs
    // alone for want of a runtime folder.
    bool holdsMarker() const;
    QString lockPath() const;
    QString serverPath() const;

private:
    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    bool first_ = false;
    HandOverResult result_ = HandOverResult::NotDelivered;
};

}  // namespace ru4::instance
