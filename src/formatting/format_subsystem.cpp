// Character and paragraph formatting join the main window: the format bar's handlers, the
// paragraph commands with their dialogs, and the ruler.
#include "documents/subsystems.h"
#include "documents/workspace.h"
#include "formatting/format_bar.h"
#include "formatting/para_commands.h"
#include "formatting/ruler.h"

#include <QWidget>
#include <memory>

namespace ru4 {
namespace {

class Formatting : public Subsystem {
public:
    explicit Formatting(Workspace &ws) : bar_(ws), paragraphs_(ws) {
        if (QWidget *panel = ws.window()->findChild<QWidget *>(QStringLiteral("Ruler")))
            ruler_ = std::make_unique<Ruler>(ws, panel);
    }

private:
    FormatBar bar_;
    ParagraphCommands paragraphs_;
    std::unique_ptr<Ruler> ruler_;
};

SubsystemRegistration registration(200, "formatting",
                                   [](Workspace &ws) { return std::make_unique<Formatting>(ws); });

}  // namespace
}  // namespace ru4
