/*
 * EditCommands registers itself as subsystem 300 and connects the editing menu items by name to
 * its click handlers, each of which looks up the active editor afresh and does nothing without
 * one. It leaves a hidden child object, the anchor, on the main window that carries a pointer back
 * to it, so that EditCommands::of can find the commands from the window and the find callbacks can
 * tell whether the commands still exist. Temporary editor states (undo off, repainting off,
 * wrapping off) are undone by AtExit restorers, so they come back on every exit, including
 * exceptions. Not-found reports from the per-editor search come back through TextNotFound.
 */
#include "editing/edit_commands.h"

#include "documents/workspace.h"
#include "editing/edit_transforms.h"
#include "editing/find_replace.h"
#include "i18n/message_table.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

namespace ru4 {

namespace {

// A static object: its constructor pushes the factory into the registry before the main window
// asks for it.
SubsystemRegistration registration(300, "edit commands",
                                   [](Workspace &ws) { return std::make_unique<EditCommands>(ws); });

// EditCommands::of finds the anchor by this object name and reads the pointer from this property,
// so both must match what the constructor sets.
constexpr char kAnchorName[] = "EditCommands";
constexpr char kAnchorProperty[] = "ru4EditCommands";

// Runs a step when the scope ends, whichever way it ends.
template <typename F>
struct AtExit {
    // The step is held by value and run by the destructor, so it also runs while an exception
    // unwinds the scope.
    F f;
    ~AtExit() { f(); }
};
// Lets AtExit{lambda} deduce F from the lambda without naming its type.
template <typename F>
AtExit(F) -> AtExit<F>;

// Edits that the undo history does not record; the history is dropped, as the control does.
template <typename F>
void withoutUndo(RichEdit &editor, F &&edit) {
    QTextDocument *doc = editor.document();
    doc->setUndoRedoEnabled(false);
    // Undo is switched back on even when the edit throws; the history dropped by switching it off
    // does not come back.
    AtExit restore{[doc] { doc->setUndoRedoEnabled(true); }};
    edit();
}

}  // namespace

// The clock is read at each date stamp, while the locale is taken once here.
EditCommands::EditCommands(Workspace &ws)
    : ws_(ws), clock_([] { return QDateTime::currentDateTime(); }), locale_(QLocale::system()),
      chooser_(&PasteSpecialDialog::ask) {
    // Without a window there is no anchor: EditCommands::of then finds nothing, and the search
    // callbacks never report a text as not found.
    if (QWidget *window = ws.window()) {
        // The window owns the anchor as its child, and the destructor deletes it as well.
        anchor_ = new QObject(window);
        anchor_->setObjectName(QString::fromLatin1(kAnchorName));
        anchor_->setProperty(kAnchorProperty, QVariant::fromValue(static_cast<void *>(this)));
    }
    using Handler = void (EditCommands::*)();
    // Menu item names paired with their handlers; a name the window lacks is skipped by
    // connectItem.
    const std::pair<const char *, Handler> handlers[] = {
        {"Zpet1", &EditCommands::Zpet1Click},
        {"Odvolatzpet1", &EditCommands::Odvolatzpet1Click},
        {"Vsechnavelka1", &EditCommands::Vsechnavelka1Click},
        {"Vsechnamala1", &EditCommands::Vsechnamala1Click},
        {"UTF81", &EditCommands::UTF81Click},
        {"Ansi1", &EditCommands::Ansi1Click},
        {"Vyjmout1", &EditCommands::Vyjmout1Click},
        {"Kopirovat1", &EditCommands::Kopirovat1Click},
        {"Vlozit1", &EditCommands::Vlozit1Click},
        {"Vlozitspecial1", &EditCommands::Vlozitspecial1Click},
        {"Oznacitvse1", &EditCommands::Oznacitvse1Click},
        {"Vymazat1", &EditCommands::Vymazat1Click},
        {"Vycistit1", &EditCommands::Vycistit1Click},
        {"Datum1", &EditCommands::Datum1Click},
        {"Najit1", &EditCommands::Najit1Click},
        {"Najitdalsi1", &EditCommands::Najitdalsi1Click},
        {"Nahradit1", &EditCommands::Nahradit1Click},
        {"Pocetznaku1", &EditCommands::Pocetznaku1Click},
        {"Pocetslov1", &EditCommands::Pocetslov1Click},
    };
    for (const auto &[name, handler] : handlers)
        ws.connectItem(name, this, handler);
}

// anchor_ is a QPointer: when the window has already deleted the anchor, data() is null and
// nothing is deleted. Once the anchor is gone, EditCommands::of and the search callbacks no longer
// reach these commands.
EditCommands::~EditCommands() { delete anchor_.data(); }

EditCommands *EditCommands::of(QObject *window) {
    if (!window)
        return nullptr;
    // Only direct children are searched, so an object of the same name deeper in the window is
    // never taken.
    QObject *anchor = window->findChild<QObject *>(QString::fromLatin1(kAnchorName), Qt::FindDirectChildrenOnly);
    // The pointer is valid only while the anchor lives, and the destructor ends the anchor's life
    // with the commands.
    return anchor ? static_cast<EditCommands *>(anchor->property(kAnchorProperty).value<void *>()) : nullptr;
}

// --- undo, clipboard, selection ----------------------------------------------------------

// Undo and redo may change the format at the caret without moving it, so the format bar and
// the ruler are refreshed after them.
void EditCommands::Zpet1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e || !e->canUndo())
        return;  // nothing to undo: nothing happens
    e->undo();
    ws_.selectChange();
}

