// The file finder joins the main window: TForm7 is created with it and shown from
// "Najit soubor".
#include "documents/subsystems.h"
#include "documents/workspace.h"
#include "i18n/window_texts.h"
#include "finder/finder_window.h"

#include <QPointer>

namespace ru4 {
namespace {

class FinderSubsystem : public Subsystem {
public:
    explicit FinderSubsystem(Workspace &ws) : form_(new TForm7(ws, ws.window())) {
        ws.registerTextWindow(form_, i18n::TextWindow::FileFinder);
        ws.connectItem("Najitsoubor1", [form = form_] {
            if (form)
                form->showFromMenu();
        });
    }
    ~FinderSubsystem() override { delete form_.data(); }

private:
    QPointer<TForm7> form_;
};

SubsystemRegistration registration(740, "file finder",
                                   [](Workspace &ws) { return std::make_unique<FinderSubsystem>(ws); });

}  // namespace
}  // namespace ru4
