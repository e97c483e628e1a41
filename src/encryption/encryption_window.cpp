/*
 * The encryption tool's window: it takes a source path, a target path and a password, runs the
 * cipher from encryption_cipher.h on a worker thread and reports how the run ended. EncryptionTool
 * builds one TForm2 over the main window and shows it when its menu item is chosen. runCipher
 * checks the password, builds a Request, starts the job, then waits in a local event loop while
 * progress is queued to the bar; afterwards it re-enables the buttons and calls report. The worker
 * reads cancel_ through the Request; Stop, the destructor and an early exit of the loop set it.
 */
#include "encryption/encryption_window.h"

#include "documents/workspace.h"
#include "i18n/language_keys.h"
#include "platform/error/error.h"
#include "i18n/message_table.h"
#include "i18n/window_texts.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"
#include "platform/ui/command_guard.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace ru4 {

namespace {

// The factory builds an EncryptionTool on the workspace it is given; the number and name are
// passed as they stand.
SubsystemRegistration registration(710, "file encryption tool",
                                   [](Workspace &ws) { return std::make_unique<EncryptionTool>(ws); });

// The open dialog OpenDialog3 and the save dialog SaveDialog2 of the main window.
const QString kSourceFilter = QStringLiteral(
    "Code|*.rtf;*.txt;*.nfo;*.log;*.diz;*.dic;*.pdb;*.ini;*.html;*.htm;*.xhtml;*.tpl;*.xml;*.php;*.php3;*.php5;"
    "*.phtml;*.inc;*.jse;*.js");
// The same list as the source filter, with *.dic given once more at its end.
const QString kTargetFilter = QStringLiteral(
    "Code|*.rtf;*.txt;*.nfo;*.log;*.diz;*.dic;*.pdb;*.ini;*.html;*.htm;*.xhtml;*.tpl;*.xml;*.php;*.php3;*.php5;"
    "*.phtml;*.inc;*.jse;*.js;*.dic");

// The captions are Czech literals with diacritics, so they are read as UTF-8; the object names are
// plain ASCII.
QPushButton *button(QWidget *parent, const char *name, const char *text) {
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// Every click handler but Stop goes through guard_, which shows an Error it catches in the
// workspace's language.
TForm2::TForm2(Workspace &ws, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ws_(ws),
      guard_(ws.prompts(), this, ws.caption()) {
    setObjectName(QStringLiteral("Form2"));
    guard_.setErrorText([this](const Error &e) { return i18n::errorMessage(ws_.languageSource(), e); });
    resize(499, 236);

    ZdrojEdit = new QLineEdit(this);
    ZdrojEdit->setObjectName(QStringLiteral("ZdrojEdit"));
    Prochazet1 = button(this, "Prochazet1", "Procházet...");
    CilEdit = new QLineEdit(this);
    CilEdit->setObjectName(QStringLiteral("CilEdit"));
    Prochazet2 = button(this, "Prochazet2", "Procházet....");
    Label3 = new QLabel(QStringLiteral("Šifrovací heslo"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The password is not shown to whoever looks at the screen, unless asked for.
    Edit1->setEchoMode(QLineEdit::Password);
    Label3->setBuddy(Edit1);
    UkazatHeslo = new QCheckBox(QStringLiteral("ukázat heslo"), this);
    UkazatHeslo->setObjectName(QStringLiteral("UkazatHeslo"));
    Label4 = new QLabel(QStringLiteral("heslo znovu"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Label4->setBuddy(Edit2);
    StaryFormat = new QCheckBox(QStringLiteral("starý formát"), this);
    StaryFormat->setObjectName(QStringLiteral("StaryFormat"));
    // Neither field offers its text to other programs or keeps it for undo.
    for (QLineEdit *field : {Edit1, Edit2}) {
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    Meridlo = new QProgressBar(this);
    Meridlo->setObjectName(QStringLiteral("Meridlo"));
    Meridlo->setRange(0, 100);
    Meridlo->setValue(0);
    sifrovatTl = button(this, "sifrovatTl", "Zašifrovat");
    DesifTl = button(this, "DesifTl", "Dešifrovat");
    OtocTl = button(this, "OtocTl", "Otoč");
    StopTl = button(this, "StopTl", "zastavit");
    // Stop is usable only while a run goes; setRunning swaps it with the other buttons.
    StopTl->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(ZdrojEdit, 0, 0, 1, 2);
    grid->addWidget(Prochazet1, 0, 2);
    grid->addWidget(CilEdit, 1, 0, 1, 2);
    grid->addWidget(Prochazet2, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(UkazatHeslo, 2, 2);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Edit2, 3, 1);
    grid->addWidget(StaryFormat, 3, 2);
    grid->addWidget(Meridlo, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(sifrovatTl);
    buttons->addWidget(DesifTl);
    buttons->addWidget(StopTl);
    buttons->addStretch(1);
    buttons->addWidget(OtocTl);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Rows 0 to 5 hold the widgets; the empty row 6 takes any extra height, so they stay at the
    // top.
    grid->setRowStretch(6, 1);

    connect(Prochazet1, &QPushButton::clicked, this, guard_.slot(this, &TForm2::Prochazet1Click));
    connect(Prochazet2, &QPushButton::clicked, this, guard_.slot(this, &TForm2::Prochazet2Click));
    connect(sifrovatTl, &QPushButton::clicked, this, guard_.slot(this, &TForm2::sifrovatTlClick));
    connect(DesifTl, &QPushButton::clicked, this, guard_.slot(this, &TForm2::DesifTlClick));
    connect(OtocTl, &QPushButton::clicked, this, guard_.slot(this, &TForm2::OtocTlClick));
    // Stop only sets a flag that the run reads: it needs no guard.
    connect(StopTl, &QPushButton::clicked, this, &TForm2::StopTlClick);
    // One box shows or hides both fields together, so the repeated password is never visible
    // alone.
    connect(UkazatHeslo, &QCheckBox::toggled, this, [this](bool shown) {
        for (QLineEdit *field : {Edit1, Edit2})
            field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

// Waiting is needed because the running Request points at cancel_; the member must outlive the
// worker that reads it.
TForm2::~TForm2() {
    // A run still going when the window goes is stopped; its target stays as it was.
    cancel_ = true;
    if (job_.isValid())
        job_.waitForFinished();
}

// Called by EncryptionTool right after construction.
void TForm2::FormCreate() {
    setWindowTitle(ws_.caption());
    // The password fields start empty: no password is built in or kept in the settings.
    ws_.registerTextWindow(this, i18n::TextWindow::Encryption);
}

void TForm2::Prochazet1Click() {
    FileDialogRequest request;
    request.filter = kSourceFilter;
    if (const auto chosen = ws_.prompts().openFile(this, request))
        ZdrojEdit->setText(chosen->fileName);
}

void TForm2::Prochazet2Click() {
    FileDialogRequest request;
    request.filter = kTargetFilter;
    if (const auto chosen = ws_.prompts().saveFile(this, request))
        CilEdit->setText(chosen->fileName);
}

void TForm2::sifrovatTlClick() { runCipher(encryption::Direction::Encrypt); }

void TForm2::DesifTlClick() { runCipher(encryption::Direction::Decrypt); }

// Swaps the two paths, so a file just encrypted can be decrypted back by pressing the other
// button.
void TForm2::OtocTlClick() {
    const QString source = ZdrojEdit->text();
    ZdrojEdit->setText(CilEdit->text());
    CilEdit->setText(source);
}

void TForm2::StopTlClick() { cancel_ = true; }

// running_ guards runCipher; disabling the buttons alone does not stop a call that arrives while
// the local event loop runs.
void TForm2::setRunning(bool running) {
    running_ = running;
    for (QPushButton *b : {Prochazet1, Prochazet2, sifrovatTl, DesifTl, OtocTl})
        b->setEnabled(!running);
    StopTl->setEnabled(running);
}

// The run goes on a worker thread while this handler waits in a local event loop: the window
// keeps painting and moving its progress bar, and the handler's messages come in their order.
void TForm2::runCipher(encryption::Direction direction) {
    // The local event loop below can deliver another click while a run is going; that click is
    // ignored.
    if (running_)
        return;
    const bool encrypt = direction == encryption::Direction::Encrypt;
    // Decrypting always passes Sealed, as the format is read from the file's header; the checkbox
    // matters only for encrypting.
    const encryption::Format format =
        encrypt && StaryFormat->isChecked() ? encryption::Format::Legacy : encryption::Format::Sealed;
    // The password, taken once for the whole run; encrypting asks for it twice, since a typing
    // error would lock the file away for good. The texts share the fields' own storage, which
    // only emptying the fields releases; the bytes the run uses are a wiped copy of their own.
    const QString password = Edit1->text();
    // An empty password ends here through report, with the same message a run would give, and
    // nothing is started.
    if (password.isEmpty()) {
        encryption::Result refused;
        refused.outcome = encryption::Outcome::EmptyPassword;
        report(refused, direction);
        return;
    }
    if (encrypt) {
        // A mismatch shows a message and starts nothing; decrypting needs the password only once.
        if (Edit2->text() != password) {
            ws_.prompts().showMessage(this, text("heslaneshoda"));
            return;
        }
    }
    // The old format runs only after the user answers Yes to the warning; any other answer ends
    // the handler.
    if (format == encryption::Format::Legacy &&
        ws_.prompts().messageBox(this, ws_.caption(), text("staryformatvarovani"), MessageIcon::Warning,
                                 MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    encryption::Request request;
    request.source = ZdrojEdit->text();
    request.target = CilEdit->text();
    request.password = encryption::passwordBytes(password);
    request.direction = direction;
    request.format = format;
    request.cancel = &cancel_;
    // The callback runs on the worker thread, so the value is queued to the bar's thread; it
    // captures the bar, not the window.
    request.progress = [bar = Meridlo](int percent) {
        QMetaObject::invokeMethod(bar, [bar, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    };
    // A Stop from an earlier run left the flag true; without this reset the new run would end at
    // once.
    cancel_ = false;
    Meridlo->setValue(0);
    setRunning(true);

    // The request is copied into the job, so the worker holds its own reference to the password
    // bytes; when runner_ is set, it is called instead of encryption::run.
    job_ = QtConcurrent::run([request, runner = runner_] {
        return runner ? runner(request) : encryption::run(request);
    });
    // From here on only the run holds the password's bytes; they are wiped when it ends.
    request.password.reset();
    QFutureWatcher<encryption::Result> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(job_);
    // A quit before exec has no effect, so entering the loop for a job that already finished could
    // wait for a signal that has already gone.
    if (!job_.isFinished())
        loop.exec();
    if (!job_.isFinished()) {
        // The program is quitting: stop the run and leave the target as it was.
        cancel_ = true;
        job_.waitForFinished();
    }
    // The destructor runs on every way out of the rest of the handler, so the buttons come back
    // and job_ is emptied even if reporting throws.
    struct Idle {
        TForm2 *form;
        ~Idle() {
            form->job_ = {};
            form->setRunning(false);
        }
    } idle{this};
    // The job has finished by here, so result() does not block.
    const encryption::Result result = job_.result();
    if (result.outcome == encryption::Outcome::Finished) {
        Meridlo->setValue(result.percent);
        // Done with: the password leaves the window.
        Edit1->clear();
        Edit2->clear();
    } else if (result.outcome == encryption::Outcome::Cancelled) {
        // Other failures leave the bar at the last progress the run sent.
        Meridlo->setValue(0);
    }
    report(result, direction);
    // Emitted after the message, with the outcome for whoever listens.
    emit runFinished(result.outcome);
}

QString TForm2::text(const char *key) const {
    return i18n::sectionText(ws_.languageSource(), i18n::kEncryptionSection, key);
}

// Turns an outcome into one message: some come from the numbered message table, others from the
// section's keys; withReason adds the system's explanation on a new line when there is one.
// NoSource and Cancelled show nothing.
void TForm2::report(const encryption::Result &result, encryption::Direction direction) {
    using encryption::Outcome;
    const auto withReason = [&result](const QString &message) {
        return result.error.isEmpty() ? message : message + u'\n' + result.error;
    };
    QString message;
    switch (result.outcome) {
    case Outcome::Finished:
        message = ws_.messages().text(direction == encryption::Direction::Encrypt ? 11 : 12);
        break;
    case Outcome::NoSource:
    case Outcome::Cancelled:
        return;
    case Outcome::SourceUnopened:
        message = withReason(ws_.messages().text(13));
        break;
    case Outcome::TargetUncreated:
        message = ws_.messages().text(14);
        break;
    case Outcome::TargetNotAFile:
        // The target's path is shown as it stands in the field.
        message = text("cilnenisoubor") + u'\n' + CilEdit->text();
        break;
    case Outcome::WrongPassword:
        message = text("spatneheslo");
        break;
    case Outcome::LegacyUnsafe:
        message = text("staryformatnelze");
        break;
    case Outcome::KeyFailed:
        message = withReason(text("chybaklice"));
        break;
    case Outcome::EmptyPassword:
        message = text("prazdneheslo");
        break;
    case Outcome::SameFile:
        message = text("stejnysoubor");
        break;
    case Outcome::ReadFailed:
        message = withReason(text("chybacteni"));
        break;
    case Outcome::WriteFailed:
        message = withReason(text("chybazapisu"));
        break;
    case Outcome::CloseFailed:
        message = withReason(text("chybazavreni"));
        break;
    }
    ws_.prompts().showMessage(this, message);
}

// The form is built once, with the main window as its parent, and kept for the tool's lifetime;
// the menu item only shows it.
EncryptionTool::EncryptionTool(Workspace &ws) : ws_(ws), form_(new TForm2(ws, ws.window())) {
    form_->FormCreate();
    ws.connectItem("Sifrovatulozenysoubor1", this, &EncryptionTool::Sifrovatulozenysoubor1Click);
}

EncryptionTool::~EncryptionTool() { delete form_.data(); }

void EncryptionTool::Sifrovatulozenysoubor1Click() {
    QWidget *main = ws_.window();
    // The form opens at the main window's top-left corner; a visible form is hidden and shown
    // again, so each menu choice presents it anew there.
    form_->move(main->frameGeometry().topLeft());
    if (form_->isVisible())
        form_->hide();
    form_->show();
}

}  // namespace ru4
