/*
 * Manages document tabs. PageControl watches presses on its tab bar and reports them, so the
 * window can reorder tabs and tell a user's tab choice from the program's own switching. It keeps
 * each tab's highlight as a property of the sheet. DocumentTabs builds each sheet with an editor
 * and a hidden saved-state field whose names derive from the sheet's name, registers both, and
 * later finds them by those names. A tab's caption lives in a sheet property. An editor's content
 * changes go to markChanged, and setSaved moves the field and the highlight together.
 */
#include "documents/document_tabs.h"

#include "i18n/message_table.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/plain_text.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ru4 {

namespace {
constexpr char kCaptionProperty[] = "ru4Caption";
constexpr char kHighlightProperty[] = "ru4Highlighted";
const QColor kHighlightColor(200, 30, 30);

// A lone '&' would be taken as a mnemonic and hidden. Doubling it shows it, so "a&b.txt" becomes
// "a&&b.txt".
QString escapeMnemonic(QString text) { return text.replace(u'&', QLatin1String("&&")); }

// Names wider than this are shortened in the middle; shorter ones are shown whole.
constexpr int kWidestTabText = 320;

// A tab shows the file name of its document; the whole path is its tool tip and its caption.
QString tabText(const QTabBar *bar, const QString &caption) {
    QString name = caption;
    // A caption with no slash, or one ending in a slash, is kept whole. "C:/docs/a.txt" shows as
    // "a.txt".
    const qsizetype slash = caption.lastIndexOf(u'/');
    if (slash >= 0 && slash + 1 < caption.size())
        name = caption.mid(slash + 1);
    name = bar->fontMetrics().elidedText(name, Qt::ElideMiddle, kWidestTabText);
    return escapeMnemonic(name);
}
}  // namespace

// --- PageControl ------------------------------------------------------------------------

PageControl::PageControl(QWidget *parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("PageControl1"));
    setMovable(false);  // reordering follows the press/release rule below
    setUsesScrollButtons(true);
    setDocumentMode(false);
    tabBar()->installEventFilter(this);
    tabBar()->setExpanding(false);
    // Each tab keeps its whole name; the scroll buttons reach the tabs that do not fit.
    tabBar()->setElideMode(Qt::ElideNone);
    // Records the active tab and the pressed tab at the press, so the currentChanged handler below
    // can tell a change caused by this press.
    connect(tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        indexBeforePress_ = currentIndex();
        pressedIndex_ = index;
    });
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Emits only when the change lands on the pressed tab and differs from the tab active
        // before. Changes made by code after a release or a key press find pressedIndex_ at -1 and
        // stay silent.
        if (pressedIndex_ >= 0 && index == pressedIndex_ && index != indexBeforePress_)
            emit userChangedTab();
    });
}

bool PageControl::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tabBar()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The press activates the tab under the pointer (the tab bar does that right after
            // this filter), so that tab is the active one the window remembers.
            auto *me = static_cast<QMouseEvent *>(event);
            const int under = tabBar()->tabAt(me->position().toPoint());
            // A press beside the tabs reports the tab already active.
            emit pressed(under >= 0 ? under : currentIndex());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            const int under = tabBar()->tabAt(me->position().toPoint());
            // Clears the pending press so later switching by code is not reported. The index under
            // the pointer is -1 for a release beside the tabs.
            pressedIndex_ = -1;
            emit released(under);
        } else if (event->type() == QEvent::KeyPress) {
            pressedIndex_ = -1;
        }
    }
    // The filter never consumes an event, so the tab bar still handles every press and release.
    return QTabWidget::eventFilter(watched, event);
}

void PageControl::setHighlighted(int index, bool on) {
    // widget() is null for -1 or an out-of-range index, so those calls do nothing. An invalid
    // QColor gives the tab back its default text colour.
    if (QWidget *w = widget(index)) {
        w->setProperty(kHighlightProperty, on);
        tabBar()->setTabTextColor(index, on ? kHighlightColor : QColor());
    }
}

bool PageControl::isHighlighted(int index) const {
    const QWidget *w = widget(index);
    return w && w->property(kHighlightProperty).toBool();
}

// --- DocumentTabs -----------------------------------------------------------------------

DocumentTabs::DocumentTabs(PageControl *control, ComponentRegistry &registry, const i18n::MessageTable &messages)
    : control_(control), registry_(registry), messages_(messages) {}

