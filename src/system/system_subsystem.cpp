/*
 * Joins the system utilities panel and the about text to the main window's menu items, creating
 * TForm3 only in formCreate.
 */
#include "system/system_subsystem.h"

#include "documents/workspace.h"
#include "system/about_text.h"
#include "system/system_panel.h"

namespace ru4 {

namespace {
SubsystemRegistration registration(900, "system utilities",
                                   [](Workspace &ws) { return std::make_unique<SystemUtilities>(ws); });
}  // namespace

SystemUtilities::SystemUtilities(Workspace &ws) : ws_(ws) {
    ws.connectItem("Nastaveniprogramu1", this, &SystemUtilities::Nastaveniprogramu1Click);
    ws.connectItem("Oprogramu1", [&ws] { Oprogramu1Click(ws); });
}

SystemUtilities::~SystemUtilities() { delete form3_.data(); }

void SystemUtilities::formCreate() {
    form3_ = new TForm3(ws_, ws_.window());
    form3_->FormCreate();
}

// Does nothing until formCreate has made the panel; hiding a visible panel first makes show run
// showEvent again, which restarts its timer and load measurement.
void SystemUtilities::Nastaveniprogramu1Click() {
    if (!form3_)
        return;
    form3_->move(ws_.window()->frameGeometry().topLeft());
    if (form3_->isVisible())
        form3_->hide();
    form3_->show();
}

}  // namespace ru4
