// Document tabs: new, close, close all, count, tab change, links and the editors' events.
#include "app/main_window.h"

#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "i18n/language.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/shell/link_check.h"
#include "platform/shell/shell.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QUrl>

namespace ru4 {

QFont documentFont() {
    // The desktop's own face (Tahoma of the window's design is missing on most systems), at a
    // size for reading and printing.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(11);
    return font;
}

void TForm1::wireEditor(RichEdit *editor, QWidget *) {
    // Text without a font of its own (a new document, plain text) shows in the document font.
    editor->setFont(documentFont());
    connect(editor, &RichEdit::selectionChange, this, [this] { guard_.run([this] { SelectChange(); }); });
    connect(editor, &RichEdit::change, this, [this] { guard_.run([this] { RichChange(); }); });
    connect(editor, &RichEdit::linkClicked, this, &TForm1::url);
    connect(editor, &RichEdit::conversionProgress, this, [this](int p) { gauge_->setProgress(p); });
}

void TForm1::Noveokno1Click() {
    tabs_->newTab();
    tabs_->setSaved(tabs_->activeTab(), false);  // a new document is not saved yet
    SelectChange();
    UpdateCursorPos();
    FocusEditor();  // typing goes to the new document
}

namespace {
// Set on a tab whose unsaved document the user chose not to save at shut-down.
constexpr char kDiscardProperty[] = "ru4CloseWithoutSaving";
}  // namespace

bool TForm1::confirmClose(QWidget *sheet) {
    if (tabs_->isSaved(sheet) || sheet->property(kDiscardProperty).toBool())
        return true;
    // The question's texts, from the language file in force.
    QObject texts;
    texts.setObjectName(QStringLiteral("CloseQuestionTexts"));
    QAction *question = nullptr;
    QStringList buttons;
    for (const char *name : {"CloseQuestion", "CloseSave", "CloseDiscard", "CloseCancel"})
        (new QAction(&texts))->setObjectName(QString::fromLatin1(name));
    i18n::applyWindowTexts(&texts, i18n::TextWindow::CloseQuestion, languageSource_.get());
    for (QAction *a : texts.findChildren<QAction *>()) {
        if (a->objectName() == QLatin1String("CloseQuestion"))
            question = a;
        else
            buttons << a->text();
    }
    // The caption is its own line: a path is shown as it is, never read as a format.
    switch (prompts_->askYesNoCancel(this, windowTitle(), question->text() + QStringLiteral("\n\n") + tabs_->caption(sheet),
                                     buttons)) {
    case MessageAnswer::No: return true;
    case MessageAnswer::Yes: break;
    default: return false;
    }
    // Save as, with the caption and its type in the dialog; a cancelled or failed save keeps
    // the tab.
    files_->presetSaveDialogFor(tabs_->caption(sheet));
    click(item(QStringLiteral("Ulozitjako1")));
    return tabs_->isSaved(sheet);
}

bool TForm1::confirmCloseAll() {
    QList<QWidget *> discarded;
    for (int i = 0; i < tabs_->count(); ++i) {
        QWidget *sheet = tabs_->tab(i);
        if (tabs_->isSaved(sheet))
            continue;
        tabs_->control()->setCurrentIndex(i);  // the user sees the document asked about
        if (!confirmClose(sheet)) {
            for (QWidget *d : discarded)
                d->setProperty(kDiscardProperty, QVariant());
            return false;
        }
        if (!tabs_->isSaved(sheet)) {
            sheet->setProperty(kDiscardProperty, true);
            discarded << sheet;
        }
    }
    return true;
}

void TForm1::Zavrit1Click() {
    QWidget *sheet = tabs_->activeTab();
    if (!sheet)
        return;
    if (!confirmClose(sheet))
        return;
    tabs_->destroyActive();
    UpdateCursorPos();
}

void TForm1::Zavritvse1Click() {
    const int count = tabs_->count();
    for (int i = 0; i < count && tabs_->count() > 0; ++i) {
        const int before = tabs_->count();
        click(item(QStringLiteral("Zavrit1")));
        if (tabs_->count() == before)
            break;  // the user kept this tab: the rest stay open too
    }
    UpdateCursorPos();
}

void TForm1::activeTabChanged() {
    RichEdit *editor = activeEditor();
    if (!editor)
        return;
    refreshFormatBar();
    SetModified(activeTabMarked());
    item(QStringLiteral("UndoBtn"))->setEnabled(editor->canUndo());
    item(QStringLiteral("Zpet1"))->setEnabled(editor->canUndo());
    item(QStringLiteral("Odvolatzpet1"))->setEnabled(editor->canRedo());
    item(QStringLiteral("RedoBtn"))->setEnabled(editor->canRedo());
}

void TForm1::Pocetlistu1Click() { prompts_->showMessage(this, QString::number(tabs_->count())); }

void TForm1::SetModified(bool modified) { statusModified_->setText(modified ? messages_.text(5) : QString()); }

bool TForm1::activeTabMarked() const {
    QWidget *sheet = tabs_->activeTab();
    return sheet && tabs_->isHighlighted(sheet);
}

void TForm1::RichChange() {
    RichEdit *editor = activeEditor();
    if (!editor)
        return;
    SetModified(activeTabMarked());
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
