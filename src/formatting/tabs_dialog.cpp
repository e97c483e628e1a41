/*
 * A tab stop dialog that keeps its stops in entries_, each a position in whole points with an
 * alignment and a leader value, beside a list widget holding one blank item per entry. A delegate
 * draws row i from itemText(i), so a change of unit only needs a repaint and never touches the
 * items. Set parses the edit's text with parseTabPosition, updates or inserts the entry at its
 * lower bound, then selectEntry. selectEntry moves the list's current row with selecting_ raised,
 * so the row-change handler does not run, and then showEntry fills the edit and the radios.
 * Commands run through guard_, which reports a thrown Error through prompts in the language file's
 * wording.
 */
#include "formatting/tabs_dialog.h"

#include "formatting/format_dialogs.h"
#include "i18n/language.h"
#include "platform/error/error.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ru4 {

namespace {

// Index order is the unit number the combo box stores, so it must not change. Example: 2.5 cm is
// 2.5 * 28.3464567 = 70.87, which parses to 71 points.
constexpr TabUnit kUnits[kTabUnitCount] = {
    {"in", "Inches", 72},
    {"cm", "Centimeters", 28.3464567},
    {"mm", "Millimeters", 2.83464567},
    {"pt", "Points", 1},
    {"pi", "Picas", 12},
};

// The leader radios in value order; the value 4 has none.
constexpr int kLeaderValues[5] = {0, 1, 2, 3, 5};

// Only code units up to 32 (space and control characters) count; other Unicode spaces are kept.
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

// Empty or all-control text yields an empty string, which the number parse then rejects.
QString trimControls(const QString &text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isTrimmed(text[start]))
        ++start;
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Checks radio index of the group (none for -1), without the group's exclusivity getting in
// the way of unchecking them all.
void checkRadio(QRadioButton *const (&radios)[5], int index) {
    // An index outside 0..4 leaves every button unchecked; showEntry relies on this for an unknown
    // leader, where the find yields 5.
    for (int i = 0; i < 5; ++i) {
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(i == index);
        radios[i]->setAutoExclusive(true);
    }
}

// Callers map the -1 of an unchecked group to value 0.
int firstChecked(QRadioButton *const (&radios)[5]) {
    for (int i = 0; i < 5; ++i)
        if (radios[i]->isChecked())
            return i;
    return -1;
}

// The list box is drawn from the entries; its items' own texts play no part.
class TabItemDelegate : public QStyledItemDelegate {
public:
    // Parented to the form, so the form_ pointer lives as long as the delegate.
    explicit TabItemDelegate(TTabsForm *form) : QStyledItemDelegate(form), form_(form) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = option.palette;
        painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        // The text is inset 2 pixels from the left and top; the height comes from sizeHint, not
        // from the text.
        const QRect r = option.rect.adjusted(2, 2, 0, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignTop, form_->itemText(index.row()));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 16}; }

private:
    TTabsForm *form_;
};

}  // namespace

// An out-of-range index is clamped, so -1 gives inches and 7 gives picas.
const TabUnit &tabUnit(int index) { return kUnits[std::clamp(index, 0, kTabUnitCount - 1)]; }

// Example: 71 points in cm is 2.5047; off a whole number by 0.495, but 25.047 is within 0.05 of
// 25, so one decimal: "2.5 cm". 72 points in inches is exactly 1: "1 in".
QString formatTabPosition(int points, int unit) {
    const TabUnit &u = tabUnit(unit);
    const double value = points / u.pointsPerUnit;
    int decimals = 2;
    if (std::abs(value - std::round(value)) < 0.005)
        decimals = 0;
    else if (std::abs(10 * value - std::round(10 * value)) < 0.05)
        decimals = 1;
    // Uses the system locale's decimal separator, as parseTabPosition does, so a shown position
    // reads back.
    return QLocale::system().toString(value, 'f', decimals) + u' ' + QString::fromLatin1(u.abbreviation);
}

