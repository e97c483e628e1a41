#pragma once
// The update check of the Help menu (Novaverze1Click): the update server publishes the caption
// of its current build in "/programy/riraror.txt"; any other caption is a newer build, whose
// installer is downloaded beside the program, checked against its signature, started, and the
// program closes for it. The main window's HTTP client IdHTTP1 shows its transfers in Gauge1;
// its progress handlers serve every download of the main window.

#include "platform/net/transfer.h"

#include <QString>
#include <functional>

namespace ru4 {

class Workspace;
namespace net {
class OnlineWatcher;
}

inline constexpr char kInstallerName[] = "RIraror.exe";

// The reply names the running build when it equals the caption, also when it ends in one line
// break (a version file saved by an editor ends in one).
bool sameVersion(const QByteArray &reply, const QString &caption);

class UpdateCheck {
public:
    UpdateCheck(Workspace &ws, net::OnlineWatcher &online);

    void Novaverze1Click();
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 done);
    void IdHTTP1WorkEnd();

    net::Client IdHTTP1;
    // Starts the verified installer; returns false when it could not be started.
    std::function<bool(const QString &program)> startInstaller;

private:
    Workspace &ws_;
    net::OnlineWatcher &online_;
    qint64 gaugeDivisor_ = 1;
};

}  // namespace ru4
