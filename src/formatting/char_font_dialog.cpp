/*
 * Builds the character font dialog and converts between its widgets and a Prompts::FontChoice.
 * load fills the family, style, size, effects and colour from a choice, and each later edit calls
 * updateSample, which reads the widgets back through choice() and repaints the sample label.
 * choice() is also what runCharFontDialog returns after OK. The colour box holds the sixteen
 * palette colours, then any colours added by selectColor, then the custom entry at customIndex_,
 * which asks prompts_ for a colour. Family names lose a trailing bracketed foundry, so system
 * variants of one family fold into one name.
 */
#include "formatting/char_font_dialog.h"

#include "formatting/format_dialogs.h"
#include "i18n/language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ru4 {

// Removes a trailing bracketed part and the whitespace around it, so "C059 [UKWN]" gives "C059".
// When the removal would leave nothing, as for "[x]", the name is returned unchanged, so the
// result is never empty for a non-empty input.
QString plainFontFamily(const QString &family) {
    // "C059 [UKWN]": the foundry in brackets at the end.
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\[\\]]*\\]\\s*$"));
    QString plain = family;
    plain.remove(foundry);
    return plain.isEmpty() ? family : plain;
}

// Each stripped name is added only once, in the order QFontDatabase lists the families, so two
// foundry variants of one family give a single entry.
QStringList plainFontFamilies() {
    QStringList out;
    for (const QString &family : QFontDatabase::families()) {
        const QString plain = plainFontFamily(family);
        if (!out.contains(plain))
            out << plain;
    }
    return out;
}

namespace {

// The 28x14 size matches the icon size that the constructor sets on ColorBox. The outline
// rectangle is shrunk by one pixel on the right and bottom so that its edges fall inside the
// pixmap.
QIcon swatch(const QColor &color) {
    QPixmap pixmap(28, 14);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// A comma is accepted as the decimal separator, as the SizeBox validator allows, so "10,5" gives
// 10.5. Empty or unparsable text gives 0, which choice() treats as no size.
double parseSize(QString text) {
    text.replace(u',', u'.');
    bool ok = false;
    const double size = text.trimmed().toDouble(&ok);
    return ok ? size : 0;
}

}  // namespace

QList<QColor> CharFontDialog::paletteColors() {
    return {QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
            QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
            QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
            QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};
}

CharFontDialog::CharFontDialog(QWidget *parent, const IniFile *source, Prompts &prompts)
    : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("CharFontDialog"));

    FamilyBox = new QComboBox(this);
    FamilyBox->setObjectName(QStringLiteral("FamilyBox"));
    FamilyBox->setEditable(true);
    FamilyBox->setInsertPolicy(QComboBox::NoInsert);
    FamilyBox->addItems(plainFontFamilies());
    FamilyBox->setMinimumWidth(220);

    StyleBox = new QComboBox(this);
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    // One empty item is added for each Style value from Regular to BoldItalic, so a StyleBox index
    // equals a Style. The texts arrive when the language texts are applied at the end of the
    // constructor.
    for (int i = Regular; i <= BoldItalic; ++i)
        StyleBox->addItem(QString());

    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->setEditable(true);
    SizeBox->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeBox->addItem(QString::number(size));
    SizeBox->setMinimumWidth(72);
    // Up to four digits with up to two decimals after a dot or comma. For example, "12,5" is
    // accepted and parseSize reads it as 12.5.
    SizeBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,4}([.,]\\d{0,2})?")),
                                                          SizeBox));

    auto *effects = new QGroupBox(QString(), this);
    effects->setObjectName(QStringLiteral("EffectsBox"));
    StrikeOutBox = new QCheckBox(QString(), effects);
    StrikeOutBox->setObjectName(QStringLiteral("StrikeOutBox"));
    UnderlineBox = new QCheckBox(QString(), effects);
    UnderlineBox->setObjectName(QStringLiteral("UnderlineBox"));
    ColorBox = new QComboBox(effects);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->setIconSize(QSize(28, 14));
    for (const QColor &c : paletteColors())
        ColorBox->addItem(swatch(c), QString(), c);
    // customIndex_ is 16 here: the sixteen palette items come first, then the custom entry, which
    // carries no colour data.
    customIndex_ = ColorBox->count();
    ColorBox->addItem(QString());
    auto *colorLabel = new QLabel(effects);
    colorLabel->setObjectName(QStringLiteral("ColorLabel"));
    colorLabel->setBuddy(ColorBox);
    auto *effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(StrikeOutBox);
    effectsLayout->addWidget(UnderlineBox);
    effectsLayout->addWidget(colorLabel);
    effectsLayout->addWidget(ColorBox);

    sampleGroup_ = new QGroupBox(this);
    sampleGroup_->setObjectName(QStringLiteral("SampleGroup"));
    SampleBox = new QLabel(QStringLiteral("AaBbŽžYyZz"), sampleGroup_);
    SampleBox->setObjectName(QStringLiteral("SampleBox"));
    SampleBox->setAlignment(Qt::AlignCenter);
    SampleBox->setMinimumSize(220, 60);
    SampleBox->setAutoFillBackground(true);
    auto *sampleLayout = new QVBoxLayout(sampleGroup_);
    sampleLayout->addWidget(SampleBox);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QString(), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    auto addLabelled = [&](int column, const char *name, QWidget *box) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(box);
        grid->addWidget(label, 0, column);
        grid->addWidget(box, 1, column);
    };
    addLabelled(0, "FamilyLabel", FamilyBox);
    addLabelled(1, "StyleLabel", StyleBox);
    addLabelled(2, "SizeLabel", SizeBox);
    grid->setColumnStretch(0, 1);

    auto *lower = new QHBoxLayout;
    lower->addWidget(effects);
    lower->addWidget(sampleGroup_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    // Every widget change redraws the sample. ColorBox uses activated, which fires only on user
    // interaction, so selectColor's setCurrentIndex does not re-enter colorChosen.
    connect(FamilyBox, &QComboBox::currentTextChanged, this, &CharFontDialog::updateSample);
    connect(StyleBox, &QComboBox::currentIndexChanged, this, &CharFontDialog::updateSample);
    connect(SizeBox, &QComboBox::currentTextChanged, this, &CharFontDialog::updateSample);
    connect(StrikeOutBox, &QCheckBox::toggled, this, &CharFontDialog::updateSample);
    connect(UnderlineBox, &QCheckBox::toggled, this, &CharFontDialog::updateSample);
    connect(ColorBox, &QComboBox::activated, this, &CharFontDialog::colorChosen);

    // The texts, from the language file in force; the custom colour entry is the palette's
    // seventeenth, as the text table names it.
    i18n::applyWindowTexts(this, i18n::TextWindow::FontDialog, source);
}

