// Command state and status bar, the format bar's display and the selection refresh.
#include "app/main_window.h"

#include "documents/document_tabs.h"
#include "platform/richedit/rich_edit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>

namespace ru4 {

namespace {

// Enabled whenever a document is open.
const QStringList kAlwaysWithDocument = {
    "Ulozit1",      "Ulozitjako1",   "Ulozitjestejinam1", "DoBMP1",     "Ulozitslozkyjakojedensoubor1",
    "Vlozit1",      "Vlozitspecial1", "Datum1",           "Nastavenitisku1", "Nahled1",
    "nahled501",    "tisk1",         "Najit1",        "Najitdalsi1",       "Nahradit1",  "Vycistit1",
    "Oznacitvse1",  "Vsechnavelka1", "Vsechnamala1",  "UTF81",             "Ansi1",      "Pismo1",
    "Paragraph1",   "Pocetslov1",    "tabulatory1",   "Pridatznak1",       "Pocetznaku1", "ColorBtn",
    "BackgroundBtn", "Pravopis1",    "Kontrolaslov2", "Objekt1",           "tabulka1",   "Obrazek1",
    "Infooobjektu1", "Zavrit1",      "Zavritvse1",    "BoldBtn",           "ItalicBtn",  "UnderlineBtn",
    "LeftBtn",      "CenterBtn",     "RightBtn",      "Vlevo1",            "Centralizovat1", "Vpravo1",
    "BulletsBtn",   "SuperscriptBtn", "SubscriptBtn"};
// Enabled when the document has text. The speed bar's buttons follow their menu items.
const QStringList kWithText = {"Dowordu1", "DoHTML1", "DoOpenOffice1"};
// Enabled with text and a selection.
const QStringList kWithSelection = {"Vyjmout1", "Kopirovat1", "Vymazat1"};

QString field3(qint64 n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char(' ')); }

}  // namespace

// With no active editor every listed command is switched off, save-selection, undo and redo
// included, and the encoding field is emptied. With an editor, only the three lists and
// save-selection are set here; undo and redo keep whatever activeTabChanged or RichChange last
// gave them.
void TForm1::UpdateCursorPos() {
    RichEdit *editor = activeEditor();
    if (!editor) {
        setItemsEnabled(kAlwaysWithDocument, false);
        setItemsEnabled(kWithText, false);
        setItemsEnabled(kWithSelection, false);
        setItemsEnabled({QStringLiteral("Ulozitoznacene1"), QStringLiteral("Zpet1"), QStringLiteral("Odvolatzpet1")},
                   false);
        statusEncoding_->clear();
        return;
    }
    // How the document is written as plain text: as it was read, else UTF-8.
    statusEncoding_->setText(describeFormat(editor->plainTextFormat()));
    // When infoToggle_ is off, statusInfo_ is not rewritten and keeps its last text.
    if (infoToggle_)
        writeInfoLine(*editor);
    const bool empty = editor->isEmptyText();
    // A bare caret has a selection length of 0, so it counts as no selection.
    const bool selection = editor->selLength() > 0;
    setItemsEnabled(kAlwaysWithDocument, true);
    setItemsEnabled(kWithText, !empty);
    // Cut, copy and delete need both text and a selection. For example, a document with text but
    // only a caret leaves them disabled.
    setItemsEnabled(kWithSelection, !empty && selection);
    // Save-selection follows the same rule as kWithSelection, but it is set on its own because it
    // is not in that list.
    item(QStringLiteral("Ulozitoznacene1"))->setEnabled(!empty && selection);
}

// Caret line and column are zero-based, so both get +1: line index 0, column 4 shows as "  1" and
// "  5". Messages 0 and 1 label the position; 9 and 10 label the character and word counts.
void TForm1::writeInfoLine(RichEdit &editor) {
    // The texts are taken literally: a language file's '%' is no format directive here.
    const QString position = messages_.text(0) + u' ' + field3(editor.caretLine() + 1) + QStringLiteral("  ") +
                             messages_.text(1) + u' ' + field3(editor.caretColumn() + 1);
    statusInfo_->setText(position + u' ' + messages_.text(9) + QStringLiteral(" : ") +
                         QString::number(editor.characterCount()) + u' ' + messages_.text(10) +
                         QStringLiteral(" : ") + QString::number(editor.wordCount()));
}

