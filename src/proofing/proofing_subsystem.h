#pragma once
// The proofing subsystem: creates the spelling checker TForm9 and the word check TForm4 with
// the main window, connects Format -> Pravopis (F7) and Format -> Kontrola slov (F8), and sets
// both check positions back to the top when the user chooses another tab.

#include "documents/subsystems.h"

#include <memory>

namespace ru4 {

class Workspace;

namespace proofing {

class TForm4;
class TForm9;

class ProofingSubsystem : public Subsystem {
public:
    explicit ProofingSubsystem(Workspace &ws);
    ~ProofingSubsystem() override;

    void formCreate() override;

    TForm9 *Form9() const { return form9_.get(); }
    TForm4 *Form4() const { return form4_.get(); }

private:
    Workspace &ws_;
    std::unique_ptr<TForm4> form4_;
    std::unique_ptr<TForm9> form9_;
};

}  // namespace proofing
}  // namespace ru4
