/*
 * Connects the main window's font controls and format buttons to character formatting in the
 * active editor. CurrentText picks what a change applies to: the selection, else the whole word
 * around the caret, else the insertion point. Each handler builds a QTextCharFormat holding only
 * the properties it changes and merges it through CurrText, so a character's other attributes stay
 * as they are. The constructor also installs the program's font dialog in prompts, and the
 * destructor removes it again.
 */
#include "formatting/format_bar.h"

#include "documents/workspace.h"
#include "formatting/char_font_dialog.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QAction>
#include <QComboBox>
#include <QPalette>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>

namespace ru4 {

// Combining marks count as word characters, so an accented word stored with combining marks is not
// split at the mark.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }

CurrentText::CurrentText(RichEdit &editor) : editor_(editor), target_(Target::InsertionPoint) {
    const QTextCursor cursor = editor.textCursor();
    if (cursor.hasSelection()) {
        target_ = Target::Selection;
        range_ = cursor;
        return;
    }
    // Inside a word: word characters on both sides of the caret, within one paragraph.
    const QTextDocument *doc = editor.document();
    const int pos = cursor.position();
    const int blockStart = cursor.block().position();
    // length() counts the paragraph separator, so blockEnd is the position just after the last
    // character. For a block at 10 holding "abc", length is 4 and blockEnd is 13.
    const int blockEnd = blockStart + cursor.block().length() - 1;
    // A caret at either edge of the paragraph, or next to a non-word character, keeps the
    // insertion-point target. For example, a caret just after "abc" at the paragraph's end gives
    // the insertion point.
    if (pos <= blockStart || pos >= blockEnd || !isWordCharacter(doc->characterAt(pos - 1)) ||
        !isWordCharacter(doc->characterAt(pos)))
        return;
    // Grows the range in both directions but stays within the paragraph. In "foo bar" at 0, a
    // caret at 5 (between "b" and "a") gives start 4 and end 7, which is "bar".
    int start = pos, end = pos;
    while (start > blockStart && isWordCharacter(doc->characterAt(start - 1)))
        --start;
    while (end < blockEnd && isWordCharacter(doc->characterAt(end)))
        ++end;
    target_ = Target::Word;
    range_ = QTextCursor(editor.document());
    range_.setPosition(start);
    range_.setPosition(end, QTextCursor::KeepAnchor);
}

QTextCharFormat CurrentText::format() const {
    if (target_ == Target::InsertionPoint)
        return editor_.currentCharFormat();
    QTextCursor first(editor_.document());
    // Position selectionStart + 1 makes this the format of the range's first character rather than
    // the one before the range.
    first.setPosition(range_.selectionStart() + 1);  // the format of the character before it
    return first.charFormat();
}

void CurrentText::merge(const QTextCharFormat &change) {
    switch (target_) {
    case Target::Selection:
    // Through the editor's current format, a change applies to the selection, or with no selection
    // it sets the typing format. A word target has no editor selection, so its own cursor range is
    // merged instead.
    case Target::InsertionPoint: editor_.mergeCurrentCharFormat(change); break;
    case Target::Word: range_.mergeCharFormat(change); break;
    }
}

CurrentText CurrText(RichEdit &editor) { return CurrentText(editor); }

// -------------------------------------------------------------------------------------------

FormatBar::FormatBar(Workspace &ws) : ws_(ws) {
    QWidget *window = ws.window();
    // The controls are found by object name, and a missing one is not connected. Their changes run
    // through guard().run.
    if (auto *name = window->findChild<QComboBox *>(QStringLiteral("FontName")))
        QObject::connect(name, &QComboBox::textActivated, window, [this] { ws_.guard().run([this] { FontNameChange(); }); });
    if (auto *size = window->findChild<QSpinBox *>(QStringLiteral("FontSize")))
        QObject::connect(size, &QSpinBox::valueChanged, window, [this] { ws_.guard().run([this] { FontSizeChange(); }); });
    ws_.connectItem("BoldBtn", this, &FormatBar::BoldBtnClick);
    ws_.connectItem("ItalicBtn", this, &FormatBar::ItalicBtnClick);
    ws_.connectItem("UnderlineBtn", this, &FormatBar::UnderlineBtnClick);
    ws_.connectItem("SuperscriptBtn", this, &FormatBar::SuperscriptBtnClick);
    ws_.connectItem("SubscriptBtn", this, &FormatBar::SubscriptBtnClick);
    ws_.connectItem("ColorBtn", this, &FormatBar::ColorBtnClick);
    ws_.connectItem("BackgroundBtn", this, &FormatBar::BackgroundBtnClick);
    ws_.connectItem("Pismo1", this, &FormatBar::Pismo1Click);
    // The font dialog is the program's own: it has the text colour, and its texts follow the
    // interface's language.
    ws_.prompts().setFontDialog([this](QWidget *parent, const Prompts::FontChoice &initial) {
        // The language source and prompts are read each time the dialog opens, so the dialog uses
        // the language in force at that moment.
        return runCharFontDialog(parent, ws_.languageSource(), ws_.prompts(), initial);
    });
}

// Clears the dialog, so prompts no longer calls a lambda that holds this FormatBar.
FormatBar::~FormatBar() { ws_.prompts().setFontDialog({}); }

bool FormatBar::down(const char *button) const {
    QAction *a = ws_.item(QString::fromLatin1(button));
    // A missing action reads as up.
    return a && a->isChecked();
}

void FormatBar::FontNameChange() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor || ws_.isUpdating())
        return;
    auto *box = ws_.window()->findChild<QComboBox *>(QStringLiteral("FontName"));
    const QString name = box ? box->currentText() : QString();
    // An empty box text changes nothing.
    if (name.isEmpty())
        return;
    // Documents name families only: a foundry-qualified name is the same family.
    QTextCharFormat change;
    change.setFontFamilies({plainFontFamily(name)});
    CurrText(*editor).merge(change);
}

