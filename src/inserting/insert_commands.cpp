/*
 * Registers the inserting commands and connects six menu items to them. Construction makes a
 * hidden scratch editor and two parentless tool windows, for tables and for characters, and ties
 * them to the main window so that they hide with it. A picture reaches the editor by way of the
 * clipboard and a paste. Embedded-object actions run inside their modal dialog, where runInDialog
 * shows an Error as a message box. Opening an object writes a copy into a lazily made temporary
 * folder. The calculator inserts each displayed value into the active editor and keeps it
 * selected.
 */
#include "inserting/insert_commands.h"

#include "documents/document_tabs.h"
#include "documents/tool_window_place.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "inserting/insert_calculator.h"
#include "inserting/insert_charmap.h"
#include "inserting/insert_object.h"
#include "inserting/insert_picture.h"
#include "inserting/insert_table.h"
#include "platform/error/error.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/shell/link_check.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>

namespace ru4 {

namespace {
// A registration holding a factory that builds InsertCommands for a Workspace.
SubsystemRegistration registration(400, "inserting content",
                                   [](Workspace &ws) { return std::make_unique<InsertCommands>(ws); });

// A file name that stays inside the folder it is written to.
QString safeFileName(const QString &label) {
    // Keeps only the last path component. Backslashes are replaced as well, because on Unix
    // QFileInfo does not treat them as separators. Leading dots are stripped, so "../x/.rc "
    // becomes "rc ", then "rc". A name left empty becomes "object".
    QString name = QFileInfo(label).fileName();
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    name.remove(QChar(0));
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.trimmed().isEmpty() ? QStringLiteral("object") : name.trimmed();
}

// Runs an action of a modal dialog that a command opened. The command's guard is still running
// the command, so an error of the action is shown here, before it would cross the dialog's
// event loop.
// Hides the tool windows when the main window goes away, so that none outlives it on screen.
class HideWithMainWindow : public QObject {
public:
    // The filter is a child of the main window and is deleted with it.
    HideWithMainWindow(QWidget *main, std::initializer_list<QWidget *> tools) : QObject(main), tools_(tools) {
        main->installEventFilter(this);
    }
    // Returning false lets the main window handle its own hide event as usual.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Hide)
            for (QWidget *w : tools_)
                w->hide();
        return false;
    }

private:
    QList<QWidget *> tools_;
};

void runInDialog(Workspace &ws, const std::function<void()> &action) {
    try {
        // Only Error is caught; any other exception passes on.
        action();
    } catch (const Error &e) {
        ws.prompts().messageBox(ws.window(), ws.caption(), i18n::errorMessage(ws.languageSource(), e), MessageIcon::Error, MessageButtons::Ok);
    }
}
}  // namespace

InsertCommands::InsertCommands(Workspace &ws) : ws_(ws) {
    // The scratch editor is parented to the main window and never shown. Only the table window
    // uses it.
    scratch_ = new RichEdit(ws.window());
    scratch_->setObjectName(QStringLiteral("JvRichEdit1"));
    scratch_->hide();
    // The tool windows have no Qt parent, so each is a top-level window owned by its unique_ptr.
    form10_ = std::make_unique<TForm10>(ws, *scratch_, nullptr);
    form8_ = std::make_unique<TForm8>(ws, nullptr);
    hider_ = new HideWithMainWindow(ws.window(), {form10_.get(), form8_.get()});
    ws.connectItem("tabulka1", this, &InsertCommands::tabulka1Click);
    ws.connectItem("Obrazek1", this, &InsertCommands::Obrazek1Click);
    ws.connectItem("Objekt1", this, &InsertCommands::Objekt1Click);
    ws.connectItem("Infooobjektu1", this, &InsertCommands::Infooobjektu1Click);
    ws.connectItem("Pridatznak1", this, &InsertCommands::Pridatznak1Click);
    ws.connectItem("Kalkulacka1", this, &InsertCommands::Kalkulacka1Click);
}

InsertCommands::~InsertCommands() {
    delete hider_;  // it must not reach the tool windows once they are gone
}

void InsertCommands::showToolWindow(QWidget *window) {
    // winId() forces a native window, so windowHandle() is not null and the main window can be set
    // as its transient parent.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ws_.window()->window()->windowHandle());
    placeToolWindow(window, ws_);
    // A window that is already open is hidden and shown again after placement.
    if (window->isVisible())
        window->hide();
    window->show();
}

void InsertCommands::tabulka1Click() { showToolWindow(form10_.get()); }

void InsertCommands::Pridatznak1Click() { showToolWindow(form8_.get()); }

void InsertCommands::Obrazek1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    FileDialogRequest request;
    request.filter = QString::fromLatin1(kPictureFilter);
    const auto chosen = ws_.prompts().openFile(ws_.window(), request);
    if (!chosen)
        return;
    const LoadedPicture picture = loadPictureFile(chosen->fileName);
    // The picture replaces whatever the user had on the clipboard, and paste() then inserts it at
    // the selection.
    QGuiApplication::clipboard()->setMimeData(pictureMimeData(picture));
    editor->paste();
}

