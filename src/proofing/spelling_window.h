#pragma once
// The spelling checker TForm9: walks the active document word by word against the word list
// of a language code ("pravopis/<code>.dic") and, where one is installed and the check box is
// on, the system's dictionary for that code; stops at the first unknown word and offers to
// replace it, add it, add every further unknown word, go on, or start again.

#include "proofing/proofing_window.h"
#include "proofing/system_dictionary.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace ru4::proofing {

class TForm9 : public ProofingWindow {
    Q_OBJECT
public:
    TForm9(Workspace &ws, QWidget *parent);
    ~TForm9() override;

    // The codes the code box offers.
    static const QStringList &languageCodes();

    void FormCreate();
    // Opened from the menu: restart at the top of the active document.
    void Pravopis1Click();
    void Button1Click();  // start again
    void Button2Click();  // next
    void Button3Click();  // replace
    void Button4Click();  // add
    void Button5Click();  // add all
    // The code in the box is confirmed (Enter, leaving the box, or a code chosen from the list):
    // its list takes over unless it is already in force.
    void ComboBox1Change();
    void CheckBox1Click();

    QString code() const;
    // The system's dictionary for the code of the list in force, or nullptr (none installed, or
    // turned off).
    SystemDictionary *dictionary();

    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;  // use the system's dictionaries
    QListWidget *ListBox1 = nullptr;  // the dictionary's suggestions for the shown word
    QLabel *Label1 = nullptr;         // "kontrola dokončena", shown once the walk reached the end

protected:
    bool known(QStringView word) override;

private:
    // Loads the list of code; the current list stays on failure. A missing list of an offered
    // code is created; one of any other code starts in memory and is written with its first word.
    void loadList(const QString &code);
    // After each step the keyboard is back in the word field, its text ready to be typed over.
    void focusWordField();
    // The walk reached the end of the document: the next step starts again at the top.
    void reachedTheEnd();
    void showSuggestions(const QString &word);
    QString lowerCase(QStringView word) const;

    QString listCode_;  // the code of the list in force
    QString confirmedCode_;  // the code confirmed last, whether its list could be loaded or not
    std::unique_ptr<SystemDictionary> dictionary_;
    QString dictionaryCode_;
    bool dictionaryOpened_ = false;
};

}  // namespace ru4::proofing
