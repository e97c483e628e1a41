#pragma once
// Opening and saving documents by kind: the open command, dropped files, handed-over paths,
// save, save as, save elsewhere and save selection.

#include "platform/prompts/prompts.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ru4 {

class Workspace;
class RichEdit;

class DocumentFiles {
public:
    explicit DocumentFiles(Workspace &workspace);

    // --- opening ---
    void Otevrit1Click();
    void dropFiles(const QStringList &paths);        // WMDropFiles
    void openHandedOverPath(const QString &path);    // the receiving side of a hand-off

    // --- saving ---
    void Ulozit1Click();
    void Ulozitjako1Click();
    void Ulozitjestejinam1Click();
    void Ulozitoznacene1Click();

    // The save dialog's remembered file name and type; the close command presets them.
    FileDialogRequest &saveDialog1() { return saveDialog1_; }
    FileDialogRequest &openDialog1() { return openDialog1_; }
    void presetSaveDialogFor(const QString &caption);

    // Writes the active document to path by the kind of path.
    void writeByKind(RichEdit &editor, const QString &path);

private:
    enum class Way { OpenCommand, Dropped, HandedOver };
    // Loads path into the active tab's editor by kind; returns false when the tab was
    // replaced by a bundle.
    bool loadByKind(const QString &path, Way way);
    std::optional<FileDialogResult> runSaveDialog(FileDialogRequest &dialog);
    void showErrorBox();

    Workspace &ws_;
    FileDialogRequest saveDialog1_;
    FileDialogRequest saveDialog5_;
    FileDialogRequest openDialog1_;
};

}  // namespace ru4
