/*
 * Builds the main window from tables and wires it up. kMenus becomes the menu bar, whose items are
 * kept in items_ and menus_ under lower-cased names, and the tool bar buttons and pop-up items
 * forward to those menu items through click. The constructor's order matters. Menus must exist
 * before buttons look them up, the page control must exist before DocumentTabs receives it, and
 * files_ must exist before connectHandlers captures it. The subsystems are made last, once the
 * window is complete, and the destructor removes them first.
 */
#include "app/main_window.h"

#include "documents/document_files.h"
#include "i18n/language_keys.h"
#include "platform/error/error.h"
#include "documents/document_tabs.h"
#include "documents/subsystems.h"
#include "platform/inifile/inifile.h"
#include "platform/richedit/rich_edit.h"
#include "platform/shell/shell.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace ru4 {

namespace {

// One entry of a menu table. The name serves as the object name, as the key in items_ and, without
// its trailing digits, as the initial caption. A name of "-" adds a separator instead of an item.
struct MenuItem {
    const char *name;
    const char *shortcut;
    bool disabledAtStart;
    const char *submenuOf = nullptr;  // items of a submenu name the submenu
};

// A top-level menu: its name, used like an item name, and its entries in display order.
struct MenuSpec {
    const char *name;
    std::initializer_list<MenuItem> items;
};

// Menus and their items in order, with shortcuts and the initial enabled state. Captions come
// from the language texts; the design caption is the name without its number.
const MenuSpec kMenus[] = {
    {"Soubor1",
     {{"Noveokno1", "Ctrl+N", false},
      {"Otevrit1", "Ctrl+O", false},
      {"Otevritslozkyzjednohosouboru1", "", false},
      {"-", "", false},
      {"Ulozit1", "Ctrl+S", true},
      {"Ulozitjako1", "Shift+Ctrl+S", true},
      {"Ulozitjestejinam1", "", true},
      {"Ulozitoznacene1", "", true},
      {"Ulozitslozkyjakojedensoubor1", "", true},
      {"-", "", false},
      {"DoBMP1", "", true},
      {"DoHTML1", "", true},
      {"Dowordu1", "", true},
      {"DoOpenOffice1", "", true},
      {"-", "", false},
      {"Sifrovatulozenysoubor1", "", false},
      {"Konvert1", "", false},
      {"oAnsi1", "", false, "Konvert1"},
      {"oUTF81", "", false, "Konvert1"},
      {"oUTF161", "", false, "Konvert1"},
      {"-", "", false},
      {"Nastavenitisku1", "", true},
      {"Nahled1", "", true},
      {"nahled501", "", false},
      {"tisk1", "Ctrl+P", true},
      {"-", "", false},
      {"Najitsoubor1", "", false},
      {"-", "", false},
      {"Konec1", "Alt+F4", false}}},
    {"Upravy1",
     {{"Zpet1", "Ctrl+Z", true},
      {"Odvolatzpet1", "Ctrl+Y", true},
      {"-", "", false},
      {"Vsechnavelka1", "", true},
      {"Vsechnamala1", "", true},
      {"UTF81", "", true},
      {"Ansi1", "", true},
      {"-", "", false},
      {"Vyjmout1", "", true},
      {"Kopirovat1", "", true},
      {"Vlozit1", "", true},
      {"Vlozitspecial1", "", true},
      {"Oznacitvse1", "Ctrl+A", true},
      {"Vymazat1", "", true},
      {"Vycistit1", "Ctrl+Del", true},
      {"-", "", false},
      {"Datum1", "F5", true},
      {"-", "", false},
      {"Najit1", "Ctrl+F", true},
      {"Najitdalsi1", "F3", true},
      {"Nahradit1", "Ctrl+H", true}}},
    {"Format1",
     {{"Pismo1", "", true},
      {"Pridatznak1", "", true},
      {"Paragraph1", "", true},
      {"tabulatory1", "", true},
      {"-", "", false},
      {"Kontrolaslov2", "F8", true},
      {"Pravopis1", "F7", true},
      {"-", "", false},
      {"Pocetznaku1", "", true},
      {"Pocetslov1", "", true}}},
    {"Zarovnat1", {{"Vlevo1", "", true}, {"Centralizovat1", "", true}, {"Vpravo1", "", true}}},
    {"Pridat1", {{"Objekt1", "", true}, {"Obrazek1", "", true}, {"Infooobjektu1", "", true}, {"tabulka1", "", true}}},
    {"Okna1", {{"Zavrit1", "Alt+F2", true}, {"Zavritvse1", "Alt+F3", true}, {"Pocetlistu1", "", false}}},
    {"Nastaveni1",
     {{"Jazyky1", "", false},
      {"cesky1", "", false, "Jazyky1"},
      {"slovensky1", "", false, "Jazyky1"},
      {"Anglicky1", "", false, "Jazyky1"},
      {"Pridat2", "", false, "Jazyky1"},
      {"Panel11", "", false},
      {"Panel21", "", false},
      {"Zobrazinfo1", "", false},
      {"-", "", false},
      {"Nastaveniprogramu1", "", false}}},
    {"Specialni1", {{"Kalkulacka1", "", false}}},
    {"Knihovna1", {{"Otevrit3", "", false}}},
    {"Napoveda1", {{"Oprogramu1", "", false}, {"Novaverze1", "", false}}},
};

// Strips every trailing digit, not just one. For example, "Soubor1" becomes "Soubor", "Panel11"
// becomes "Panel" and "oUTF81" becomes "oUTF". A name made only of digits gives an empty caption.
QString designCaption(const char *name) {
    QString s = QString::fromLatin1(name);
    while (!s.isEmpty() && s.back().isDigit())
        s.chop(1);
    return s;
}

// Entries whose names appear here become submenus rather than actions. Each one must come before
// the items that name it in submenuOf, because those items look it up in menus_ as they are added.
const char *const kSubmenus[] = {"Konvert1", "Jazyky1"};

}  // namespace