void EditCommands::Odvolatzpet1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e || !e->canRedo())
        return;
    e->redo();
    ws_.selectChange();
}

void EditCommands::Vyjmout1Click() {
    if (RichEdit *e = ws_.activeEditor())
        e->cut();
}

void EditCommands::Kopirovat1Click() {
    if (RichEdit *e = ws_.activeEditor())
        e->copy();
}

void EditCommands::Vlozit1Click() {
    if (RichEdit *e = ws_.activeEditor())
        e->paste();
}

void EditCommands::Vlozitspecial1Click() {
    AtExit refocus{[this] { ws_.focusEditor(); }};  // also after a cancel or an error
    QPointer<RichEdit> e = ws_.activeEditor();
    if (!e)
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QList<PasteForm> forms = data ? pasteForms(*data) : QList<PasteForm>();
    if (forms.isEmpty())
        return;
    // Without a chooser no form is chosen and nothing is pasted.
    const std::optional<PasteForm> form = chooser_ ? chooser_(ws_.window(), forms) : std::nullopt;
    if (!form || !e)
        return;
    // The clipboard may have changed while the dialog was open.
    data = QGuiApplication::clipboard()->mimeData();
    // The form is pasted only when the new clipboard content still offers it; otherwise the paste
    // is dropped without a message.
    if (data && pasteForms(*data).contains(*form))
        pasteAs(*e, *data, *form);
}

void EditCommands::Oznacitvse1Click() {
    if (RichEdit *e = ws_.activeEditor())
        e->selectAllText();
}

void EditCommands::Vymazat1Click() {
    if (RichEdit *e = ws_.activeEditor())
        e->deleteSelection();
}

void EditCommands::Vycistit1Click() {
    if (RichEdit *e = ws_.activeEditor()) {
        // One step for undo, whatever the editor does to clear.
        QTextCursor block(e->document());
        block.beginEditBlock();
        e->clearAll();
        block.endEditBlock();
        // After clearing, the document counts as unmodified.
        e->setModified(false);
    }
}

// --- date stamp and transforms ---------------------------------------------------------------

void EditCommands::Datum1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e)
        return;
    const QString stamp = edit::dateStamp(clock_(), locale_);
    // A date stamp cannot be undone, and adding it drops the earlier undo steps.
    withoutUndo(*e, [&] { e->addLine(stamp); });
}

void EditCommands::Vsechnavelka1Click() {
    if (RichEdit *e = ws_.activeEditor()) {
        // Repainting stays off during the case change and comes back even when changeCase throws.
        e->setUpdatesEnabled(false);
        AtExit show{[e] { e->setUpdatesEnabled(true); }};
        edit::changeCase(*e, true);
    }
}

