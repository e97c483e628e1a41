#pragma once
// The edit menu (undo, redo, the clipboard, select all, delete, clear, the date stamp, the case
// and UTF-8 transforms, find, find next and replace) and the character and word counts of the
// format menu, acting on the active editor.

#include "documents/subsystems.h"
#include "editing/paste_special.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <functional>

namespace ru4 {

class RichEdit;
class Workspace;

class EditCommands : public Subsystem {
public:
    explicit EditCommands(Workspace &ws);
    ~EditCommands() override;

    // The subsystem of a main window (for tests and for other subsystems).
    static EditCommands *of(QObject *window);

    void Zpet1Click();
    void Odvolatzpet1Click();
    void Vyjmout1Click();
    void Kopirovat1Click();
    void Vlozit1Click();
    void Vlozitspecial1Click();
    void Oznacitvse1Click();
    void Vymazat1Click();
    void Vycistit1Click();
    void Datum1Click();
    void Vsechnavelka1Click();
    void Vsechnamala1Click();
    void UTF81Click();
    void Ansi1Click();
    void Najit1Click();
    void Najitdalsi1Click();
    void Nahradit1Click();
    void Pocetznaku1Click();
    void Pocetslov1Click();

    // The number of words of the active editor (0 without one).
    qint64 PocetSlov() const;
    // The not-found warning for text searched in editor.
    void TextNotFound(RichEdit &editor, const QString &text);

    // Whether the editor wrapped lines before the last UTF-8 transform.
    bool wrapMemory() const { return wrapMemory_; }

    // What the date stamp reads the time from, and the locale of its formats.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setLocale(const QLocale &locale) { locale_ = locale; }
    // How paste special asks for the form (a modal dialog in the program).
    void setPasteChooser(PasteChooser chooser) { chooser_ = std::move(chooser); }

private:
    void convertUtf8(bool toUtf8);

    Workspace &ws_;
    QPointer<QObject> anchor_;
    bool wrapMemory_ = false;
    std::function<QDateTime()> clock_;
    QLocale locale_;
    PasteChooser chooser_;
};

}  // namespace ru4
