#pragma once
// The system utilities joined to the main window: the panel TForm3 (menu "Nastaveni" ->
// "Nastaveni programu") and the about text (menu "Napoveda" -> "O programu").

#include "documents/subsystems.h"

#include <QPointer>

namespace ru4 {

class TForm3;
class Workspace;

class SystemUtilities : public Subsystem {
public:
    explicit SystemUtilities(Workspace &ws);
    ~SystemUtilities() override;
    void formCreate() override;

    void Nastaveniprogramu1Click();
    TForm3 *Form3() const { return form3_; }

private:
    Workspace &ws_;
    QPointer<TForm3> form3_;
};

}  // namespace ru4