// options.prompts is dereferenced for guard_ here, so it must not be null.
TForm1::TForm1(Options options)
    : paths_(std::move(options.paths)),
      prompts_(options.prompts),
      shell_(std::move(options.shell)),
      arguments_(std::move(options.arguments)),
      guard_(*options.prompts, this, QString::fromLatin1(kProgramCaption)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kProgramCaption));
    // Errors are put into words in the language chosen when they are shown.
    guard_.setErrorText([this](const Error &e) { return i18n::errorMessage(languageSource(), e); });
    // The program ends when this window closes (endProgram), not when Qt finds no window left
    // open: that would cut short a message shown while the program closes, and a tool window
    // of its own would keep the program running without a main window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Labels and message boxes show their texts as they stand, never as markup.
    ui::showLabelsAsPlainText();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    // The design font; where Tahoma is missing the desktop's sans-serif face stands in.
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Design size and position. FormCreate later moves the window to the stored position and
    // window state.
    resize(673, 553);
    move(216, 111);
    // The callback reads files_ only when it runs, so the files_ created further down is the one
    // it uses.
    if (!shell_)
        shell_ = std::make_unique<DesktopShell>([this](const QString &path) {
            guard_.run([this, path] { files_->openHandedOverPath(path); });
        });

    // buildMenus must run before buildToolBars, since addButton reads each linked menu item's
    // enabled state.
    buildMenus();
    buildToolBars();
    buildFormatBar();
    buildBody();

    // Needs pageControl_, which buildBody creates.
    tabs_ = std::make_unique<DocumentTabs>(pageControl_, registry_, messages_);
    files_ = std::make_unique<DocumentFiles>(*this);
    connect(tabs_.get(), &DocumentTabs::editorCreated, this, &TForm1::wireEditor);
    // Saves in background tabs leave the status bar alone; only a change on the active tab updates
    // the modified mark.
    connect(tabs_.get(), &DocumentTabs::savedStateChanged, this, [this](QWidget *sheet) {
        if (sheet == tabs_->activeTab())
            SetModified(activeTabMarked());
    });
    // Runs after files_ exists, because the file handlers capture files_.get().
    connectHandlers();
    registry_.add(this);
    // Each registered factory receives the fully built window. The resulting objects are owned by
    // subsystems_ and destroyed before the rest of the window.
    for (const RegisteredSubsystem &s : registeredSubsystems())
        subsystems_.push_back(s.factory(*this));
}