// Runs as the windows menu opens. Its close items follow whether there is an active tab, whatever
// UpdateCursorPos set last.
void TForm1::Okna1Click() {
    const bool any = tabs_->activeTab() != nullptr;
    setItemsEnabled({QStringLiteral("Zavrit1"), QStringLiteral("Zavritvse1")}, any);
}

// The same rule for the popup menu's own copies of the close items.
void TForm1::PopupMenu1Popup() {
    const bool any = tabs_->activeTab() != nullptr;
    setItemsEnabled({QStringLiteral("Zavrit2"), QStringLiteral("Zavritvse2")}, any);
}

// The Word and OpenOffice export items are enabled whenever any tab exists, whether or not it has
// text. DoHTML1 is not touched here.
void TForm1::Soubor1Click() {
    const bool any = tabs_->count() > 0;
    setItemsEnabled({QStringLiteral("Dowordu1"), QStringLiteral("DoOpenOffice1")}, any);
}

// --- format bar ---------------------------------------------------------------------------

void TForm1::buildFormatBar() {
    formatBar_ = new QToolBar(this);
    formatBar_->setObjectName(QStringLiteral("FormatBar"));
    formatBar_->setMovable(false);
    formatBar_->setFloatable(false);
    formatBar_->setIconSize(QSize(20, 20));
    formatBar_->setFixedHeight(31);
    addToolBar(Qt::TopToolBarArea, formatBar_);

    fontName_ = new QComboBox(formatBar_);
    fontName_->setObjectName(QStringLiteral("FontName"));
    fontName_->setEditable(true);
    fontName_->setMinimumWidth(160);
    // NoInsert keeps typed family names out of the list; the box only displays and edits text.
    fontName_->setInsertPolicy(QComboBox::NoInsert);
    // The bar's boxes take the focus only when clicked, so that keys typed at start-up or after
    // closing the last tab do not land in the font name.
    fontName_->setFocusPolicy(Qt::ClickFocus);
    formatBar_->addWidget(fontName_);

    fontSize_ = new QSpinBox(formatBar_);
    fontSize_->setObjectName(QStringLiteral("FontSize"));
    // The range starts at 1 and has no practical top, so any positive rounded point size from
    // refreshFormatBar can be shown.
    fontSize_->setRange(1, 2147483647);
    // 8 is shown only until refreshFormatBar puts in the active document's size.
    fontSize_->setValue(8);
    fontSize_->setAlignment(Qt::AlignRight);
    fontSize_->setMinimumWidth(56);
    fontSize_->setFocusPolicy(Qt::ClickFocus);
    formatBar_->addWidget(fontSize_);
    formatBar_->addSeparator();

    // Each toggle is checkable and starts disabled. UpdateCursorPos enables it once a document is
    // open, because every toggle's name is in kAlwaysWithDocument.
    auto toggle = [this](const char *name, const char *icon, const char *hint) {
        QAction *a = addButton(formatBar_, name, icon, hint, nullptr);
        a->setCheckable(true);
        a->setEnabled(false);
        return a;
    };
    // The keys of every word processor; the window holds the buttons too, so that the keys
    // work while the format bar is hidden.
    struct Style {
        const char *name, *icon, *hint;
        QKeySequence::StandardKey key;
    };
    for (const Style &style : {Style{"BoldBtn", "bold", "Bold|", QKeySequence::Bold},
                               Style{"ItalicBtn", "italic", "Italic|", QKeySequence::Italic},
                               Style{"UnderlineBtn", "underline", "Underline|", QKeySequence::Underline}}) {
        QAction *a = toggle(style.name, style.icon, style.hint);
        a->setShortcut(QKeySequence(style.key));
        addAction(a);
    }
    addButton(formatBar_, "ColorBtn", "color", "Color|Formats the selection with a color", nullptr)->setEnabled(false);
    addButton(formatBar_, "BackgroundBtn", "background", "Background|", nullptr)->setEnabled(false);
    formatBar_->addSeparator();
    // In an exclusive group, checking one alignment unchecks the other two, so refreshFormatBar
    // only ever checks one of them.
    alignGroup_ = new QActionGroup(this);
    alignGroup_->setExclusive(true);
    for (QAction *a : {toggle("LeftBtn", "align-left", "Align left|"), toggle("CenterBtn", "align-center", "Center|"),
                       toggle("RightBtn", "align-right", "Align right|")})
        alignGroup_->addAction(a);
    formatBar_->addSeparator();
    scriptGroup_ = new QActionGroup(this);
    // ExclusiveOptional allows at most one of the two to be checked, and both may be off, as for
    // ordinary text.
    scriptGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {toggle("SuperscriptBtn", "superscript", "Superscript|"),
                       toggle("SubscriptBtn", "subscript", "Subscript|")})
        scriptGroup_->addAction(a);
    // Bullets stay outside any group, so they toggle on their own.
    toggle("BulletsBtn", "bullets", "Bullets|");
}