// Every abbreviation is two characters, so only the last two are compared. Example: "5IN" gives
// unit 0, number "5", 360 points. On failure points is left unchanged.
bool parseTabPosition(const QString &text, int currentUnit, int &points) {
    QString number = trimControls(text);
    int unit = std::clamp(currentUnit, 0, kTabUnitCount - 1);
    if (number.size() >= 2) {
        const QString tail = number.right(2);
        for (int i = 0; i < kTabUnitCount; ++i) {
            if (tail.compare(QLatin1String(kUnits[i].abbreviation), Qt::CaseInsensitive) == 0) {
                unit = i;
                number = trimControls(number.left(number.size() - 2));
                break;
            }
        }
    }
    QLocale locale = QLocale::system();
    // With group separators rejected, "1,000" in an English locale fails instead of reading as
    // 1000.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(number, &ok);
    // Guards against infinity or NaN, should the locale's parse return them.
    if (!ok || !std::isfinite(value))
        return false;
    // Nearest whole point, halves to the even neighbour (the default rounding mode).
    const double rounded = std::nearbyint(value * kUnits[unit].pointsPerUnit);
    // A huge value such as 1e308 inches overflows to infinity and fails here, so the cast below
    // only ever gets an int-sized value.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        return false;
    points = static_cast<int>(rounded);
    return true;
}

// -------------------------------------------------------------------------------------------