void InsertCommands::Objekt1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    TInsertObjectDialog dialog(ws_.window(), ws_.prompts(), ws_.languageSource());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The object is embedded only when the dialog is accepted.
    embedObject(*editor, dialog.choice());
}

void InsertCommands::Infooobjektu1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    const auto object = selectedObject(*editor);
    if (!object)
        return;
    // Both actions capture object by reference. This is valid because exec() returns before object
    // goes out of scope.
    TObjectPropertiesDialog dialog(
        ws_.window(), *object, [this, &object] { runInDialog(ws_, [&] { openObject(*object); }); },
        [this, &object] { runInDialog(ws_, [&] { saveObjectCopy(*object); }); }, ws_.languageSource());
    dialog.exec();
}

QString InsertCommands::objectFolder() const { return objectFolder_ ? objectFolder_->path() : QString(); }

// An object opens as a copy in a folder only this user can read, removed when the program
// ends; the desktop's opener shows it. Programs and scripts are never opened from a document.
void InsertCommands::openObject(const SelectedObject &object) {
    if (!object.file)
        return;
    // The check looks at the name that is written and handed to the opener, after every change
    // made to the label (a trailing blank or non-breaking space trimmed, a path cut off).
    const QString name = safeFileName(object.file->label);
    // Checked both by the packaged file's own data and by the cleaned name together with the
    // contents.
    if (isProgramFile(*object.file) || isProgramKind(name, object.file->contents))
        throw Error(ErrorKey::ProgramNotRun, object.fullName());
    // The folder is made once, on the first open. On failure it is reset, so the next open tries
    // again.
    if (!objectFolder_) {
        objectFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ru4-objects-XXXXXX"));
        if (!objectFolder_->isValid()) {
            const QString reason = objectFolder_->errorString();
            objectFolder_.reset();
            throw Error(ErrorKey::TempFolder, reason);
        }
        // The folder itself is limited to its owner.
        QFile::setPermissions(objectFolder_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Each open gets a new numbered subfolder, so opening the same label twice never overwrites a
    // copy the opener may still hold: first .../1/name, then .../2/name.
    const QString folder = objectFolder_->path() + u'/' + QString::number(++opened_);
    if (!QDir().mkpath(folder))
        throw Error(ErrorKey::CannotCreateFolder, folder);
    const QString path = folder + u'/' + name;
    QFile out(path);
    // A short write counts as a failure, just like an open that fails.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(object.file->contents) != object.file->contents.size())
        throw Error(ErrorKey::CannotCreateFile, path, out.errorString());
    out.close();
    // The copy is limited to owner read and write after writing.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ws_.shell().open(path);
}

void InsertCommands::saveObjectCopy(const SelectedObject &object) {
    if (!object.file)
        return;
    FileDialogRequest request;
    // The proposed name is cleaned in the same way as an opened copy's name. Nothing is written
    // unless a file is chosen.
    request.fileName = safeFileName(object.file->label);
    request.filter = i18n::messageText(ws_.languageSource(), "vsechnysoubory");
    const auto chosen = ws_.prompts().saveFile(ws_.window(), request);
    if (chosen)
        writePackagedFile(*object.file, chosen->fileName);
}

void InsertCommands::Kalkulacka1Click() {
    TCalculatorDialog dialog(ws_.window(), QStringLiteral("Kalkulačka"));
    // The localised window texts are applied after the constructor's title is set, so they replace
    // it.
    i18n::applyWindowTexts(&dialog, i18n::TextWindow::Calculator, ws_.languageSource());
    dialog.engine().setErrorText(i18n::messageText(ws_.languageSource(), "kalkulackachyba"));
    // Every display change inserts a value. An Error from the insertion appears as a message while
    // the calculator stays open.
    QObject::connect(&dialog, &TCalculatorDialog::displayChange, &dialog,
                     [this](double value) { runInDialog(ws_, [&] { RxCalculator1DisplayChange(value); }); });
    dialog.exec();
}

void InsertCommands::RxCalculator1DisplayChange(double value) {
    if (ws_.tabs().count() == 0)
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // The value is formatted with the system locale's decimal point, not the document's.
    const QString s = formatGeneral(value, QLocale::system().decimalPoint());
    editor->replaceSelection(s);
    // The inserted text is reselected, so the next display change replaces it rather than adding
    // to it. For "12.5" with the caret at 24 afterwards, the selection becomes 20..24.
    const int caret = editor->selStart();
    editor->setSelStart(caret - static_cast<int>(s.size()));
    editor->setSelLength(static_cast<int>(s.size()));
}

}  // namespace ru4