TForm1::~TForm1() {
    // Subsystems go first, while the window they refer to is whole.
    subsystems_.clear();
}

RichEdit *TForm1::activeEditor() const { return tabs_->activeEditor(); }

// Case-insensitive, because keys are stored lower-cased: "zobrazinfo1" finds Zobrazinfo1. An
// unknown name gives nullptr.
QAction *TForm1::item(const QString &name) const { return items_.value(name.toLower()); }

QMenu *TForm1::menu(const QString &name) const { return menus_.value(name.toLower()); }

// Items are owned by the window, not the menu. Inserting a name that is already present replaces
// the earlier entry in items_, so the last one added wins the lookup.
QAction *TForm1::addItem(QMenu *menu, const char *name, const QString &shortcut, bool disabled) {
    auto *action = new QAction(designCaption(name), this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setEnabled(!disabled);
    menu->addAction(action);
    items_.insert(action->objectName().toLower(), action);
    return action;
}

void TForm1::buildMenus() {
    for (const MenuSpec &spec : kMenus) {
        // The object name keeps the digits, so menu("Okna1") finds this menu while its caption
        // reads "Okna".
        QMenu *m = menuBar()->addMenu(designCaption(spec.name));
        m->setObjectName(QString::fromLatin1(spec.name));
        menus_.insert(m->objectName().toLower(), m);
        for (const MenuItem &it : spec.items) {
            if (QLatin1String(it.name) == QLatin1String("-")) {
                m->addSeparator();
                continue;
            }
            // A submenu entry adds only the submenu. Its items come as separate entries that name
            // it in submenuOf.
            if (std::find_if(std::begin(kSubmenus), std::end(kSubmenus), [&](const char *s) {
                    return qstrcmp(s, it.name) == 0;
                }) != std::end(kSubmenus)) {
                QMenu *sub = m->addMenu(designCaption(it.name));
                sub->setObjectName(QString::fromLatin1(it.name));
                menus_.insert(sub->objectName().toLower(), sub);
                continue;
            }
            // A submenuOf name missing from menus_ gives a null target, so the order rule on
            // kSubmenus must hold.
            QMenu *target = it.submenuOf ? menus_.value(QString::fromLatin1(it.submenuOf).toLower()) : m;
            addItem(target, it.name, QString::fromLatin1(it.shortcut), it.disabledAtStart);
        }
    }
    // Checked by default; FormCreate replaces this with the stored setting.
    item(QStringLiteral("Zobrazinfo1"))->setCheckable(true);
    item(QStringLiteral("Zobrazinfo1"))->setChecked(true);
    // Their check marks are set from the bars' visibility each time the settings menu opens.
    item(QStringLiteral("Panel11"))->setCheckable(true);
    item(QStringLiteral("Panel21"))->setCheckable(true);

    // The pop-up menu of the window and the tab control.
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    // The trailing "2" keeps these names apart from the main menu's items while the captions
    // match: "Zavrit2" shows "Zavrit". connectHandlers makes each one run its main menu
    // counterpart.
    for (const char *name : {"Zavrit2", "Zavritvse2", "Pocetlistu2", "-", "NoveOkno2", "Otevrit2"}) {
        if (QLatin1String(name) == QLatin1String("-"))
            popupMenu_->addSeparator();
        else
            addItem(popupMenu_, name, QString(), false);
    }
}

// The icon comes from the resource ":/icons/<icon>.svg". The button is also stored in items_, so
// item("SaveBtn") finds it.
QAction *TForm1::addButton(QToolBar *bar, const char *name, const char *icon, const char *hint, const char *itemName) {
    auto *action = new QAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))), designCaption(name), this);
    action->setObjectName(QString::fromLatin1(name));
    // A hint is "tool tip|long hint".
    const QString h = QString::fromLatin1(hint);
    // "Open|" gives the tool tip "Open" and an empty status tip. "New", which has no bar, gives
    // "New" for both sections' first part and an empty second part.
    action->setToolTip(ui::plainToolTip(h.section(u'|', 0, 0)));
    action->setStatusTip(h.section(u'|', 1));
    bar->addAction(action);
    items_.insert(action->objectName().toLower(), action);
    // A button created without an item name gets neither a click handler nor linked enablement
    // here.
    if (itemName) {
        const QString target = QString::fromLatin1(itemName);
        // A button never acts itself: it runs its menu item's click, and it is enabled exactly
        // when its menu item is.
        connect(action, &QAction::triggered, this, [this, target] { click(item(target)); });
        // This lookup must succeed, so the named menu item has to exist already.
        QAction *menuItem = item(target);
        action->setEnabled(menuItem->isEnabled());
        connect(menuItem, &QAction::enabledChanged, action, &QAction::setEnabled);
    }
    return action;
}