void FormatBar::FontSizeChange() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor || ws_.isUpdating())
        return;
    auto *box = ws_.window()->findChild<QSpinBox *>(QStringLiteral("FontSize"));
    // A missing box, or a value of 0 or less, changes nothing.
    if (!box || box->value() <= 0)
        return;
    QTextCharFormat change;
    change.setFontPointSize(box->value());
    CurrText(*editor).merge(change);
}

void FormatBar::styleClick(const char *button, Style style) {
    if (ws_.isUpdating())
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // Only the flag of the button changes; the other flags of each character stay as they are.
    const bool on = down(button);
    QTextCharFormat change;
    switch (style) {
    case Style::Bold: change.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case Style::Italic: change.setFontItalic(on); break;
    case Style::Underline: change.setFontUnderline(on); break;
    }
    CurrText(*editor).merge(change);
}

void FormatBar::BoldBtnClick() { styleClick("BoldBtn", Style::Bold); }
void FormatBar::ItalicBtnClick() { styleClick("ItalicBtn", Style::Italic); }
void FormatBar::UnderlineBtnClick() { styleClick("UnderlineBtn", Style::Underline); }

void FormatBar::verticalPositionClick() {
    if (ws_.isUpdating())
        return;
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    QTextCharFormat change;
    // Both buttons share this handler. Superscript wins when both are down, and with neither down
    // the text returns to normal.
    if (down("SuperscriptBtn"))
        change.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (down("SubscriptBtn"))
        change.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else
        change.setVerticalAlignment(QTextCharFormat::AlignNormal);
    CurrText(*editor).merge(change);
}

void FormatBar::SuperscriptBtnClick() { verticalPositionClick(); }
void FormatBar::SubscriptBtnClick() { verticalPositionClick(); }

void FormatBar::Pismo1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // The dialog comes up with the selection's font (the insertion point's without one); what
    // the format does not say comes from the document's default font.
    const QTextCharFormat current = editor->textCursor().hasSelection() ? CurrText(*editor).format()
                                                                        : editor->currentCharFormat();
    const QFont fallback = editor->document()->defaultFont();
    Prompts::FontChoice initial;
    // Takes the first listed family, or the default family when the format names none. A point
    // size of 0 means unset and also falls back to the default font.
    initial.font.setFamilies({current.fontFamilies().toStringList().value(0, fallback.family())});
    initial.font.setPointSizeF(current.fontPointSize() > 0 ? current.fontPointSize() : fallback.pointSizeF());
    // The weight is reduced to bold or normal, the only weights the dialog's styles offer.
    initial.font.setWeight(current.fontWeight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
    initial.font.setItalic(current.fontItalic());
    initial.font.setUnderline(current.fontUnderline());
    initial.font.setStrikeOut(current.fontStrikeOut());
    // With no foreground brush, the editor's palette text colour stands in.
    initial.color = current.foreground().style() != Qt::NoBrush ? current.foreground().color()
                                                                 : editor->palette().color(QPalette::Text);
    const auto chosen = ws_.prompts().chooseFont(ws_.window(), initial);
    if (chosen) {
        // Only what the user changed reaches the text: the rest of each character stays as it is.
        QTextCharFormat change;
        const QFont &was = initial.font;
        const QFont &now = chosen->font;
        // Each field is compared with `initial`, so an unchanged field adds no property. For
        // example, with 12 pt in and 12 pt out, no size is set, and a selection of mixed sizes
        // keeps them.
        const QString family = plainFontFamily(now.family());
        if (!family.isEmpty() && family != was.family())
            change.setFontFamilies({family});
        if (now.pointSizeF() > 0 && now.pointSizeF() != was.pointSizeF())
            change.setFontPointSize(now.pointSizeF());
        if ((now.weight() >= QFont::Bold) != (was.weight() >= QFont::Bold))
            change.setFontWeight(now.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
        if (now.italic() != was.italic())
            change.setFontItalic(now.italic());
        if (now.underline() != was.underline())
            change.setFontUnderline(now.underline());
        if (now.strikeOut() != was.strikeOut())
            change.setFontStrikeOut(now.strikeOut());
        if (chosen->color.isValid() && chosen->color != initial.color)
            change.setForeground(chosen->color);
        // A change with no properties is not merged, so OK without edits leaves the text
        // untouched.
        if (!change.properties().isEmpty())
            CurrText(*editor).merge(change);
    }
    // Focus returns to the editor whether the dialog was accepted or cancelled.
    ws_.focusEditor();
}

void FormatBar::BackgroundBtnClick() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // colorDialogColor_ keeps the last chosen colour, so the next prompt opens on it.
    const auto chosen = ws_.prompts().chooseColor(ws_.window(), colorDialogColor_);
    if (!chosen)
        return;
    colorDialogColor_ = *chosen;
    QTextCharFormat change;
    // The window's own colour means no background of its own.
    if (*chosen == editor->palette().color(QPalette::Base))
        change.setBackground(QBrush(Qt::NoBrush));
    else
        change.setBackground(*chosen);
    CurrText(*editor).merge(change);
}

}  // namespace ru4
