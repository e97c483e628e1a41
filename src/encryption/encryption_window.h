#pragma once
// The file encryption tool: the window TForm2, which encrypts or decrypts a saved file with a
// password into a second file, and the File menu item that shows it.

#include "documents/subsystems.h"
#include "platform/ui/command_guard.h"
#include "encryption/encryption_cipher.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ru4 {

class Workspace;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2(Workspace &ws, QWidget *parent);
    ~TForm2() override;

    void FormCreate();
    void Prochazet1Click();
    void Prochazet2Click();
    void sifrovatTlClick();
    void DesifTlClick();
    void OtocTlClick();
    void StopTlClick();

    bool running() const { return running_; }

    // What runs the cipher on the worker thread (encryption::run unless replaced, so that a test
    // can hold a run at a point of its choosing).
    using Runner = std::function<encryption::Result(const encryption::Request &)>;
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    // The controls, by their component names.
    QLineEdit *ZdrojEdit;
    QPushButton *Prochazet1;
    QLineEdit *CilEdit;
    QPushButton *Prochazet2;
    QLabel *Label3;
    QLineEdit *Edit1;        // the password
    QCheckBox *UkazatHeslo;  // shows the password in the clear while checked
    QLabel *Label4;
    QLineEdit *Edit2;        // the password again, asked for when encrypting
    QCheckBox *StaryFormat;  // encrypt to the old, weak format (for older versions)
    QProgressBar *Meridlo;
    QPushButton *sifrovatTl;
    QPushButton *DesifTl;
    QPushButton *OtocTl;
    QPushButton *StopTl;     // stops a run; the target stays as it was

signals:
    // A run ended, however it ended (after its message was shown).
    void runFinished(ru4::encryption::Outcome outcome);

private:
    void runCipher(encryption::Direction direction);
    void setRunning(bool running);
    void report(const encryption::Result &result, encryption::Direction direction);
    QString text(const char *key) const;  // a message of section SIFROVANI

    Workspace &ws_;
    // The window's own guard: a run waits in a local event loop, and a menu command of the main
    // window run meanwhile must show its own errors rather than hand them to the waiting run.
    CommandGuard guard_;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    QFuture<encryption::Result> job_;
    Runner runner_;
};

// Owns the window and connects the menu item "Sifrovat ulozeny soubor".
class EncryptionTool : public Subsystem {
public:
    explicit EncryptionTool(Workspace &ws);
    ~EncryptionTool() override;

    void Sifrovatulozenysoubor1Click();
    TForm2 &Form2() { return *form_; }

private:
    Workspace &ws_;
    QPointer<TForm2> form_;
};

}  // namespace ru4
