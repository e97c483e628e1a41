#pragma once
// The character font dialog of the colour button and Format -> Font: family, style, size,
// effects (strike-out, underline) and the text colour from the usual palette or a custom
// colour, with a sample. It opens with the text's own attributes, shown as they are even for
// a font that is not installed, and its texts come from the language file in force.

#include "platform/prompts/prompts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ru4 {

class IniFile;

// Family names as documents know them: a family that several foundries offer is listed by
// the system as "Name [Foundry]", which is the same family for a document.
QString plainFontFamily(const QString &family);
QStringList plainFontFamilies();

class CharFontDialog : public QDialog {
    Q_OBJECT
public:
    // `prompts` asks for a custom colour.
    CharFontDialog(QWidget *parent, const IniFile *languageSource, Prompts &prompts);

    void load(const Prompts::FontChoice &choice);
    Prompts::FontChoice choice() const;

    enum Style { Regular, Italic, Bold, BoldItalic };
    // The sixteen colours of the palette, in the order the colour box lists them.
    static QList<QColor> paletteColors();

    QComboBox *FamilyBox;
    QComboBox *StyleBox;
    QComboBox *SizeBox;
    QCheckBox *StrikeOutBox;
    QCheckBox *UnderlineBox;
    QComboBox *ColorBox;
    QLabel *SampleBox;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

private:
    void colorChosen(int index);
    void selectColor(const QColor &color);
    void updateSample();

    Prompts &prompts_;
    QGroupBox *sampleGroup_ = nullptr;
    int customIndex_ = -1;  // the colour box's "custom colour" entry
    QColor color_;
};

// Runs the dialog on `initial`; the user's choice, or nothing when cancelled.
std::optional<Prompts::FontChoice> runCharFontDialog(QWidget *parent, const IniFile *languageSource, Prompts &prompts,
                                                     const Prompts::FontChoice &initial);

}  // namespace ru4
