#include "proofing/proofing_subsystem.h"

#include "documents/workspace.h"
#include "platform/inifile/inifile.h"
#include "platform/ui/command_guard.h"
#include "proofing/spelling_window.h"
#include "proofing/word_check_window.h"
#include "proofing/word_list.h"

namespace ru4::proofing {

namespace {
SubsystemRegistration registration(500, "proofing",
                                   [](Workspace &ws) { return std::make_unique<ProofingSubsystem>(ws); });
}  // namespace

ProofingSubsystem::ProofingSubsystem(Workspace &ws) : ws_(ws) {
    ws.connectItem("Pravopis1", [this] {
        if (form9_)
            form9_->Pravopis1Click();
    });
    ws.connectItem("Kontrolaslov2", [this] {
        if (form4_)
            form4_->Kontrolaslov2Click();
    });
    ws.hooks().resetProofingPositions = [this] {
        if (form9_)
            form9_->state().position = 0;
        if (form4_)
            form4_->state().position = 0;
    };
}

ProofingSubsystem::~ProofingSubsystem() {
    ws_.hooks().resetProofingPositions = nullptr;
}

void ProofingSubsystem::formCreate() {
    // The most a word list may hold, in MB.
    const int listLimit = ws_.settings().readInteger(QStringLiteral("NASTAVENI"), QStringLiteral("pravopismax"),
                                                     static_cast<int>(WordList::kDefaultMaxBytes >> 20));
    WordList::setDefaultMaxBytes(static_cast<qint64>(listLimit) << 20);
    // Created in the order of their numbers, hidden until the menu shows them. A list that
    // cannot be read or made is reported; the window is there all the same.
    form4_ = std::make_unique<TForm4>(ws_, ws_.window());
    ws_.guard().run([this] { form4_->FormCreate(); });
    form9_ = std::make_unique<TForm9>(ws_, ws_.window());
    ws_.guard().run([this] { form9_->FormCreate(); });
}

}  // namespace ru4::proofing