TTabsForm::TTabsForm(QWidget *parent, Prompts &prompts, const QString &caption, const IniFile *languageSource,
                     int controlVersion)
    : QDialog(parent), controlVersion_(controlVersion), guard_(prompts, this, caption) {
    // applyWindowTexts finds its targets by object name, matching the root's own name too, so this
    // name and those of the controls below are the keys the language texts are set by.
    setObjectName(QStringLiteral("TabsForm"));
    guard_.setErrorText([languageSource](const Error &e) { return i18n::errorMessage(languageSource, e); });
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
    // Fixed size: all children are placed by absolute geometry, with no layouts.
    setFixedSize(288, 319);

    auto *positionLabel = new QLabel(QStringLiteral("&Tab stop position:"), this);
    positionLabel->setObjectName(QStringLiteral("StaticText5"));
    positionLabel->setGeometry(8, 8, 132, 16);
    edtTabStopPosition = new QLineEdit(this);
    edtTabStopPosition->setObjectName(QStringLiteral("edtTabStopPosition"));
    edtTabStopPosition->setGeometry(8, 26, 132, 21);
    // The filter lets Up, Down and Enter reach edtTabStopPositionKeyDown before the edit handles
    // them.
    edtTabStopPosition->installEventFilter(this);
    positionLabel->setBuddy(edtTabStopPosition);

    lsbTabStopPositions = new QListWidget(this);
    lsbTabStopPositions->setObjectName(QStringLiteral("lsbTabStopPositions"));
    lsbTabStopPositions->setGeometry(8, 50, 132, 122);
    lsbTabStopPositions->setFocusPolicy(Qt::ClickFocus);  // not reachable with the Tab key
    lsbTabStopPositions->setUniformItemSizes(true);
    lsbTabStopPositions->setItemDelegate(new TabItemDelegate(this));

    auto *unitLabel = new QLabel(QStringLiteral("&Measurement units:"), this);
    unitLabel->setObjectName(QStringLiteral("StaticText4"));
    unitLabel->setGeometry(150, 8, 132, 16);
    cmbMeasurementUnits = new QComboBox(this);
    cmbMeasurementUnits->setObjectName(QStringLiteral("cmbMeasurementUnits"));
    cmbMeasurementUnits->setGeometry(150, 26, 130, 21);
    unitLabel->setBuddy(cmbMeasurementUnits);

    auto *alignmentLabel = new QLabel(QStringLiteral("Alignment"), this);
    alignmentLabel->setObjectName(QStringLiteral("StaticText1"));
    alignmentLabel->setGeometry(150, 56, 132, 16);
    auto *alignmentPanel = new QWidget(this);
    alignmentPanel->setObjectName(QStringLiteral("AlignmentPanel"));
    alignmentPanel->setGeometry(158, 74, 124, 98);
    const char *alignments[] = {"&Left", "&Center", "&Right", "&Decimal", "&Bar"};
    for (int i = 0; i < 5; ++i) {
        rbtAlignment[i] = new QRadioButton(QString::fromLatin1(alignments[i]), alignmentPanel);
        rbtAlignment[i]->setObjectName(QStringLiteral("rbtAlignment%1").arg(i + 1));
        rbtAlignment[i]->setGeometry(0, i * 19, 124, 18);
        // toggled fires for the button losing its check and for the one gaining it, including
        // checks made by checkRadio, so leader enabling is re-evaluated on each change.
        connect(rbtAlignment[i], &QRadioButton::toggled, this, [this] { AlignmentClick(); });
    }

    auto *leaderLabel = new QLabel(QStringLiteral("Leader"), this);
    leaderLabel->setObjectName(QStringLiteral("StaticText3"));
    leaderLabel->setGeometry(8, 180, 132, 16);
    auto *leaderPanel = new QWidget(this);
    leaderPanel->setObjectName(QStringLiteral("LeaderPanel"));
    leaderPanel->setGeometry(16, 198, 108, 98);
    // Radio i stands for leader kLeaderValues[i], so the fifth radio is value 5.
    const char *leaders[] = {"&1 None", "&2 .......", "&3 -------", "&4 ____", "&5 ===="};
    for (int i = 0; i < 5; ++i) {
        rbtLeader[i] = new QRadioButton(QString::fromLatin1(leaders[i]), leaderPanel);
        rbtLeader[i]->setObjectName(QStringLiteral("rbtLeader%1").arg(i + 1));
        rbtLeader[i]->setGeometry(0, i * 19, 108, 18);
    }

    actSet = new QAction(QStringLiteral("&Set"), this);
    actSet->setObjectName(QStringLiteral("actSet"));
    actClear = new QAction(QStringLiteral("Cl&ear"), this);
    actClear->setObjectName(QStringLiteral("actClear"));
    actClearAll = new QAction(QStringLiteral("Clear &All"), this);
    actClearAll->setObjectName(QStringLiteral("actClearAll"));
    actOK = new QAction(QStringLiteral("OK"), this);
    actOK->setObjectName(QStringLiteral("actOK"));
    actCancel = new QAction(QStringLiteral("Cancel"), this);
    actCancel->setObjectName(QStringLiteral("actCancel"));
    // Through the guard, an Error thrown by a command such as Set is shown to the user instead of
    // leaving the slot.
    guard_.connect(actSet, [this] { actSetExecute(); });
    guard_.connect(actClear, [this] { actClearExecute(); });
    guard_.connect(actClearAll, [this] { actClearAllExecute(); });
    guard_.connect(actOK, [this] { actOKExecute(); });
    guard_.connect(actCancel, [this] { actCancelExecute(); });
    bindButton("Button1", actSet, QRect(150, 180, 130, 25));
    bindButton("Button2", actClear, QRect(150, 210, 130, 25));
    bindButton("Button3", actClearAll, QRect(150, 240, 130, 25));
    // Each button has autoDefault off, so OK stays the default button when another button has
    // focus.
    bindButton("Button4", actOK, QRect(126, 286, 75, 25))->setDefault(true);
    bindButton("Button5", actCancel, QRect(205, 286, 75, 25));

    // Below version 3 only Left and None stay enabled here; AlignmentClick later disables every
    // leader radio for these versions.
    if (controlVersion_ < 3) {
        for (int i = 1; i < 5; ++i) {
            rbtLeader[i]->setEnabled(false);
            rbtAlignment[i]->setEnabled(false);
        }
    }
    // The units, sorted by name, each carrying its index; the current unit is centimetres.
    QList<int> order = {0, 1, 2, 3, 4};
    // Sorted by name the rows are Centimeters, Inches, Millimeters, Picas, Points, carrying data
    // 1, 0, 2, 4, 3, so rows are looked up by data, never by position.
    std::sort(order.begin(), order.end(), [](int a, int b) { return qstrcmp(kUnits[a].name, kUnits[b].name) < 0; });
    for (int i : order)
        cmbMeasurementUnits->addItem(QString::fromLatin1(kUnits[i].name), i);
    unit_ = 1;
    cmbMeasurementUnits->setCurrentIndex(cmbMeasurementUnits->findData(unit_));
    // activated fires only for a user's choice, not for the setCurrentIndex above.
    connect(cmbMeasurementUnits, &QComboBox::activated, this,
            [this] { guard_.run([this] { cmbMeasurementUnitsChange(); }); });
    // itemClicked also covers a click on the row that is already current, which emits no row
    // change.
    connect(lsbTabStopPositions, &QListWidget::itemClicked, this,
            [this] { guard_.run([this] { lsbTabStopPositionsClick(); }); });
    // currentRowChanged covers keyboard moves; selecting_ mutes it while selectEntry or a removal
    // changes the row, where showEntry is called explicitly or not wanted.
    connect(lsbTabStopPositions, &QListWidget::currentRowChanged, this, [this] {
        if (!selecting_)
            guard_.run([this] { lsbTabStopPositionsClick(); });
    });
    connect(edtTabStopPosition, &QLineEdit::textChanged, this, [this] { IsTabStopFilled(); });

    // Texts are applied only after every named control exists; IsTabStopFilled then disables Set
    // and Clear for the empty edit.
    FormCreate(languageSource);
    IsTabStopFilled();
}

