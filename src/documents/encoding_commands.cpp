// The Konvert1 commands of the main window: re-encode a chosen file to ANSI, UTF-8 or UTF-16.
#include "documents/document_files.h"
#include "documents/encoding_question.h"
#include "documents/file_encoding.h"
#include "documents/subsystems.h"
#include "documents/workspace.h"
#include "platform/prompts/prompts.h"
#include "platform/ui/command_guard.h"

namespace ru4 {

namespace {

class EncodingCommands : public Subsystem {
public:
    explicit EncodingCommands(Workspace &ws) : ws_(ws) {
        ws.connectItem("oAnsi1", this, &EncodingCommands::oAnsi1Click);
        ws.connectItem("oUTF81", this, &EncodingCommands::oUTF81Click);
        ws.connectItem("oUTF161", this, &EncodingCommands::oUTF161Click);
    }
    void oAnsi1Click() { convertChosenFile(TextEncoding::Ansi); }
    void oUTF81Click() { convertChosenFile(TextEncoding::Utf8); }
    void oUTF161Click() { convertChosenFile(TextEncoding::Utf16); }

private:
    void convertChosenFile(TextEncoding target) {
        DocumentFiles *files = DocumentFiles::of(ws_);
        if (!files)
            return;
        FileDialogRequest &dialog = files->openDialog1();
        const auto chosen = ws_.prompts().openFile(ws_.window(), dialog);
        if (!chosen)
            return;
        dialog.fileName = chosen->fileName;
        dialog.filterIndex = chosen->filterIndex;
        // Where ANSI cannot hold the text, the user chooses UTF-8 or leaves the file as it is.
        ConvertFileEncoding(chosen->fileName, target, [this] { return askWriteUtf8Instead(ws_); });
    }

    Workspace &ws_;
};

}  // namespace

std::unique_ptr<Subsystem> makeEncodingCommands(Workspace &workspace) {
    return std::make_unique<EncodingCommands>(workspace);
}

}  // namespace ru4
