#pragma once
// The word check TForm4: a simpler twin of the spelling checker with one list of its own,
// "cz.dic" in the program's folder. Words are added as typed; the end of the document is
// announced with "OK".

#include "proofing/proofing_window.h"

namespace ru4::proofing {

class TForm4 : public ProofingWindow {
    Q_OBJECT
public:
    TForm4(Workspace &ws, QWidget *parent);

    void FormCreate();
    // Opened from the menu: restart at the top of the active document.
    void Kontrolaslov2Click();
    void Button1Click();  // add
    void Button2Click();  // next
    void Button3Click();  // replace
    void Button4Click();  // add all
    void FormClick();     // a click on the window's background

    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;

protected:
    bool known(QStringView word) override { return list_.contains(word); }
    void mousePressEvent(QMouseEvent *event) override;

private:
    void reachedTheEnd();
};

}  // namespace ru4::proofing
