#include "output/print_commands.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "output/paged_document.h"
#include "output/preview_window.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"

namespace ru4 {

namespace {
SubsystemRegistration registration(600, "printing and preview",
                                   [](Workspace &ws) { return std::make_unique<PrintCommands>(ws); });
}  // namespace

PrintCommands::PrintCommands(Workspace &ws) : ws_(ws), form6_(std::make_unique<TForm6>(ws, printer_)) {
    form6_->FormCreate();
    ws.connectItem("tisk1", this, &PrintCommands::tisk1Click);
    ws.connectItem("Nastavenitisku1", this, &PrintCommands::Nastavenitisku1Click);
    ws.connectItem("Nahled1", this, &PrintCommands::Nahled1Click);
    ws.connectItem("nahled501", this, &PrintCommands::nahled501Click);
    ws.hooks().previewChanged = [this] { form6_->textChanged(); };
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::tisk1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    if (!ws_.prompts().printDialog(ws_.window(), printer_))
        return;
    // The dialog's page range and copies are printed as chosen.
    const QWidget *tab = ws_.tabs().activeTab();
    printDocument(*editor->document(), printer_, tab ? ws_.tabs().caption(tab) : QString());
}

void PrintCommands::Nastavenitisku1Click() {
    ws_.prompts().pageSetupDialog(ws_.window(), printer_);
    form6_->cbPreviewChange();
}

void PrintCommands::Nahled1Click() { form6_->showMaximizedPreview(); }

void PrintCommands::nahled501Click() { form6_->showBesideMainWindow(); }

}  // namespace ru4