void TForm1::SelectChange() {
    if (!activeEditor())
        return;
    // Only a change of the text or its formatting marks the document (DocumentTabs follows
    // the editor's document); looking at it by moving the caret does not.
    refreshFormatBar();
}

void TForm1::refreshFormatBar() {
    RichEdit *editor = activeEditor();
    if (!editor)
        return;
    // The paragraph attributes are read once and used both for the bullets button and for the
    // alignment switch.
    const ParagraphAttributes para = editor->paragraph();
    {
        // While the block runs, updating_ is true, so code that reads it can tell these display
        // changes from the user's. The destructor clears it on every way out of the block.
        struct Updating {
            bool &flag;
            explicit Updating(bool &f) : flag(f) { flag = true; }
            ~Updating() { flag = false; }
        } updating(updating_);

        if (hooks_.placeRulerMarkers)
            hooks_.placeRulerMarkers(*editor);
        const QTextCharFormat f = editor->currentCharFormat();
        // A character format with no family of its own falls back to the document's default
        // family.
        const QString family = f.fontFamilies().toStringList().value(0, editor->document()->defaultFont().family());
        fontName_->setEditText(family);
        // A point size of 0 means the format sets none, so the default size is used. For example,
        // a default of 10.5 is shown as 11 after qRound.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : editor->document()->defaultFont().pointSizeF();
        fontSize_->setValue(qRound(size));
        // Any weight from Bold up counts as bold, so heavier weights check the button too, and
        // lighter ones such as demibold do not.
        item(QStringLiteral("BoldBtn"))->setChecked(f.fontWeight() >= QFont::Bold);
        item(QStringLiteral("ItalicBtn"))->setChecked(f.fontItalic());
        item(QStringLiteral("UnderlineBtn"))->setChecked(f.fontUnderline());
        item(QStringLiteral("SuperscriptBtn"))->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
        item(QStringLiteral("SubscriptBtn"))->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
        item(QStringLiteral("BulletsBtn"))->setChecked(para.numbering != text::Numbering::None);

        // UpdateCursorPos re-enables all three alignment menu items, since they are in
        // kAlwaysWithDocument. The switch below then disables the one matching the paragraph.
        // Called after the switch, it would re-enable that item again.
        UpdateCursorPos();
        QAction *left = item(QStringLiteral("LeftBtn"));
        QAction *center = item(QStringLiteral("CenterBtn"));
        QAction *right = item(QStringLiteral("RightBtn"));
        QAction *vlevo = item(QStringLiteral("Vlevo1"));
        QAction *centralizovat = item(QStringLiteral("Centralizovat1"));
        QAction *vpravo = item(QStringLiteral("Vpravo1"));
        // For Justify, the exclusive group keeps whichever alignment button was checked before.
        switch (para.alignment) {
        case ParaAlignment::Left:
            left->setChecked(true);
            vlevo->setEnabled(false);
            break;
        case ParaAlignment::Center:
            center->setChecked(true);
            centralizovat->setEnabled(false);
            break;
        case ParaAlignment::Right:
            right->setChecked(true);
            vpravo->setEnabled(false);
            break;
        case ParaAlignment::Justify:
            break;  // the buttons stay as they were; all three menu items stay enabled
        }
    }
}

}  // namespace ru4
