/*
 * Builds the paragraph dialog from widgets placed at fixed pixel positions in a fixed-size window,
 * and then FormCreate applies the language texts. runParaFormatDialog centres a fresh dialog,
 * loads the attributes into the fields and runs it through runDialog. Only on OK does it store the
 * fields back, and writeBack then carries only the fields the user altered onto each paragraph.
 */
#include "formatting/para_format_dialog.h"

#include "formatting/format_dialogs.h"
#include "i18n/language.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <limits>

namespace ru4 {

namespace {

// Makes a right-aligned 65 by 21 spin box at (x, y) whose range runs from minimum up to the int
// maximum. The indent boxes pass the int minimum so that indents may be negative, and the spacing
// boxes pass 0.
QSpinBox *spinEdit(QWidget *parent, const char *name, int x, int y, int minimum) {
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, std::numeric_limits<int>::max());
    box->setAlignment(Qt::AlignRight);
    box->setGeometry(x, y, 65, 21);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const char *text, int x, int y, QWidget *buddy) {
    auto *l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, 100, 17);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

TParaFormatDlg::TParaFormatDlg(QWidget *parent, const IniFile *languageSource, int controlVersion) : QDialog(parent) {
    setObjectName(QStringLiteral("ParaFormatDlg"));
    // The style hint lets Qt pick a sans-serif face where this family is missing.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(414, 216);

    IndentBox = new QGroupBox(QStringLiteral("Indentation"), this);
    IndentBox->setObjectName(QStringLiteral("IndentBox"));
    IndentBox->setGeometry(8, 4, 185, 101);
    LeftIndent = spinEdit(IndentBox, "LeftIndent", 110, 20, std::numeric_limits<int>::min());
    RightIndent = spinEdit(IndentBox, "RightIndent", 110, 46, std::numeric_limits<int>::min());
    FirstIndent = spinEdit(IndentBox, "FirstIndent", 110, 72, std::numeric_limits<int>::min());
    label(IndentBox, "Label1", "Left", 8, 22, LeftIndent);
    label(IndentBox, "Label2", "Right", 8, 48, RightIndent);
    label(IndentBox, "Label3", "First Line", 8, 74, FirstIndent);

    SpacingBox = new QGroupBox(QStringLiteral("Spacing"), this);
    SpacingBox->setObjectName(QStringLiteral("SpacingBox"));
    SpacingBox->setGeometry(200, 4, 206, 101);
    SpaceBefore = spinEdit(SpacingBox, "SpaceBefore", 131, 20, 0);
    SpaceAfter = spinEdit(SpacingBox, "SpaceAfter", 131, 46, 0);
    LineSpacing = spinEdit(SpacingBox, "LineSpacing", 131, 72, 0);
    LineSpacing->setSingleStep(5);
    label(SpacingBox, "Label4", "Space Before", 8, 22, SpaceBefore)->setFixedWidth(120);
    label(SpacingBox, "Label5", "Space After", 8, 48, SpaceAfter)->setFixedWidth(120);
    label(SpacingBox, "Label6", "Line Spacing", 8, 74, LineSpacing)->setFixedWidth(120);

    Alignment = new QGroupBox(QStringLiteral("Alignment"), this);
    Alignment->setObjectName(QStringLiteral("Alignment"));
    Alignment->setGeometry(8, 110, 398, 62);
    const char *items[] = {"Left", "Right", "Center"};
    // Each button's index is the ParaAlignment value it stands for, and store casts the index
    // back, so the order Left, Right, Center has to match the enum's first three values. Radio
    // buttons that share the group box are mutually exclusive.
    for (int i = 0; i < 3; ++i) {
        alignmentItem[i] = new QRadioButton(QString::fromLatin1(items[i]), Alignment);
        alignmentItem[i]->setGeometry(12 + i * 128, 26, 120, 20);
    }

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(250, 182, 75, 25);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(331, 182, 75, 25);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate(languageSource, controlVersion);
}

void TParaFormatDlg::FormCreate(const IniFile *languageSource, int controlVersion) {
    // With the default controlVersion of 3 the spacing group is enabled, while versions 0 and 1
    // disable it.
    SpacingBox->setEnabled(controlVersion >= 2);
    i18n::applyWindowTexts(this, i18n::TextWindow::ParagraphDialog, languageSource);
    // The title is cleared after the language texts are applied, so the dialog shows no title
    // whatever the file holds.
    setWindowTitle(QString());
}

void TParaFormatDlg::load(const ParagraphAttributes &a) {
    LeftIndent->setValue(a.leftIndent);
    RightIndent->setValue(a.rightIndent);
    FirstIndent->setValue(a.firstIndent);
    const int item = a.alignment == ParaAlignment::Justify ? 2 : static_cast<int>(a.alignment);
    alignmentItem[item]->setChecked(true);
    SpaceBefore->setValue(a.spaceBefore);
    SpaceAfter->setValue(a.spaceAfter);
    LineSpacing->setValue(a.lineSpacing);
}

void TParaFormatDlg::store(ParagraphAttributes &a) const {
    a.leftIndent = LeftIndent->value();
    a.rightIndent = RightIndent->value();
    a.firstIndent = FirstIndent->value();
    for (int i = 0; i < 3; ++i)
        if (alignmentItem[i]->isChecked())
            a.alignment = static_cast<ParaAlignment>(i);
    a.spaceBefore = SpaceBefore->value();
    a.spaceAfter = SpaceAfter->value();
    // Single spacing for 0 or less, otherwise at least the given spacing. A box left at the
    // paragraph's own value keeps its spacing and rule (a spacing in lines stays one).
    if (LineSpacing->value() != a.lineSpacing) {
        a.lineSpacingRule = 0;
        a.lineSpacing = std::max(0, LineSpacing->value());
    }
}

void TParaFormatDlg::writeBack(const ParagraphAttributes &shown, const ParagraphAttributes &from,
                               ParagraphAttributes &to) {
    // Only what the user changed in the dialog reaches the paragraphs; each keeps the rest.
    if (from.leftIndent != shown.leftIndent || from.firstIndent != shown.firstIndent) {
        to.leftIndent = from.leftIndent;
        to.firstIndent = from.firstIndent;
    }
    if (from.rightIndent != shown.rightIndent)
        to.rightIndent = from.rightIndent;
    if (from.alignment != shown.alignment)
        to.alignment = from.alignment;
    // Fields the user left alone keep each paragraph's own value: with space before at 6 and 12
    // and only space after edited, the two paragraphs keep 6 and 12.
    if (from.spaceBefore != shown.spaceBefore)
        to.spaceBefore = from.spaceBefore;
    if (from.spaceAfter != shown.spaceAfter)
        to.spaceAfter = from.spaceAfter;
    // Spacing and its rule also travel as a pair, so a rule of 0 set by store replaces a
    // paragraph's rule together with the spacing.
    if (from.lineSpacing != shown.lineSpacing || from.lineSpacingRule != shown.lineSpacingRule) {
        to.lineSpacingRule = from.lineSpacingRule;
        to.lineSpacing = from.lineSpacing;
    }
}

bool runParaFormatDialog(QWidget *parent, const IniFile *languageSource, ParagraphAttributes &attributes) {
    TParaFormatDlg dialog(parent, languageSource);
    // Centred on the screen.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.load(attributes);
    // Any result other than Accepted leaves attributes as they came.
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.store(attributes);
    return true;
}

}  // namespace ru4