void EditCommands::Vsechnamala1Click() {
    if (RichEdit *e = ws_.activeEditor()) {
        e->setUpdatesEnabled(false);
        AtExit show{[e] { e->setUpdatesEnabled(true); }};
        edit::changeCase(*e, false);
    }
}

void EditCommands::convertUtf8(bool toUtf8) {
    RichEdit *e = ws_.activeEditor();
    if (!e)
        return;
    // With wrapping off a line is a whole paragraph.
    wrapMemory_ = e->wordWrap();
    if (wrapMemory_)
        e->setWordWrap(false);
    AtExit rewrap{[this, e] {
        if (wrapMemory_)
            e->setWordWrap(true);
    }};
    e->setUpdatesEnabled(false);
    // Restorers run in reverse order: repainting comes back first, then wrapping.
    AtExit show{[e] { e->setUpdatesEnabled(true); }};
    edit::convertUtf8(*e, toUtf8);
}

void EditCommands::UTF81Click() { convertUtf8(true); }
void EditCommands::Ansi1Click() { convertUtf8(false); }

// --- find and replace ----------------------------------------------------------------------

namespace {

// The callback may outlive the commands; the anchor dies with them, so a null anchor means the
// commands are gone and the report is skipped.
EditorSearch &searchOf(RichEdit &editor, EditCommands *commands, QPointer<QObject> anchor) {
    return EditorSearch::of(editor, [commands, anchor](RichEdit &e, const QString &text) {
        if (anchor)  // the commands live as long as their anchor
            commands->TextNotFound(e, text);
    });
}

// Raising and activating bring a dialog that is already open, perhaps behind other windows, to the
// front with the focus.
void showDialog(FindDialog &d) {
    d.show();
    d.raise();
    d.activateWindow();
}

}  // namespace

void EditCommands::Najit1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e)
        return;
    FindDialog &d = searchOf(*e, this, anchor_).findDialog();
    d.applyTexts(ws_.languageSource());  // the interface's language, as it is now
    const QString selected = e->selText();
    // With an empty selection the dialog keeps its previous find text.
    if (!selected.isEmpty())
        d.setFindText(selected);
    showDialog(d);
}

void EditCommands::Nahradit1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e)
        return;
    FindDialog &d = searchOf(*e, this, anchor_).replaceDialog();
    d.applyTexts(ws_.languageSource());  // the interface's language, as it is now
    const QString selected = e->selText();
    if (!selected.isEmpty())
        d.setFindText(selected);
    showDialog(d);
}

void EditCommands::Najitdalsi1Click() {
    RichEdit *e = ws_.activeEditor();
    if (!e)
        return;
    // Only a search already set up for this editor is continued; before any Find nothing happens.
    if (EditorSearch *s = EditorSearch::existing(*e))
        s->findNext();
}

void EditCommands::TextNotFound(RichEdit &, const QString &text) {
    // Message texts 2 and 3 surround the quoted search text, for example text(2) + ` "abc" ` +
    // text(3).
    const QString message =
        ws_.messages().text(2) + QStringLiteral(" \"") + text + QStringLiteral("\" ") + ws_.messages().text(3);
    ws_.prompts().messageBox(ws_.window(), QStringLiteral("Warning"), message, MessageIcon::Warning,
                             MessageButtons::Ok);
}

// --- counts ------------------------------------------------------------------------------

qint64 EditCommands::PocetSlov() const {
    const RichEdit *e = ws_.activeEditor();
    // Without an active editor the count is 0.
    return e ? e->wordCount() : 0;
}

void EditCommands::Pocetznaku1Click() {
    if (RichEdit *e = ws_.activeEditor())
        ws_.prompts().showMessage(ws_.window(), QString::number(e->textLength()));
}

void EditCommands::Pocetslov1Click() {
    if (ws_.activeEditor())
        ws_.prompts().showMessage(ws_.window(), QStringLiteral("Počet slov: ") + QString::number(PocetSlov()));
}

}  // namespace ru4