TTabsForm::~TTabsForm() = default;

// The button's text is copied from the action once; its enabled state follows the action through
// the changed signal.
QPushButton *TTabsForm::bindButton(const char *name, QAction *action, const QRect &geometry) {
    auto *button = new QPushButton(action->text(), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, [action] { click(action); });
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

void TTabsForm::FormCreate(const IniFile *languageSource) {
    i18n::applyWindowTexts(this, i18n::TextWindow::TabStopsDialog, languageSource);
    // The window title is left empty even if the language texts set one.
    setWindowTitle(QString());
}

// Positions round to the nearest point, halves away from zero. Entries are appended, so this is
// meant for one call on a new dialog. With no stops the defaults Left and None are shown, else the
// first entry.
void TTabsForm::load(const ParagraphAttributes &attributes) {
    for (const text::TabStop &stop : attributes.tabs) {
        entries_.append({static_cast<int>(std::lround(stop.position)), static_cast<int>(stop.alignment),
                         static_cast<int>(stop.leader)});
        lsbTabStopPositions->addItem(QString());
    }
    if (entries_.isEmpty()) {
        edtTabStopPosition->clear();
        checkRadio(rbtLeader, 0);
        checkRadio(rbtAlignment, 0);
        AlignmentClick();
    } else {
        selectEntry(0);
    }
}

// Entries keep their order; the int fields are cast back to the paragraph's enum types.
QList<text::TabStop> TTabsForm::tabStops() const {
    QList<text::TabStop> stops;
    for (const TTabObj &e : entries_)
        stops.append({static_cast<double>(e.position), static_cast<text::TabAlignment>(e.alignment),
                      static_cast<text::TabLeader>(e.leader)});
    return stops;
}

// No checked alignment reads as 0, left.
int TTabsForm::chosenAlignment() const { return std::max(0, firstChecked(rbtAlignment)); }

// Maps the radio index through kLeaderValues; none checked gives 0.
int TTabsForm::chosenLeader() const {
    const int i = firstChecked(rbtLeader);
    return i < 0 ? 0 : kLeaderValues[i];
}

// An out-of-range row gives an empty text, so the delegate can draw a row whose entry is gone.
QString TTabsForm::itemText(int i) const {
    return i >= 0 && i < entries_.size() ? formatTabPosition(entries_[i].position, unit_) : QString();
}

// An invalid index clears the edit. Focus moves from the list to the edit so typing goes on there;
// select-all runs only when visible, so load before showing moves no focus.
void TTabsForm::showEntry(int i) {
    if (i < 0 || i >= entries_.size()) {
        edtTabStopPosition->clear();
        if (lsbTabStopPositions->hasFocus())
            edtTabStopPosition->setFocus();
        return;
    }
    const TTabObj &e = entries_[i];
    edtTabStopPosition->setText(formatTabPosition(e.position, unit_));
    checkRadio(rbtLeader, int(std::find(std::begin(kLeaderValues), std::end(kLeaderValues), e.leader) -
                              std::begin(kLeaderValues)));
    checkRadio(rbtAlignment, e.alignment >= 0 && e.alignment < 5 ? e.alignment : -1);
    AlignmentClick();
    if (isVisible()) {
        if (lsbTabStopPositions->hasFocus())
            edtTabStopPosition->setFocus();
        edtTabStopPosition->selectAll();
    }
}

// setCurrentRow(-1) drops the current row, but a selection can remain, hence clearSelection.
void TTabsForm::selectEntry(int i) {
    selecting_ = true;
    lsbTabStopPositions->setCurrentRow(i);
    if (i < 0)
        lsbTabStopPositions->clearSelection();
    selecting_ = false;
    showEntry(i);
}

// Invalid text throws InvalidTabStop for the guard to report. An existing position is updated in
// place; otherwise a blank item is appended, since items are drawn by row. Example: entries 36 and
// 72, set 50: index 1, entries 36, 50, 72, row 1 selected.
void TTabsForm::actSetExecute() {
    int position = 0;
    if (!parseTabPosition(edtTabStopPosition->text(), unit_, position))
        throw Error(ErrorKey::InvalidTabStop);
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), position,
                                     [](const TTabObj &e, int p) { return e.position < p; });
    const int index = int(at - entries_.begin());
    if (at != entries_.end() && at->position == position) {
        at->alignment = chosenAlignment();
        at->leader = chosenLeader();
    } else {
        entries_.insert(index, {position, chosenAlignment(), chosenLeader()});
        lsbTabStopPositions->addItem(QString());
    }
    // The items' own texts do not change, so the viewport is repainted to show the entries.
    lsbTabStopPositions->viewport()->update();
    selectEntry(index);
}

