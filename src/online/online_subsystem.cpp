/*
 * Builds the online services on the main window: the online watcher, the library window and the
 * update check. It wires the "Otevrit3" menu item and lends the library window's login code to the
 * workspace through a hook.
 */
#include "online/online_subsystem.h"

#include "documents/workspace.h"
#include "online/library_window.h"
#include "platform/net/online_watcher.h"

#include <QLineEdit>

namespace ru4 {

namespace {
SubsystemRegistration registration(800, "online services",
                                   [](Workspace &ws) { return std::make_unique<OnlineServices>(ws); });
}  // namespace

OnlineServices::OnlineServices(Workspace &ws) : ws_(ws) {
    online_ = new net::OnlineWatcher(ws.window());
    online_->setObjectName(QStringLiteral("OnlineIP1"));
    // A window of its own (no child of the main window, whose children are its components);
    // this object owns it.
    form5_ = new TForm5(ws, *online_, nullptr);
    update_ = std::make_unique<UpdateCheck>(ws, *online_);
    ws.connectItem("Otevrit3", this, &OnlineServices::Otevrit3Click);
    // The QPointer turns null once the window is gone, and the hook then gives an empty code.
    ws.hooks().loginCode = [this] { return form5_ ? form5_->Edit1->text() : QString(); };
}

void OnlineServices::formCreate() {
    if (form5_)
        form5_->FormCreate();
}

// The hook is cleared first so that no caller reaches a deleted window; the window goes before the
// watcher it refers to.
OnlineServices::~OnlineServices() {
    ws_.hooks().loginCode = nullptr;
    delete form5_.data();
    delete online_.data();
}

void OnlineServices::Otevrit3Click() {
    QWidget *main = ws_.window();
    form5_->move(main->frameGeometry().topLeft());
    if (form5_->isVisible())
        form5_->hide();
    form5_->show();
    // Each opening from the menu runs a refresh.
    form5_->Button1Click();
}

}  // namespace ru4