void CharFontDialog::load(const Prompts::FontChoice &c) {
    // The family as the text names it, installed or not: OK leaves it as it was.
    FamilyBox->setCurrentIndex(FamilyBox->findText(c.font.family()));
    FamilyBox->setEditText(c.font.family());
    // Any weight at or above Bold counts as bold, and lighter weights map to the regular styles.
    const bool bold = c.font.weight() >= QFont::Bold;
    StyleBox->setCurrentIndex(bold ? (c.font.italic() ? BoldItalic : Bold) : (c.font.italic() ? Italic : Regular));
    SizeBox->setEditText(QString::number(c.font.pointSizeF()));
    StrikeOutBox->setChecked(c.font.strikeOut());
    UnderlineBox->setChecked(c.font.underline());
    selectColor(c.color);
    updateSample();
}

Prompts::FontChoice CharFontDialog::choice() const {
    Prompts::FontChoice c;
    // The typed text is trimmed and its foundry is stripped, so a typed "Name [Foundry]" gives the
    // same family as a list entry.
    c.font.setFamilies({plainFontFamily(FamilyBox->currentText().trimmed())});
    const double size = parseSize(SizeBox->currentText());
    // When parseSize returns 0, the font keeps QFont's default point size.
    if (size > 0)
        c.font.setPointSizeF(size);
    const int style = StyleBox->currentIndex();
    c.font.setWeight(style == Bold || style == BoldItalic ? QFont::Bold : QFont::Normal);
    c.font.setItalic(style == Italic || style == BoldItalic);
    c.font.setStrikeOut(StrikeOutBox->isChecked());
    c.font.setUnderline(UnderlineBox->isChecked());
    // color_ is used rather than the current item's data, because the custom entry carries no
    // colour.
    c.color = color_;
    return c;
}

void CharFontDialog::selectColor(const QColor &color) {
    color_ = color;
    int index = -1;
    // Only the entries below customIndex_ are searched: the palette and the colours added earlier.
    for (int i = 0; i < customIndex_; ++i)
        if (ColorBox->itemData(i).value<QColor>() == color)
            index = i;
    if (index < 0) {
        // A colour of its own gets an entry of its own, before "custom colour".
        ColorBox->insertItem(customIndex_, swatch(color), QString(), color);
        // The insertion pushes the custom entry down one place, so the new colour takes its old
        // index and customIndex_ follows it. For example, the first own colour lands at 16 and the
        // custom entry moves to 17.
        index = customIndex_++;
    }
    ColorBox->setCurrentIndex(index);
    updateSample();
}

void CharFontDialog::colorChosen(int index) {
    // Any entry other than the custom one carries its colour as item data.
    if (index != customIndex_) {
        color_ = ColorBox->itemData(index).value<QColor>();
        updateSample();
        return;
    }
    // The prompt opens on the colour in force. On cancel, selectColor(color_) reselects that
    // colour's entry, because activating the custom entry left the box showing it.
    if (const auto custom = prompts_.chooseColor(this, color_))
        selectColor(*custom);
    else
        selectColor(color_);  // back to the colour in force
}

void CharFontDialog::updateSample() {
    const Prompts::FontChoice c = choice();
    QFont font = c.font;
    if (font.pointSizeF() > 96)
        font.setPointSizeF(96);  // the sample stays within its box
    SampleBox->setFont(font);
    QPalette palette = SampleBox->palette();
    palette.setColor(QPalette::WindowText, color_);
    // Light text (lightness above 220) is shown on dark gray so that it stays visible. Any other
    // colour is shown on white.
    palette.setColor(QPalette::Window, color_.lightness() > 220 ? QColor(96, 96, 96) : QColor(Qt::white));
    SampleBox->setPalette(palette);
}

std::optional<Prompts::FontChoice> runCharFontDialog(QWidget *parent, const IniFile *languageSource, Prompts &prompts,
                                                     const Prompts::FontChoice &initial) {
    CharFontDialog dialog(parent, languageSource, prompts);
    // load runs before the dialog is shown, so the dialog opens with `initial`.
    dialog.load(initial);
    // Any result other than Accepted returns nothing, and choice() is read only after OK.
    if (runDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

}  // namespace ru4
