/*
 * Wires the paragraph handlers to workspace items by name in the constructor, and each handler
 * does nothing without an active editor. Alignment, bullets and the ruler's drags go through
 * changeParagraphs, which reads, changes and rewrites every paragraph the selection touches. The
 * two dialogs start from the editor's paragraph attributes, run modally and, only on OK, hand
 * their result to changeParagraphs.
 */
#include "formatting/para_commands.h"

#include "documents/workspace.h"
#include "formatting/format_dialogs.h"
#include "formatting/para_format_dialog.h"
#include "formatting/tabs_dialog.h"
#include "platform/inifile/inifile.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace ru4 {

void changeParagraphs(RichEdit &editor, const std::function<void(ParagraphAttributes &)> &change) {
    QTextCursor selection = editor.textCursor();
    QTextDocument *doc = editor.document();
    // The block holding the selection end is found before anything changes. Without a selection,
    // start and end are both the caret, so exactly one paragraph changes. A selection that ends at
    // the very start of the third paragraph still includes that paragraph.
    const QTextBlock last = doc->findBlock(selection.selectionEnd());
    selection.beginEditBlock();
    for (QTextBlock b = doc->findBlock(selection.selectionStart()); b.isValid(); b = b.next()) {
        QTextCursor at(b);
        const ParagraphAttributes was = paragraphAttributes(at);
        ParagraphAttributes a = was;
        change(a);
        setParagraphAttributes(at, a, was);  // what the change leaves alone stays exactly as it was
        if (b == last)
            break;
    }
    selection.endEditBlock();
}

ParagraphCommands::ParagraphCommands(Workspace &ws) : ws_(ws) {
    ws_.connectItem("LeftBtn", this, &ParagraphCommands::LeftBtnClick);
    ws_.connectItem("CenterBtn", this, &ParagraphCommands::CenterBtnClick);
    ws_.connectItem("RightBtn", this, &ParagraphCommands::RightBtnClick);
    ws_.connectItem("Vlevo1", this, &ParagraphCommands::Vlevo1Click);
    ws_.connectItem("Centralizovat1", this, &ParagraphCommands::Centralizovat1Click);
    ws_.connectItem("Vpravo1", this, &ParagraphCommands::Vpravo1Click);
    ws_.connectItem("BulletsBtn", this, &ParagraphCommands::BulletsBtnClick);
    ws_.connectItem("Paragraph1", this, &ParagraphCommands::Paragraph1Click);
    ws_.connectItem("tabulatory1", this, &ParagraphCommands::tabulatory1Click);
}

void ParagraphCommands::alignmentClick(ParaAlignment alignment) {
    if (ws_.isUpdating())
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    changeParagraphs(*editor, [alignment](ParagraphAttributes &a) { a.alignment = alignment; });
    ws_.selectChange();
}

void ParagraphCommands::menuAlignment(const char *button) {
    if (!ws_.activeEditor())
        return;
    // The button is pressed as if clicked, which runs its handler; then the refresh runs again.
    click(ws_.item(QString::fromLatin1(button)));
    ws_.selectChange();
}

void ParagraphCommands::BulletsBtnClick() {
    if (ws_.isUpdating())
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    QAction *bullets = ws_.item(QStringLiteral("BulletsBtn"));
    // A missing BulletsBtn item counts as unchecked, so the command then removes bullets.
    const bool on = bullets && bullets->isChecked();
    QTextCursor selection = editor->textCursor();
    selection.beginEditBlock();
    bool listed = true;  // every paragraph of the selection already in a list
    const QTextBlock last = editor->document()->findBlock(selection.selectionEnd());
    for (QTextBlock b = editor->document()->findBlock(selection.selectionStart()); b.isValid(); b = b.next()) {
        listed = listed && b.textList();
        if (b == last)
            break;
    }
    // Turning bullets on over paragraphs that are all in lists makes no new list, and turning them
    // off creates none.
    if (on && !listed) {
        // One list for the whole selection, made first so that the indents below are laid
        // out as a list paragraph's: the bullet in the hanging space, the text at the indent.
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        list.setIndent(0);
        selection.createList(list);
    }
    // This runs inside the outer edit block, and nesting keeps the list and the indents one undo
    // step. On: a left indent of 4 becomes 10, while one of 25 stays 25. Off: the indent becomes 0
    // and the numbering is cleared.
    changeParagraphs(*editor, [on](ParagraphAttributes &a) {
        if (on) {
            a.leftIndent = std::max(a.leftIndent, 10);
        } else {
            a.leftIndent = 0;
            a.numbering = text::Numbering::None;
        }
    });
    selection.endEditBlock();
}

void ParagraphCommands::Paragraph1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // shown keeps the attributes the dialog opens with, so writeBack can tell which fields the
    // user altered.
    const ParagraphAttributes shown = editor->paragraph();
    ParagraphAttributes attributes = shown;
    const std::unique_ptr<IniFile> language = dialogLanguageSource(ws_);
    if (runParaFormatDialog(ws_.window(), language.get(), attributes))
        changeParagraphs(*editor, [&](ParagraphAttributes &a) { TParaFormatDlg::writeBack(shown, attributes, a); });
    // This also runs after Cancel.
    ws_.selectChange();
}

void ParagraphCommands::tabulatory1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    ParagraphAttributes attributes = editor->paragraph();
    const std::unique_ptr<IniFile> language = dialogLanguageSource(ws_);
    if (runTabsDialog(ws_.window(), ws_.prompts(), ws_.caption(), language.get(), attributes))
        changeParagraphs(*editor, [&attributes](ParagraphAttributes &a) { a.tabs = attributes.tabs; });
    // Focus goes back to the editor, and unlike the other commands no ws_.selectChange() follows.
    ws_.focusEditor();
}

}  // namespace ru4