// Clears only when the current row is also selected; the next entry then takes the row, or the
// previous one when the last was removed. Example: three entries, clear index 2, select 1.
// Otherwise nothing is removed and the edit is cleared.
void TTabsForm::actClearExecute() {
    const int index = lsbTabStopPositions->currentRow();
    const bool selected = index >= 0 && index < entries_.size() && lsbTabStopPositions->item(index)->isSelected();
    if (selected) {
        entries_.removeAt(index);
        selecting_ = true;
        // Removing the current item emits a row change, which selecting_ mutes.
        delete lsbTabStopPositions->takeItem(index);
        selecting_ = false;
        lsbTabStopPositions->viewport()->update();
    }
    selectEntry(selected ? std::min(index, int(entries_.size()) - 1) : -1);
}

void TTabsForm::actClearAllExecute() {
    entries_.clear();
    selecting_ = true;
    lsbTabStopPositions->clear();
    selecting_ = false;
    selectEntry(-1);
}

// Clear is enabled by the edit's text, though it acts on the list's selection.
void TTabsForm::IsTabStopFilled() {
    const bool filled = !edtTabStopPosition->text().isEmpty();
    actSet->setEnabled(filled);
    actClear->setEnabled(filled);
}

// Below version 3 every leader radio stays disabled, None included.
void TTabsForm::AlignmentClick() {
    // A bar tab has no leader.
    const bool leaders = controlVersion_ >= 3 && !rbtAlignment[4]->isChecked();
    for (QRadioButton *r : rbtLeader)
        r->setEnabled(leaders);
}

// Entries stay in points; only the list is repainted and the edit refilled in the new unit.
// Example: 72 points reads "2.54 cm", then "1 in".
void TTabsForm::cmbMeasurementUnitsChange() {
    bool ok = false;
    const int unit = cmbMeasurementUnits->currentData().toInt(&ok);
    if (!ok || unit < 0 || unit >= kTabUnitCount)
        return;
    unit_ = unit;
    lsbTabStopPositions->viewport()->update();
    showEntry(lsbTabStopPositions->currentRow());
}

void TTabsForm::lsbTabStopPositionsClick() { showEntry(lsbTabStopPositions->currentRow()); }

// Down stays on the last row, Up on the first; with no entries Down selects -1, Up selects 0, and
// both just clear the edit. Alt with the arrows is left to the edit. Enter is consumed, so the
// default OK button does not fire.
bool TTabsForm::edtTabStopPositionKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const int current = lsbTabStopPositions->currentRow();
    const int last = int(entries_.size()) - 1;
    if (key == Qt::Key_Down && !(modifiers & Qt::AltModifier)) {
        selectEntry(std::min(current + 1, last));
        return true;
    }
    if (key == Qt::Key_Up && !(modifiers & Qt::AltModifier)) {
        selectEntry(std::max(current - 1, 0));
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        click(actSet);  // the dialog stays open
        return true;
    }
    return false;
}

// Only key presses on the edit are handled; all other events pass on.
bool TTabsForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edtTabStopPosition && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (edtTabStopPositionKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Uses the default control version 3. The attributes change only on OK; Cancel leaves their tab
// stops untouched.
bool runTabsDialog(QWidget *parent, Prompts &prompts, const QString &caption, const IniFile *languageSource,
                   ParagraphAttributes &attributes) {
    TTabsForm dialog(parent, prompts, caption, languageSource);
    dialog.load(attributes);
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    attributes.tabs = dialog.tabStops();
    return true;
}

}  // namespace ru4
