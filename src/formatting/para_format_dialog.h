#pragma once
// The paragraph dialog: indents, alignment and spacing of the paragraphs of the selection.
// It is created anew for every use and reads its texts from the language file each time.

#include "platform/richedit/paragraph_attributes.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ru4 {

class IniFile;

class TParaFormatDlg : public QDialog {
    Q_OBJECT
public:
    // languageSource may be null (built-in texts). controlVersion is the rich edit control's
    // version; the spacing group needs version 2 or later.
    explicit TParaFormatDlg(QWidget *parent, const IniFile *languageSource, int controlVersion = 3);

    // Fills the fields from the attributes. A justified paragraph selects centre: the group has
    // only three items.
    void load(const ParagraphAttributes &attributes);
    // The dialog's fields written over the attributes, in the dialog's order.
    void store(ParagraphAttributes &attributes) const;
    // Copies what the user changed in the dialog (`from` against the `shown` attributes it was
    // loaded with) to the attributes of one paragraph.
    static void writeBack(const ParagraphAttributes &shown, const ParagraphAttributes &from, ParagraphAttributes &to);

    QSpinBox *LeftIndent = nullptr;
    QSpinBox *RightIndent = nullptr;
    QSpinBox *FirstIndent = nullptr;
    QGroupBox *Alignment = nullptr;
    QRadioButton *alignmentItem[3] = {};
    QSpinBox *SpaceBefore = nullptr;
    QSpinBox *SpaceAfter = nullptr;
    QSpinBox *LineSpacing = nullptr;
    QGroupBox *IndentBox = nullptr;
    QGroupBox *SpacingBox = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void FormCreate(const IniFile *languageSource, int controlVersion);
};

// Runs the dialog on the attributes; true when the user confirmed with OK, and then the
// attributes hold what the dialog sets.
bool runParaFormatDialog(QWidget *parent, const IniFile *languageSource, ParagraphAttributes &attributes);

}  // namespace ru4
