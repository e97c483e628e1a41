#pragma once
// Printing, page set-up and the print preview commands of the main window.

#include "documents/subsystems.h"

#include <QPrinter>

#include <memory>

namespace ru4 {

class TForm6;
class Workspace;

class PrintCommands : public Subsystem {
public:
    explicit PrintCommands(Workspace &ws);
    ~PrintCommands() override;
    void formCreate() override;

    void tisk1Click();
    void Nastavenitisku1Click();
    void Nahled1Click();
    void nahled501Click();

    TForm6 &preview() { return *form6_; }
    QPrinter &printer() { return printer_; }

private:
    Workspace &ws_;
    // The printer as the print and page set-up dialogs leave it, kept for the run.
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<TForm6> form6_;
};

}  // namespace ru4
