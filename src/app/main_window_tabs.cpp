// Document tabs: new, close, close all, count, tab change, links and the editors' events.
#include "app/main_window.h"

#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/shell/link_check.h"
#include "platform/shell/shell.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

namespace ru4 {

void TForm1::wireEditor(RichEdit *editor, QWidget *) {
    connect(editor, &RichEdit::selectionChange, this, [this] { guard_.run([this] { SelectChange(); }); });
    connect(editor, &RichEdit::change, this, [this] { guard_.run([this] { RichChange(); }); });
    connect(editor, &RichEdit::linkClicked, this, &TForm1::url);
    connect(editor, &RichEdit::conversionProgress, this, [this](int p) { gauge_->setProgress(p); });
}

void TForm1::Noveokno1Click() {
    tabs_->newTab();
    SelectChange();
    UpdateCursorPos();
    FocusEditor();  // typing goes to the new document
}

void TForm1::Zavrit1Click() {
    QWidget *sheet = tabs_->activeTab();
    if (!sheet)
        return;
    if (!tabs_->isSaved(sheet)) {
        // The save-as dialog comes up with the caption and its type; a cancel loses the text.
        files_->presetSaveDialogFor(tabs_->caption(sheet));
        click(item(QStringLiteral("Ulozitjako1")));
    }
    tabs_->destroyActive();
    UpdateCursorPos();
}

void TForm1::Zavritvse1Click() {
    const int count = tabs_->count();
    for (int i = 0; i < count; ++i)
        click(item(QStringLiteral("Zavrit1")));
    UpdateCursorPos();
}

void TForm1::Pocetlistu1Click() { prompts_->showMessage(this, QString::number(tabs_->count())); }

void TForm1::SetModified(bool modified) { statusModified_->setText(modified ? messages_.text(5) : QString()); }

void TForm1::RichChange() {
    RichEdit *editor = activeEditor();
    if (!editor)
        return;
    SetModified(editor->isModified());
    item(QStringLiteral("UndoBtn"))->setEnabled(editor->canUndo());
    item(QStringLiteral("Zpet1"))->setEnabled(item(QStringLiteral("UndoBtn"))->isEnabled());
    item(QStringLiteral("Odvolatzpet1"))->setEnabled(editor->canRedo());
    item(QStringLiteral("RedoBtn"))->setEnabled(item(QStringLiteral("Odvolatzpet1"))->isEnabled());
    if (hooks_.previewChanged)
        hooks_.previewChanged();
}

void TForm1::FocusEditor() {
    if (RichEdit *editor = activeEditor(); editor && editor->canFocus())
        editor->setFocus();
}

void TForm1::PageControl1Change() {
    RichEdit *editor = activeEditor();
    proofingLength_ = editor ? editor->textLength() : 0;
    if (hooks_.resetProofingPositions)
        hooks_.resetProofingPositions();
}

// A link comes from the document, so it is outside input: it opens only as what the check
// found it to be (an address, or a local document that is not a program).
void TForm1::url(const QString &link, Qt::MouseButton button) {
    if (button != Qt::LeftButton)
        return;
    const ClassifiedLink classified = classifyLink(link);
    if (classified.kind != ClassifiedLink::Kind::Refused)
        shell_->open(classified.target);
}

}  // namespace ru4
