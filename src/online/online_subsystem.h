#pragma once
// The online services joined to the main window: its online-state watcher OnlineIP1, the
// library window TForm5 (menu "Knihovna" -> "Otevrit") and the update check.

#include "documents/subsystems.h"
#include "online/update_check.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace ru4 {

class TForm5;
class Workspace;
namespace net {
class OnlineWatcher;
}

class OnlineServices : public Subsystem {
public:
    explicit OnlineServices(Workspace &ws);
    ~OnlineServices() override;
    void formCreate() override;  // TForm5's creation handler, once the settings exist

    void Otevrit3Click();

    net::OnlineWatcher &OnlineIP1() { return *online_; }
    TForm5 &Form5() { return *form5_; }
    UpdateCheck &updates() { return *update_; }

private:
    Workspace &ws_;
    QPointer<net::OnlineWatcher> online_;
    QPointer<TForm5> form5_;
    std::unique_ptr<UpdateCheck> update_;
};

}  // namespace ru4
