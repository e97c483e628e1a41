/*
 * Builds the spelling checker window and carries out its buttons on the active document.
 * FormCreate restores the saved language code and the check box setting, then loads that code's
 * word list; ComboBox1Change switches lists when a new code is confirmed. Every action ends in
 * Button2Click, which records the document length and walks from the check position to the next
 * unknown word. It then fills Edit1 and the suggestions, or marks the end and sends the next step
 * back to the top. A word is looked up in the list first, and only then in the system dictionary,
 * which is opened on first need for each list code.
 */
#include "proofing/spelling_window.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/window_texts.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"
#include "proofing/document_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ru4::proofing {

namespace {
const QString kSettings = QStringLiteral("NASTAVENI");
const QString kCodeKey = QStringLiteral("pravopisjazyk");
const QString kSystemKey = QStringLiteral("pravopisslovniky");

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, a button that has the focus does not become the default button that
    // Enter presses.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

const QStringList &TForm9::languageCodes() {
    static const QStringList codes = {"bg", "bp", "ct", "cz", "da", "de", "en", "es", "fr", "gr",
                                      "hu", "id", "it", "po", "pt", "ro", "ru", "sk", "sv"};
    return codes;
}

TForm9::TForm9(Workspace &ws, QWidget *parent) : ProofingWindow(ws, parent) {
    setObjectName(QStringLiteral("Form9"));
    Button1 = makeButton(this, "Button1", "začít znovu");
    Button2 = makeButton(this, "Button2", "najít další");
    Button3 = makeButton(this, "Button3", "vyměnit");
    Button4 = makeButton(this, "Button4", "přidat");
    Button5 = makeButton(this, "Button5", "přidat vše");
    buttons_ = {Button1, Button2, Button3, Button4, Button5};
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A typed code is never added to the offered items; code() reads it from the edit text.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(languageCodes());
    CheckBox1 = new QCheckBox(QStringLiteral("slovníky systému"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Label1 = new QLabel(QStringLiteral("kontrola dokončena"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();

    auto *layout = new QGridLayout(this);
    layout->addWidget(Gauge1, 0, 0, 1, 2);
    layout->addWidget(Edit1, 1, 0);
    layout->addWidget(ComboBox1, 1, 1);
    layout->addWidget(ListBox1, 2, 0, 5, 1);
    layout->addWidget(Button1, 2, 1);
    layout->addWidget(Button2, 3, 1);
    layout->addWidget(Button3, 4, 1);
    layout->addWidget(Button4, 5, 1);
    layout->addWidget(Button5, 6, 1);
    layout->addWidget(CheckBox1, 7, 0, 1, 2);
    layout->addWidget(Label1, 8, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    resize(360, 260);

    CommandGuard &guard = ws.guard();
    connect(Button1, &QPushButton::clicked, this, guard.slot(this, &TForm9::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard.slot(this, &TForm9::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard.slot(this, &TForm9::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard.slot(this, &TForm9::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guard.slot(this, &TForm9::Button5Click));
    // A code takes effect when it is confirmed, never letter by letter while it is typed.
    connect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, this, guard.slot(this, &TForm9::ComboBox1Change));
    connect(ComboBox1, &QComboBox::activated, this, guard.slot(this, &TForm9::ComboBox1Change));
    connect(CheckBox1, &QCheckBox::clicked, this, guard.slot(this, &TForm9::CheckBox1Click));
    // Clicking a suggestion only puts it into Edit1; Replace then writes it into the document.
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { Edit1->setText(item->text()); });
}

TForm9::~TForm9() = default;

QString TForm9::code() const { return ComboBox1->currentText(); }

void TForm9::FormCreate() {
    setWindowTitle(ws_.caption());
    state_.reset();
    const QString code = ws_.settings().readString(kSettings, kCodeKey, QStringLiteral("cz"));
    {
        const QSignalBlocker blocker(ComboBox1);
        // A saved code that is one of the offered items is selected; any other code is shown as
        // typed text.
        const int index = ComboBox1->findText(code);
        if (index >= 0)
            ComboBox1->setCurrentIndex(index);
        else
            ComboBox1->setEditText(code);
    }
    CheckBox1->setChecked(ws_.settings().readBool(kSettings, kSystemKey, true));
    ws_.registerTextWindow(this, i18n::TextWindow::Spelling);
    // Loaded last, so if it throws, the title, the code and the check box are already in place.
    loadList(code);
}

void TForm9::loadList(const QString &code) {
    const QString folder = ws_.paths().spellingDir();
    const QString path = proofing::wordListPath(folder, code);
    // A code holding '/' or a NUL gives no path, and it is reported as a bad list name.
    if (path.isEmpty())
        throw Error(ErrorKey::BadListName, folder, code);
    // A word list folder that is missing is made, so the first list of a fresh folder can be.
    QDir().mkpath(folder);
    // The list loads into a separate object and is moved in only when loading succeeds. A load
    // that throws leaves list_, listPath_ and listCode_ as they were.
    WordList fresh;
    if (languageCodes().contains(code) || QFileInfo::exists(path))
        fresh.loadOrCreate(path);
    else
        fresh.setFileBytes(WordList::initialFileBytes());
    list_ = std::move(fresh);
    listPath_ = path;
    listCode_ = code;
    listChanged_ = false;
}

void TForm9::ComboBox1Change() {
    const QString code = this->code();
    // Enter and then leaving the box confirm the same code once.
    if (code == listCode_ || code == confirmedCode_)
        return;
    // This is set before loadList, so a code whose list failed to load is not tried again when the
    // same code is confirmed a second time.
    confirmedCode_ = code;
    loadList(code);
    // The code is saved to the settings only after its list loaded, because a throw from loadList
    // skips this line.
    ws_.settings().writeString(kSettings, kCodeKey, code);
}

void TForm9::CheckBox1Click() {
    ws_.settings().writeBool(kSettings, kSystemKey, CheckBox1->isChecked());
    // With the system dictionaries off, dictionary() returns none, so the old suggestions are
    // cleared too.
    if (!CheckBox1->isChecked())
        ListBox1->clear();
}

SystemDictionary *TForm9::dictionary() {
    if (!CheckBox1->isChecked())
        return nullptr;
    // Opened at first use, and again when the list's code changed.
    if (!dictionaryOpened_ || dictionaryCode_ != listCode_) {
        // Example: after a switch from "cz" to "de", the codes differ and the dictionary for "de"
        // is opened. If none is installed, dictionary_ is null and no new search happens until the
        // code changes again.
        dictionaryCode_ = listCode_;
        dictionary_ = SystemDictionary::open(dictionaryCode_);
        dictionaryOpened_ = true;
    }
    return dictionary_.get();
}

bool TForm9::known(QStringView word) {
    // The list is asked first, so the dictionary is opened only once a word turns up that the list
    // lacks.
    if (list_.contains(word))
        return true;
    SystemDictionary *d = dictionary();
    return d && d->accepts(word);
}

// Words go into the list in the system locale's lower case, whatever case they had in the text.
QString TForm9::lowerCase(QStringView word) const { return QLocale::system().toLower(word.toString()); }

void TForm9::showSuggestions(const QString &word) {
    ListBox1->clear();
    if (SystemDictionary *d = dictionary())
        ListBox1->addItems(d->suggestions(word));
}

void TForm9::focusWordField() {
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

void TForm9::reachedTheEnd() {
    state_.position = 0;
    // The gauge goes back to empty, keeping the last recorded length as its maximum.
    setGauge(ws_.proofingLength(), 0);
    Label1->show();
}

void TForm9::Button2Click() {
    Label1->hide();
    const qint64 length = recordProofingLength();
    // The bar starts at the end of the word taken last, which is where the walk picks up again.
    setGauge(length, state_.position + state_.wordLength);
    setButtonsEnabled(false);
    if (walkToUnknownWord(length)) {
        // The walk left the unknown word selected, so the selected text is that word.
        const QString word = editor()->selText();
        Edit1->setText(word);
        showSuggestions(word);
        setButtonsEnabled(true);
        focusWordField();
        return;
    }
    // The end is said; Edit1 keeps its text, and the next step starts at the top.
    reachedTheEnd();
    setButtonsEnabled(true);
    focusWordField();
}

void TForm9::Button1Click() {
    recordProofingLength();
    // Position 0 makes the step that follows walk from the top of the document.
    state_.position = 0;
    Button2Click();
}

void TForm9::Pravopis1Click() {
    showAtMainWindow();
    activateWindow();  // the keyboard goes to the word field
    recordProofingLength();
    state_.position = 0;
    Button2Click();
}

void TForm9::Button3Click() {
    // The length is recorded before the text changes; the next step records it again.
    recordProofingLength();
    replaceWord();
    focusWordField();
}

void TForm9::Button4Click() {
    setButtonsEnabled(false);
    // The text of Edit1, which the user may have edited, is added and written at once before the
    // walk goes on.
    addToList(lowerCase(Edit1->text()));
    writeList();
    Button2Click();
}

void TForm9::Button5Click() {
    Label1->hide();
    const qint64 length = recordProofingLength();
    setButtonsEnabled(false);
    // The word on show is added first; the walk then adds every further unknown word up to the
    // end.
    addToList(lowerCase(Edit1->text()));
    Edit1->clear();
    setGauge(length, state_.position + state_.wordLength);
    addEveryUnknownWord(length, [this](QStringView word) { return lowerCase(word); });
    // The walk reached the end, so the next step starts at the top and the end label is shown.
    reachedTheEnd();
    setButtonsEnabled(true);
    focusWordField();
}

}  // namespace ru4::proofing
