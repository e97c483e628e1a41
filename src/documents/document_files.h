#pragma once
// Opening and saving documents by kind: the open command, dropped files, handed-over paths,
// save, save as, save elsewhere and save selection. DocumentFiles owns the hidden rich view
// RichViewEdit1 and the office converter that the rich view and converter kinds pass through.

#include "platform/prompts/prompts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ru4 {

class Workspace;
class RichEdit;
class RichViewEdit;
class OfficeConverter;

class DocumentFiles {
public:
    // Without a converter, the empty one (no import or export formats) is used.
    explicit DocumentFiles(Workspace &workspace);
    DocumentFiles(Workspace &workspace, std::unique_ptr<OfficeConverter> converter);
    ~DocumentFiles();
    DocumentFiles(const DocumentFiles &) = delete;
    DocumentFiles &operator=(const DocumentFiles &) = delete;

    // The DocumentFiles of a main window, for subsystems that need its dialogs or the hidden
    // rich view; nullptr when the window has none.
    static DocumentFiles *of(Workspace &workspace);

    // --- opening ---
    void Otevrit1Click();
    void dropFiles(const QStringList &paths);        // WMDropFiles
    void openHandedOverPath(const QString &path);    // the receiving side of a hand-off

    // --- saving ---
    void Ulozit1Click();
    void Ulozitjako1Click();
    void Ulozitjestejinam1Click();
    void Ulozitoznacene1Click();

    // The dialogs' remembered file name and type; the close command presets SaveDialog1.
    FileDialogRequest &saveDialog1() { return saveDialog1_; }
    FileDialogRequest &saveDialog5() { return saveDialog5_; }
    FileDialogRequest &openDialog1() { return openDialog1_; }
    void presetSaveDialogFor(const QString &caption);

    // Writes the active document to path by the kind of path. Plain text is written in the
    // document's plain-text format (PlainTextFormat: as it was read, else UTF-8); where
    // Windows-1250 cannot hold a character, the user is asked to write UTF-8 instead. False when
    // the user chose not to write.
    bool writeByKind(RichEdit &editor, const QString &path);

    // RichViewEdit1 and the office converter.
    RichViewEdit &richView() { return *richView_; }
    OfficeConverter &converter() { return *converter_; }
    // Installs another converter; the open and second save dialogs get its formats.
    void setConverter(std::unique_ptr<OfficeConverter> converter);

private:
    enum class Way { OpenCommand, Dropped, HandedOver };
    enum class Loaded { Yes, Bundle, Failed };
    // Loads path into the active tab's editor by kind (and sets the caption as the kind says).
    Loaded loadByKind(const QString &path, Way way);
    // Rich view import into editor; false after the error box.
    bool importRichView(RichEdit &editor, const QString &path);
    // The file a handed-over path names; throws ru4::Error naming what is missing.
    static QString handedOverFile(const QString &path);
    // The converter's export format for path's extension, where path is of no kind of the
    // program's own; -1 otherwise.
    int converterExportFormat(const QString &path) const;
    // Writes the editor's document to path through the converter (throws ru4::Error).
    void exportThroughConverter(RichEdit &editor, const QString &path, int format);
    // A tab opened through a converter whose kind the converter cannot write asks for a name.
    bool needsNameToSave(const QWidget *sheet) const;
    std::optional<FileDialogResult> runSaveDialog(FileDialogRequest &dialog);
    // Writes text (CR LF between paragraphs) in editor's plain-text format, after the question
    // where the format cannot hold it; false when the user chose not to write.
    bool writePlainText(RichEdit &editor, const QString &path, const QString &text);
    void showErrorBox();
    void newTab();
    void applyConverterFilters();
    // Copies the editor's selection to the clipboard (an empty document when nothing is
    // selected, so that a stale clipboard is never pasted in its place).
    void copySelection(RichEdit &editor);

    Workspace &ws_;
    FileDialogRequest saveDialog1_;
    FileDialogRequest saveDialog5_;
    FileDialogRequest openDialog1_;
    std::unique_ptr<RichViewEdit> richView_;
    std::unique_ptr<OfficeConverter> converter_;
};

}  // namespace ru4