QWidget *DocumentTabs::newTab() {
    auto *sheet = new QWidget;
    const QString name = QStringLiteral("T%1").arg(counter_);
    sheet->setObjectName(name);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *editor = new RichEdit(sheet);
    editor->setObjectName(QStringLiteral("Editor") + name);
    layout->addWidget(editor);

    auto *field = new QLineEdit(sheet);
    field->setObjectName(QStringLiteral("Edit") + name);
    field->setVisible(false);
    // A new tab starts not saved and not highlighted, so its first change reaches setSaved in
    // markChanged and highlights it.
    field->setText(QString::fromLatin1(kNotSaved));

    const QString title = messages_.text(4);
    sheet->setProperty(kCaptionProperty, title);
    const int index = control_->addTab(sheet, tabText(control_->tabBar(), title));
    control_->setTabToolTip(index, ui::plainToolTip(title));
    control_->setCurrentIndex(index);

    // Registration makes editorOf and savedFieldOf work, and it happens before editorCreated, so
    // receivers can already look the editor up.
    registry_.add(editor);
    registry_.add(field);
    ++counter_;
    // The editor is the connection's context, so the connection ends when destroyActive deletes
    // the editor.
    connect(editor->document(), &QTextDocument::contentsChanged, editor, [this, sheet] { markChanged(sheet); });
    emit editorCreated(editor, sheet);
    return sheet;
}

void DocumentTabs::destroyActive() {
    QWidget *sheet = activeTab();
    if (!sheet)
        return;
    const int index = control_->currentIndex();
    const int count = control_->count();
    RichEdit *editor = editorOf(sheet);
    QLineEdit *field = savedFieldOf(sheet);
    // The editor and field leave the registry as they are deleted, so no name lookup can return a
    // destroyed widget.
    if (editor) {
        registry_.remove(editor);
        delete editor;
    }
    if (field) {
        registry_.remove(field);
        delete field;
    }
    // The tab to the right becomes active; when the rightmost closes, the first one.
    const int next = index + 1 < count ? index : 0;
    control_->removeTab(index);
    // removeTab does not delete the page widget, so the sheet is deleted here.
    delete sheet;
    if (control_->count() > 0)
        control_->setCurrentIndex(next);
}

RichEdit *DocumentTabs::editorOf(const QWidget *sheet) const {
    // Lookups go by name, so a sheet's objectName must stay as newTab set it.
    return sheet ? registry_.find<RichEdit>(QStringLiteral("Editor") + sheet->objectName()) : nullptr;
}

QLineEdit *DocumentTabs::savedFieldOf(const QWidget *sheet) const {
    return sheet ? registry_.find<QLineEdit>(QStringLiteral("Edit") + sheet->objectName()) : nullptr;
}

QString DocumentTabs::caption(const QWidget *sheet) const {
    return sheet ? sheet->property(kCaptionProperty).toString() : QString();
}

void DocumentTabs::setCaption(QWidget *sheet, const QString &caption) {
    const int index = control_->indexOf(sheet);
    if (index < 0)
        return;
    sheet->setProperty(kCaptionProperty, caption);
    control_->setTabText(index, tabText(control_->tabBar(), caption));
    control_->setTabToolTip(index, ui::plainToolTip(caption));  // a path is shown as it is
}

bool DocumentTabs::isSaved(const QWidget *sheet) const {
    const QLineEdit *field = savedFieldOf(sheet);
    // A sheet without a field counts as not saved.
    return field && field->text() == QLatin1String(kSaved);
}

void DocumentTabs::setSaved(QWidget *sheet, bool saved) {
    if (QLineEdit *field = savedFieldOf(sheet))
        field->setText(QString::fromLatin1(saved ? kSaved : kNotSaved));
    // Every call emits savedStateChanged through setHighlighted, even when nothing changes.
    setHighlighted(sheet, !saved);
}

void DocumentTabs::markChanged(QWidget *sheet) {
    // Every keystroke comes here: only a tab not marked yet is touched.
    if (isSaved(sheet) || !isHighlighted(sheet))
        setSaved(sheet, false);
}

void DocumentTabs::setHighlighted(QWidget *sheet, bool on) {
    // For a sheet not in the control, indexOf gives -1: nothing is highlighted, but the signal is
    // still emitted.
    control_->setHighlighted(control_->indexOf(sheet), on);
    emit savedStateChanged(sheet);
}

bool DocumentTabs::isHighlighted(const QWidget *sheet) const {
    return control_->isHighlighted(control_->indexOf(const_cast<QWidget *>(sheet)));
}

// Compares with the title of the language in force at this call.
bool DocumentTabs::isUntitled(const QWidget *sheet) const { return caption(sheet) == messages_.text(4); }

void DocumentTabs::moveTab(int from, int to) {
    // Out-of-range or equal indexes leave the order unchanged.
    if (from < 0 || to < 0 || from >= count() || to >= count() || from == to)
        return;
    control_->tabBar()->moveTab(from, to);
}

}  // namespace ru4
