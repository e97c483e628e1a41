#pragma once
// Inserting content: the table window, pictures, embedded objects and their properties, the
// character map and the calculator, joined to the menu items tabulka1, Obrazek1, Objekt1,
// Infooobjektu1, Pridatznak1 and Kalkulacka1.

#include "documents/subsystems.h"

#include <QString>
#include <memory>

class QObject;
class QTemporaryDir;
class QWidget;

namespace ru4 {

class RichEdit;
class TForm10;
class TForm8;
class Workspace;
struct SelectedObject;

class InsertCommands : public Subsystem {
public:
    explicit InsertCommands(Workspace &ws);
    ~InsertCommands() override;

    void tabulka1Click();
    void Obrazek1Click();
    void Objekt1Click();
    void Infooobjektu1Click();
    void Pridatznak1Click();
    void Kalkulacka1Click();
    void RxCalculator1DisplayChange(double value);

    // The object actions of the properties dialog.
    void openObject(const SelectedObject &object);
    void saveObjectCopy(const SelectedObject &object);

    RichEdit &JvRichEdit1() { return *scratch_; }
    TForm10 &Form10() { return *form10_; }
    TForm8 &Form8() { return *form8_; }
    // The private folder objects are opened from (created at the first open).
    QString objectFolder() const;

private:
    void showToolWindow(QWidget *window);

    Workspace &ws_;
    RichEdit *scratch_;  // owned by the main window
    // The tool windows are windows of their own, kept above the main window while shown; they
    // are no children of it, so its lookups by name do not meet their controls.
    std::unique_ptr<TForm10> form10_;
    std::unique_ptr<TForm8> form8_;
    QObject *hider_ = nullptr;  // hides the tool windows with the main window
    std::unique_ptr<QTemporaryDir> objectFolder_;
    int opened_ = 0;
};

}  // namespace ru4
