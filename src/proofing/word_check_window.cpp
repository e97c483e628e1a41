/*
 * Builds the word check window and drives it: four buttons wired through the workspace's command
 * guard, a progress gauge and an edit field that shows the word found. FormCreate binds the window
 * to the workspace's word check list file, loading it or starting from the initial lines in
 * memory. Kontrolaslov2Click, the menu entry, writes that file if it is missing, records the
 * proofing length and searches from position 0. Each search keeps the buttons disabled until an
 * unknown word is found; at the end the position returns to 0 and "OK" is shown.
 */
#include "proofing/word_check_window.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/window_texts.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace ru4::proofing {

namespace {
// Captions are read as UTF-8 because they carry accented letters; autoDefault is off so a focused
// button does not become the default one.
QPushButton *makeButton(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TForm4::TForm4(Workspace &ws, QWidget *parent) : ProofingWindow(ws, parent) {
    setObjectName(QStringLiteral("Form4"));
    Button1 = makeButton(this, "Button1", "přidat");
    Button2 = makeButton(this, "Button2", "najít další");
    Button3 = makeButton(this, "Button3", "vyměnit");
    Button4 = makeButton(this, "Button4", "přidat vše");
    buttons_ = {Button1, Button2, Button3, Button4};

    auto *layout = new QGridLayout(this);
    // Gauge1 and Edit1 span both columns above the two rows of buttons.
    layout->addWidget(Gauge1, 0, 0, 1, 2);
    layout->addWidget(Edit1, 1, 0, 1, 2);
    layout->addWidget(Button1, 2, 0);
    layout->addWidget(Button2, 2, 1);
    layout->addWidget(Button3, 3, 0);
    layout->addWidget(Button4, 3, 1);
    resize(280, 130);

    // Each click goes through the workspace's command guard rather than calling the handler
    // directly.
    CommandGuard &guard = ws.guard();
    connect(Button1, &QPushButton::clicked, this, guard.slot(this, &TForm4::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard.slot(this, &TForm4::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard.slot(this, &TForm4::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard.slot(this, &TForm4::Button4Click));
}

void TForm4::FormCreate() {
    // The window has no title.
    setWindowTitle(QString());
    // Position and word length start at 0, so the first search begins at the top of the document.
    state_.reset();
    listPath_ = ws_.paths().wordCheckFile();
    ws_.registerTextWindow(this, i18n::TextWindow::WordCheck);
    // A list that is not there yet starts as a new list holds it; the file is made when the
    // check is first opened, so a start-up writes nothing beside the program.
    if (QFile::exists(listPath_))
        list_.load(listPath_);
    else
        list_.setFileBytes(WordList::initialFileBytes());
}

void TForm4::mousePressEvent(QMouseEvent *event) {
    QWidget::mousePressEvent(event);
    // The base handler runs first; only a left click resets the walk, through the guard as the
    // buttons do.
    if (event->button() == Qt::LeftButton)
        ws_.guard().run([this] { FormClick(); });
}

// Forgetting the place means the next search starts again at the top of the document.
void TForm4::FormClick() { state_.reset(); }

void TForm4::Kontrolaslov2Click() {
    showAtMainWindow();
    // The list file appears only now, written from list_ as it stands.
    if (!QFile::exists(listPath_))
        list_.save(listPath_);
    recordProofingLength();
    state_.position = 0;
    Button2Click();
}

void TForm4::reachedTheEnd() {
    state_.position = 0;
    // The position and the gauge go back to 0 before the message.
    setGauge(ws_.proofingLength(), 0);
    ws_.prompts().showMessage(this, QStringLiteral("OK"));
}

void TForm4::Button2Click() {
    // The proofing length is the one last recorded, by either checker or a change of tab.
    const qint64 length = ws_.proofingLength();
    // The gauge starts where the walk's own progress value would be: position plus the last word's
    // length.
    setGauge(length, state_.position + state_.wordLength);
    setButtonsEnabled(false);
    if (walkToUnknownWord(length)) {
        // On a hit the editor's selection is the unknown word, which Edit1 shows so it can be
        // edited before adding or replacing.
        Edit1->setText(editor()->selText());
        setButtonsEnabled(true);
        return;
    }
    // The buttons stay disabled: the check starts again from the menu.
    reachedTheEnd();
}

void TForm4::Button1Click() {
    // The word is taken from Edit1, so a word corrected there is what enters the list; the file is
    // rewritten before the search moves on.
    addToList(Edit1->text());
    writeList();
    Button2Click();
}

void TForm4::Button4Click() {
    const qint64 length = ws_.proofingLength();
    // The word in Edit1 goes in first; then every further unknown word up to the proofing length
    // is added unchanged, and the walk ends with "OK".
    addToList(Edit1->text());
    Edit1->clear();
    setGauge(length, state_.position + state_.wordLength);
    addEveryUnknownWord(length, [](QStringView word) { return word.toString(); });
    reachedTheEnd();
}

void TForm4::Button3Click() {
    // Replacing changes the text's length, so the proofing length is taken again from the editor,
    // when there is one; the walk does not move on by itself.
    replaceWord();
    if (RichEdit *e = editor())
        ws_.setProofingLength(e->textLength());
}

}  // namespace ru4::proofing
