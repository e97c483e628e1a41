#include "output/print_commands.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "output/paged_document.h"
#include "output/preview_window.h"
#include "platform/files/regular_file.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"

#include <cmath>

namespace ru4 {

namespace {
SubsystemRegistration registration(600, "printing and preview",
                                   [](Workspace &ws) { return std::make_unique<PrintCommands>(ws); });
}  // namespace

namespace {
const QString kSettings = QStringLiteral("NASTAVENI");
// The page set-up's margins in tenths of a millimetre: left, top, right, bottom.
const char *const kMarginKeys[] = {"okrajvlevo", "okrajnahore", "okrajvpravo", "okrajdole"};
}  // namespace

PrintCommands::PrintCommands(Workspace &ws) : ws_(ws), form6_(std::make_unique<TForm6>(ws, printer_)) {
    setDefaultMargins(printer_);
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
    // Printing into a file: the same rule as every other target (a pipe or device is refused).
    if (!printer_.outputFileName().isEmpty())
        files::checkTarget(printer_.outputFileName());
    // The dialog's page range and copies are printed as chosen.
    const QWidget *tab = ws_.tabs().activeTab();
    printDocument(*editor->document(), printer_, tab ? ws_.tabs().caption(tab) : QString());
}

void PrintCommands::formCreate() {
    // The margins the user set last time, where all four were kept.
    IniFile &settings = ws_.settings();
    double margins[4];
    for (int i = 0; i < 4; ++i) {
        const int tenths = settings.readInteger(kSettings, QString::fromLatin1(kMarginKeys[i]), -1);
        if (tenths < 0)
            return;
        margins[i] = tenths / 10.0;
    }
    printer_.setPageMargins(QMarginsF(margins[0], margins[1], margins[2], margins[3]), QPageLayout::Millimeter);
}

void PrintCommands::Nastavenitisku1Click() {
    if (ws_.prompts().pageSetupDialog(ws_.window(), printer_)) {
        const QMarginsF m = printer_.pageLayout().margins(QPageLayout::Millimeter);
        const double values[4] = {m.left(), m.top(), m.right(), m.bottom()};
        for (int i = 0; i < 4; ++i)
            ws_.settings().writeInteger(kSettings, QString::fromLatin1(kMarginKeys[i]),
                                        int(std::lround(values[i] * 10)));
    }
    form6_->cbPreviewChange();
}

void PrintCommands::Nahled1Click() { form6_->showMaximizedPreview(); }

void PrintCommands::nahled501Click() { form6_->showBesideMainWindow(); }

}  // namespace ru4