void TForm1::buildToolBars() {
    speedBar_ = new QToolBar(this);
    speedBar_->setObjectName(QStringLiteral("SpeedBar"));
    speedBar_->setMovable(false);
    speedBar_->setFloatable(false);
    speedBar_->setIconSize(QSize(20, 20));
    // The fixed height holds the 20-pixel icons plus their frames.
    speedBar_->setFixedHeight(31);
    addToolBar(Qt::TopToolBarArea, speedBar_);
    // Section "File".
    addButton(speedBar_, "NewBtn", "new", "New", "Noveokno1");
    addButton(speedBar_, "OpenBtn", "open", "Open|", "Otevrit1");
    addButton(speedBar_, "SaveBtn", "save", "Save|", "Ulozit1");
    addButton(speedBar_, "PrintBtn", "print", "Print|", "tisk1");
    speedBar_->addSeparator();
    // Section "Edit".
    addButton(speedBar_, "CutBtn", "cut", "Cut|", "Vyjmout1");
    addButton(speedBar_, "CopyBtn", "copy", "Copy|", "Kopirovat1");
    addButton(speedBar_, "PasteBtn", "paste", "Paste|", "Vlozit1");
    addButton(speedBar_, "UndoBtn", "undo", "Undo|", "Zpet1");
    addButton(speedBar_, "RedoBtn", "redo", "Redo|", "Odvolatzpet1");
    addButton(speedBar_, "FindBtn", "find", "Find|", "Najit1");
    // The next tool bar added to the top area starts on a new row below this one.
    addToolBarBreak(Qt::TopToolBarArea);
}

