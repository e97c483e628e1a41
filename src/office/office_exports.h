#pragma once
// The export commands of the File menu that hand the active document to something outside the
// editor: a bitmap (DoBMP1), an HTML file (DoHTML1), the desktop's word processor (Dowordu1,
// LibreOffice Writer in place of Word) and a new text document of the office suite
// (DoOpenOffice1). The subsystem also installs the LibreOffice converters, through which the
// open and second save dialogs read and write further word-processor kinds.

#include "documents/subsystems.h"
#include "platform/prompts/prompts.h"

#include <QImage>
#include <QString>
#include <memory>

namespace ru4 {
class Workspace;
}

namespace ru4::office {

class OfficeBridge;

class OfficeExports : public Subsystem {
public:
    explicit OfficeExports(Workspace &ws);
    ~OfficeExports() override;
    void formCreate() override;  // reads the bounds of a conversion from the settings

    // The subsystem of a main window; nullptr when it has none.
    static OfficeExports *of(Workspace &ws);

    void DoBMP1Click();
    void DoHTML1Click();
    void Dowordu1Click();
    void DoOpenOffice1Click();
    // Progress of a text conversion in percent: Gauge1 with its green-to-red colour.
    void MyConversionProgress(int percent);

    FileDialogRequest &saveDialog4() { return saveDialog4_; }
    // The picture of the last bitmap export.
    const QImage &JvImage1() const { return jvImage1_; }

    // Replaces the link to LibreOffice (the converters follow it); tests use a private office.
    void useBridge(std::shared_ptr<OfficeBridge> bridge);
    OfficeBridge *bridge() const { return bridge_.get(); }
    // How many times the service manager was created while the helper runs (it is kept for
    // the run, so 1 after any number of exports), and how many text documents the office suite
    // exports made.
    int serviceManagerCreations() const { return managerCreations_; }
    int officeDocuments() const { return officeDocuments_; }

private:
    // The two office exports need LibreOffice with python3-uno and, for the user's own office,
    // one that can show windows; otherwise an error naming what to install.
    void requireDesktopOffice() const;
    void Connect();
    void CreateDocumentAndInsertText(const QString &text);

    Workspace &ws_;
    FileDialogRequest saveDialog4_;
    FileDialogRequest htmlDialog_;
    QImage jvImage1_;
    std::shared_ptr<OfficeBridge> bridge_;
    int managerCreations_ = 0;
    int officeDocuments_ = 0;
};

}  // namespace ru4::office
