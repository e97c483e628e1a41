#pragma once
// The tab stop dialog: lists a paragraph's tab stops and lets the user set, clear or clear all
// of them, typing positions in one of five units. Positions are whole points; the dialog only
// converts for input and display. It is created anew for every use and reads its texts from
// the language file each time.

#include "platform/richedit/paragraph_attributes.h"
#include "platform/ui/command_guard.h"

#include <QDialog>
#include <QList>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ru4 {

class IniFile;
class Prompts;

// Measurement units by index: 0 inches, 1 centimetres, 2 millimetres, 3 points, 4 picas.
struct TabUnit {
    const char *abbreviation;
    const char *name;
    double pointsPerUnit;
};
inline constexpr int kTabUnitCount = 5;
const TabUnit &tabUnit(int index);

// "%.*f %s": the position in the unit with 0, 1 or 2 decimals, as few as show it to within
// half a hundredth, in the system's number format.
QString formatTabPosition(int points, int unit);

// Reads a typed position: a number with an optional unit abbreviation at its end (any letter
// case), else in currentUnit; rounded to whole points, halves to the even neighbour. Returns
// false when the text is no number (or no position a tab stop can have).
bool parseTabPosition(const QString &text, int currentUnit, int &points);


class TTabsForm : public QDialog {
    Q_OBJECT
public:
    struct TTabObj {
        int position = 0;   // points
        int alignment = 0;  // 0 left, 1 centre, 2 right, 3 decimal, 4 bar
        int leader = 0;     // 0 none, 1 dots, 2 dashes, 3 underline, 5 double line
        friend bool operator==(const TTabObj &, const TTabObj &) = default;
    };

    // controlVersion is the rich edit control's version; leaders and the other alignments
    // need version 3 or later. Errors of the dialog's commands are shown through prompts.
    TTabsForm(QWidget *parent, Prompts &prompts, const QString &caption, const IniFile *languageSource,
              int controlVersion = 3);
    ~TTabsForm() override;

    void load(const ParagraphAttributes &attributes);
    // The entries as the paragraph's tab stops.
    QList<text::TabStop> tabStops() const;

    const QList<TTabObj> &entries() const { return entries_; }
    int currentUnit() const { return unit_; }
    int chosenAlignment() const;
    int chosenLeader() const;
    // The formatted text of list item i, as it is drawn.
    QString itemText(int i) const;

    void actSetExecute();
    void actClearExecute();
    void actClearAllExecute();
    void actOKExecute() { accept(); }
    void actCancelExecute() { reject(); }
    void IsTabStopFilled();
    void AlignmentClick();
    void cmbMeasurementUnitsChange();
    void lsbTabStopPositionsClick();
    void selectEntry(int i);

    QLineEdit *edtTabStopPosition = nullptr;
    QListWidget *lsbTabStopPositions = nullptr;
    QComboBox *cmbMeasurementUnits = nullptr;
    QRadioButton *rbtAlignment[5] = {};  // rbtAlignment1 .. rbtAlignment5
    QRadioButton *rbtLeader[5] = {};     // rbtLeader1 .. rbtLeader5
    QAction *actSet = nullptr;
    QAction *actClear = nullptr;
    QAction *actClearAll = nullptr;
    QAction *actOK = nullptr;
    QAction *actCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const IniFile *languageSource);
    void showEntry(int i);
    bool edtTabStopPositionKeyDown(int key, Qt::KeyboardModifiers modifiers);
    QPushButton *bindButton(const char *name, QAction *action, const QRect &geometry);

    QList<TTabObj> entries_;
    int unit_ = 1;
    int controlVersion_;
    bool selecting_ = false;
    CommandGuard guard_;
};

// Runs the dialog on the attributes; true when the user confirmed with OK, and then the
// attributes' tab stops are the dialog's entries.
bool runTabsDialog(QWidget *parent, Prompts &prompts, const QString &caption, const IniFile *languageSource,
                   ParagraphAttributes &attributes);

}  // namespace ru4