void TForm1::buildBody() {
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ruler_ = new QWidget(central);
    ruler_->setObjectName(QStringLiteral("Ruler"));
    ruler_->setFixedHeight(27);
    layout->addWidget(ruler_);

    // Hidden until a long operation shows it. Progress runs from 0 to 100.
    gauge_ = new ProgressGauge(central);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setFixedHeight(20);
    gauge_->setMaximum(100);
    gauge_->hide();
    layout->addWidget(gauge_);

    pageControl_ = new PageControl(central);
    // Stretch factor 1 gives the tab control all the height the ruler and gauge leave free.
    layout->addWidget(pageControl_, 1);
    setCentralWidget(central);

    // The panels, from left: a fixed 60-pixel modified mark, the info text taking the spare width,
    // and the encoding kept at the right edge.
    statusModified_ = new QLabel(this);
    statusModified_->setObjectName(QStringLiteral("StatusBarPanel0"));
    statusModified_->setFixedWidth(60);
    statusInfo_ = new QLabel(this);
    statusInfo_->setObjectName(QStringLiteral("StatusBarPanel1"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setFixedHeight(19 + 4);
    statusBar()->addWidget(statusModified_);
    statusBar()->addWidget(statusInfo_, 1);
    statusEncoding_ = new QLabel(this);
    statusEncoding_->setObjectName(QStringLiteral("StatusBarPanel2"));
    statusBar()->addPermanentWidget(statusEncoding_);

    // Right-clicking either the window or the tab control opens the same pop-up menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    pageControl_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto showPopup = [this](QWidget *source, const QPoint &pos) {
        // The pop-up handler runs first, so it can update the items before the menu appears.
        PopupMenu1Popup();
        // pos is in the coordinates of the widget that raised the request, so that widget maps it
        // to the screen.
        popupMenu_->popup(source->mapToGlobal(pos));
    };
    connect(this, &QWidget::customContextMenuRequested, this, [this, showPopup](const QPoint &p) { showPopup(this, p); });
    connect(pageControl_, &QWidget::customContextMenuRequested, this,
            [this, showPopup](const QPoint &p) { showPopup(pageControl_, p); });
}

// Index 0 is the modified mark and 2 is the encoding. Any other index, 1 or 7 alike, returns the
// info text.
QString TForm1::statusPanel(int index) const {
    if (index == 2)
        return statusEncoding_->text();
    return index == 0 ? statusModified_->text() : statusInfo_->text();
}

// Names not found in items_ are skipped without notice.
void TForm1::setItemsEnabled(const QStringList &names, bool enabled) {
    for (const QString &n : names)
        if (QAction *a = item(n))
            a->setEnabled(enabled);
}

void TForm1::connectHandlers() {
    connectItem("Noveokno1", this, &TForm1::Noveokno1Click);
    connectItem("Zavrit1", this, &TForm1::Zavrit1Click);
    connectItem("Zavritvse1", this, &TForm1::Zavritvse1Click);
    connectItem("Pocetlistu1", this, &TForm1::Pocetlistu1Click);
    connectItem("Konec1", this, &TForm1::Konec1Click);
    connectItem("Panel11", this, &TForm1::Panel11Click);
    connectItem("Panel21", this, &TForm1::Panel21Click);
    connectItem("Zobrazinfo1", this, &TForm1::Zobrazinfo1Click);
    connectItem("cesky1", this, &TForm1::cesky1Click);
    connectItem("slovensky1", this, &TForm1::slovensky1Click);
    connectItem("Anglicky1", this, &TForm1::Anglicky1Click);
    connectItem("Pridat2", this, &TForm1::Pridat2Click);
    // The pop-up menu's items run the main menu's clicks.
    const QPair<const char *, const char *> popupItems[] = {{"Zavrit2", "Zavrit1"},
                                                            {"Zavritvse2", "Zavritvse1"},
                                                            {"Pocetlistu2", "Pocetlistu1"},
                                                            {"NoveOkno2", "Noveokno1"},
                                                            {"Otevrit2", "Otevrit1"}};
    // Forwarding through click means a pop-up item always does exactly what its main menu item
    // does, including the handlers wired through guard_.
    for (const auto &[from, to] : popupItems) {
        const QString target = QString::fromLatin1(to);
        guard_.connect(item(QString::fromLatin1(from)), [this, target] { click(item(target)); });
    }

    // A raw pointer is enough because files_ lives as long as the window and its items.
    DocumentFiles *files = files_.get();
    guard_.connect(item(QStringLiteral("Otevrit1")), [files] { files->Otevrit1Click(); });
    guard_.connect(item(QStringLiteral("Ulozit1")), [files] { files->Ulozit1Click(); });
    guard_.connect(item(QStringLiteral("Ulozitjako1")), [files] { files->Ulozitjako1Click(); });
    guard_.connect(item(QStringLiteral("Ulozitjestejinam1")), [files] { files->Ulozitjestejinam1Click(); });
    guard_.connect(item(QStringLiteral("Ulozitoznacene1")), [files] { files->Ulozitoznacene1Click(); });

    // These handlers refresh item states just before the menu opens, so the menu shows the current
    // state rather than the state at the last click.
    connect(menu(QStringLiteral("Okna1")), &QMenu::aboutToShow, this, &TForm1::Okna1Click);
    connect(menu(QStringLiteral("Soubor1")), &QMenu::aboutToShow, this, &TForm1::Soubor1Click);
    connect(menu(QStringLiteral("Nastaveni1")), &QMenu::aboutToShow, this, &TForm1::Nastaveni1Click);

    connect(pageControl_, &PageControl::userChangedTab, this, &TForm1::PageControl1Change);
    // Every tab change, including ones made in code, goes through guard_, not just the user
    // changes reported above.
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] { guard_.run([this] { activeTabChanged(); }); });
    // A tab drag: the index is recorded on press, and on release the tab is moved over the one
    // under the pointer. Pressing on tab 0 and releasing over tab 2 calls moveTab(0, 2).
    connect(pageControl_, &PageControl::pressed, this, [this](int active) { pressedTab_ = active; });
    connect(pageControl_, &PageControl::released, this, [this](int under) {
        if (under >= 0 && pressedTab_ >= 0)
            tabs_->moveTab(pressedTab_, under);
        // Reset, so a release with no recorded press moves nothing.
        pressedTab_ = -1;
    });
}

}  // namespace ru4
