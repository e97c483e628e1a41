/*
 * Builds the fixed-size system utilities window in code: six buttons each open a popup menu whose
 * actions call platform/system for power, session, monitor, screen saver, autostart and mouse
 * settings, and a one-second timer refreshes processor and memory figures while the window is
 * shown. Every button, menu action, timer tick and combo-box choice is connected through guard_,
 * which words an ru4::Error with i18n::errorMessage. FormCreate must run after construction to
 * fill the icon chooser; a chosen icon is stored in the settings and registered again for each
 * extension of iconChooserExtensions. Button9 downloads the signed converters through IdHTTP1,
 * whose events drive the main window's gauge.
 */
#include "system/system_panel.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "i18n/language_keys.h"
#include "i18n/message_table.h"
#include "i18n/window_texts.h"
#include "online/online_settings.h"
#include "platform/associations/associations.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/net/online_watcher.h"
#include "platform/net/signed_download.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/shell.h"
#include "platform/system/autostart.h"
#include "platform/system/login_manager.h"
#include "platform/system/uptime.h"
#include "platform/system/x_display.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <climits>

namespace ru4 {

namespace {

// Section and key of the settings that hold the chosen icon's file name; 1.ico is read when the
// key is absent.
const QString kSettings = QStringLiteral("NASTAVENI");
const QString kIconKey = QStringLiteral("icon");
const QString kDefaultIcon = QStringLiteral("1.ico");
constexpr char kConvertersPath[] = "/programy/FileFormatConverters/FileFormatConverters.exe";
// Side in pixels of the square icon preview Image1; larger icons are shrunk to it.
constexpr int kPreviewSize = 57;

// A number in the general format: up to 15 significant digits, no trailing zeros, the
// locale's decimal separator and no digit grouping.
QString generalNumber(double value) {
    // With a comma-decimal locale 2400.5 shows as "2400,5" and 2400.0 as "2400"; grouping is
    // switched off so no thousands separator appears.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// A whole number with its thousands apart by a no-break space ("24 105"), which a line never
// breaks at.
QString groupedNumber(qint64 value) {
    // Grouping works on the digits of the absolute value and puts the sign back last: -1234567
    // gives "1234567", then "1234 567", then "1 234 567" and finally "-1 234 567"; at steps down
    // by three from the end and stops before position 0, so no separator leads.
    QString digits = QString::number(qAbs(value));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QChar(0x00A0));
    return value < 0 ? u'-' + digits : digits;
}

// Creates a push button owned by parent, so Qt deletes it with the window, with its object name
// and fixed geometry; the text is read as UTF-8.
QPushButton *button(QWidget *parent, const char *name, const char *text, QRect geometry) {
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

// Same as button for a QLabel; an empty text leaves the label blank until Timer1Timer or loadIcon
// fills it.
QLabel *label(QWidget *parent, const char *name, const char *text, QRect geometry) {
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

// A vertical gauge without text on a 0 to 100 scale, starting empty; JvSimIndicator2 later gets
// its maximum replaced by the total memory in MiB.
ProgressGauge *indicator(QWidget *parent, const char *name, QRect geometry) {
    auto *g = new ProgressGauge(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setOrientation(Qt::Vertical);
    g->setTextVisible(false);
    g->setRange(0, 100);
    g->setProgress(0);
    g->setGeometry(geometry);
    return g;
}

}  // namespace

// Built once on the first call and shared by reference afterwards; ComboBox1Change walks it in
// this order.
const QStringList &iconChooserExtensions() {
    static const QStringList list = {
        QStringLiteral(".RU4"),  QStringLiteral(".QV2"),  QStringLiteral(".QVZ"),   QStringLiteral(".RTF"),
        QStringLiteral(".TXT"),  QStringLiteral(".NFO"),  QStringLiteral(".LOG"),   QStringLiteral(".DIZ"),
        QStringLiteral(".DIC"),  QStringLiteral(".PDB"),  QStringLiteral(".HTML"),  QStringLiteral(".HTM"),
        QStringLiteral(".XHTML"), QStringLiteral(".TPL"), QStringLiteral(".PHP"),   QStringLiteral(".PHP3"),
        QStringLiteral(".PHP5"), QStringLiteral(".PHTML"), QStringLiteral(".INC"),  QStringLiteral(".JSE"),
        QStringLiteral(".JS"),   QStringLiteral(".INI"),  QStringLiteral(".XML"),
    };
    return list;
}

// uptime defaults to the time since boot and programFile to this executable; both are public
// members and can be replaced after construction.
TForm3::TForm3(Workspace &ws, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      uptime(sys::millisecondsSinceBoot),
      programFile(QCoreApplication::applicationFilePath()),
      ws_(ws),
      guard_(ws.prompts(), this, ws.caption()) {
    setObjectName(QStringLiteral("Form3"));
    // The guard words an ru4::Error through the workspace's language source.
    guard_.setErrorText([this](const Error &e) { return i18n::errorMessage(ws_.languageSource(), e); });
    // The window cannot be resized; every control below sits at fixed pixel positions within 321
    // by 297.
    setFixedSize(321, 297);

    Button1 = button(this, "Button1", "windows", {8, 8, 97, 25});
    Button2 = button(this, "Button2", "pocitac", {8, 40, 97, 25});
    Button3 = button(this, "Button3", "Monitor", {8, 72, 97, 25});
    Button4 = button(this, "Button4", "Sporic", {8, 104, 97, 25});
    Button5 = button(this, "Button5", "Program", {8, 136, 97, 25});
    Button6 = button(this, "Button6", "Mys", {8, 168, 97, 25});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each item calls its handler through menuItem, which connects it via guard_.
    menuItem(PopupMenu1, "Vypnoutwin1", "Vypnout win", &TForm3::Vypnoutwin1Click);
    menuItem(PopupMenu1, "Odhlasit1", "Odhlasit", &TForm3::Odhlasit1Click);
    menuItem(PopupMenu1, "Cas1", "Cas", &TForm3::Cas1Click);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    menuItem(PopupMenu2, "Vypnout1", "Vypnout", &TForm3::Vypnout1Click);
    menuItem(PopupMenu2, "Restartova1", "Restartova", &TForm3::Restartova1Click);
    menuItem(PopupMenu2, "Uspat1", "Uspat", &TForm3::Uspat1Click);
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    menuItem(PopupMenu3, "Vypnoutmonitor1", "Vypnout monitor", &TForm3::Vypnoutmonitor1Click);
    menuItem(PopupMenu3, "Monitordostandby1", "Monitor do standby", &TForm3::Monitordostandby1Click);
    menuItem(PopupMenu3, "Zapnutimonitoru1", "Zapnuti monitoru", &TForm3::Zapnutimonitoru1Click);
    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    menuItem(PopupMenu4, "Zapnout1", "Zapnout", &TForm3::Zapnout1Click);
    menuItem(PopupMenu4, "Vypnout2", "Vypnout", &TForm3::Vypnout2Click);
    PopupMenu5 = new QMenu(this);
    PopupMenu5->setObjectName(QStringLiteral("PopupMenu5"));
    menuItem(PopupMenu5, "Zapnoutpristartu1", "Zapnout pri startu", &TForm3::Zapnoutpristartu1Click);
    menuItem(PopupMenu5, "Vypnoutpristartu1", "Vypnout pri startu", &TForm3::Vypnoutpristartu1Click);
    PopupMenu6 = new QMenu(this);
    PopupMenu6->setObjectName(QStringLiteral("PopupMenu6"));
    menuItem(PopupMenu6, "Levak1", "Levak", &TForm3::Levak1Click);
    menuItem(PopupMenu6, "Pravak1", "Pravak", &TForm3::Pravak1Click);

    Label1 = label(this, "Label1", "", {116, 12, 132, 17});
    Label4 = label(this, "Label4", "", {116, 36, 132, 17});
    // Memory in two lines where one is too narrow for it ("RAM: 3 540 /", "24 105 MB").
    Label5 = label(this, "Label5", "", {116, 60, 136, 34});
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // JvSimIndicator1 shows the processor load in percent and JvSimIndicator2 the used memory
    // against the total; Label6 and Label7 caption them underneath.
    JvSimIndicator1 = indicator(this, "JvSimIndicator1", {256, 8, 22, 145});
    JvSimIndicator2 = indicator(this, "JvSimIndicator2", {288, 8, 22, 145});
    Label6 = label(this, "Label6", "CPU", {250, 156, 34, 17});
    Label7 = label(this, "Label7", "RAM", {283, 156, 34, 17});
    Label6->setAlignment(Qt::AlignHCenter);
    Label7->setAlignment(Qt::AlignHCenter);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable so that setEditText can show a chosen name even when it is missing from the list;
    // the read-only editor and NoInsert keep typing from adding items.
    ComboBox1->setEditable(true);
    ComboBox1->lineEdit()->setReadOnly(true);  // a name is chosen from the list
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(8, 216, 97, 25);
    Image1 = label(this, "Image1", "", {120, 200, kPreviewSize, kPreviewSize});
    Image1->setAlignment(Qt::AlignCenter);
    Button9 = button(this, "Button9", "DOC,DOCX,DOCM", {8, 264, 305, 25});

    // Started in showEvent and stopped in hideEvent, so it ticks once a second only while the
    // window is shown.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // Each handler runs through guard_.slot.
    connect(Button1, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button4Click));
    connect(Button5, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button5Click));
    connect(Button6, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button6Click));
    connect(Button9, &QPushButton::clicked, this, guard_.slot(this, &TForm3::Button9Click));
    connect(Timer1, &QTimer::timeout, this, guard_.slot(this, &TForm3::Timer1Timer));
    connect(ComboBox1, &QComboBox::textActivated, this, guard_.slot(this, &TForm3::ComboBox1Change));

    // The gauge's int range cannot hold more than INT_MAX, so a larger total is divided:
    // 5,000,000,000 bytes gives the divisor 5,000,000,000 / 2,147,483,647 + 1 = 3 and a maximum of
    // 1,666,666,666.
    IdHTTP1.events.begin = [this](qint64 total) {
        ProgressGauge &gauge = ws_.gauge();
        gaugeDivisor_ = total > INT_MAX ? total / INT_MAX + 1 : 1;
        gauge.setMaximum(static_cast<int>(total / gaugeDivisor_));
        gauge.setProgress(0);
        gauge.show();
        gauge.cancelButton()->setText(i18n::languageText(ws_.languageSource(), "storno", "Storno"));
        gauge.cancelButton()->show();
    };
    // Progress is divided by the same divisor and clamped to the maximum; a zero maximum keeps the
    // gauge at 0.
    IdHTTP1.events.work = [this](qint64 done) {
        ProgressGauge &gauge = ws_.gauge();
        const qint64 value = done / gaugeDivisor_;
        gauge.setProgress(static_cast<int>(gauge.maximum() > 0 ? qMin<qint64>(value, gauge.maximum()) : 0));
    };
    // Hides the gauge and its Cancel button again when the transfer ends.
    IdHTTP1.events.end = [this] {
        ws_.gauge().hide();
        ws_.gauge().cancelButton()->hide();
    };
}

// The action is owned by its menu; the handler is kept as a member-function pointer and called on
// this object through guard_.
QAction *TForm3::menuItem(QMenu *menu, const char *name, const char *text, void (TForm3::*handler)()) {
    auto *action = new QAction(QString::fromUtf8(text), menu);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    guard_.connect(action, [this, handler] { (this->*handler)(); });
    return action;
}

// Must run once after construction: it sets the caption, registers the window for its translated
// texts and fills the icon chooser.
void TForm3::FormCreate() {
    setWindowTitle(ws_.caption());
    guard_.setCaption(ws_.caption());
    ws_.registerTextWindow(this, i18n::TextWindow::SystemUtilities);

    // The icon chooser: the chosen icon, then the numbered icons up to the first missing one.
    const QString chosen = ws_.settings().readString(kSettings, kIconKey, kDefaultIcon);
    // A chosen icon that is missing or no picture leaves the preview empty.
    QString problem;
    loadIcon(chosen, &problem);
    // Counting stops at the first gap: with 1.ico, 2.ico and 4.ico present, only 1.ico and 2.ico
    // are listed.
    for (int n = 1; QFileInfo::exists(iconFile(QString::number(n) + QStringLiteral(".ico"))); ++n)
        ComboBox1->addItem(QString::number(n) + QStringLiteral(".ico"));
    // findText gives -1 when the chosen name is not among the listed icons, which leaves no item
    // selected; setEditText then still shows the name.
    ComboBox1->setCurrentIndex(ComboBox1->findText(chosen));
    ComboBox1->setEditText(chosen);
}

// Icons are looked up by file name in the workspace's icon folder.
QString TForm3::iconFile(const QString &name) const { return ws_.paths().iconDir() + u'/' + name; }

// Returns false, with problem filled by Associations::readIcon, when the file gives no picture;
// the preview is cleared first, so a failure leaves it empty and never keeps the previous icon.
bool TForm3::loadIcon(const QString &name, QString *problem) {
    Image1->clear();
    const QString path = iconFile(name);
    // The largest picture the icon file holds, shrunk to the preview when larger.
    QImage best = Associations::readIcon(path, problem);
    if (best.isNull())
        return false;
    // Only larger pictures are shrunk, keeping their proportions: a 256 by 256 icon becomes 57 by
    // 57, while a 32 by 32 icon stays as it is.
    if (best.width() > kPreviewSize || best.height() > kPreviewSize)
        best = best.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(QPixmap::fromImage(best));
    return true;
}

void TForm3::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The load is measured over the time the panel is seen: the first tick after showing
    // takes the first sample.
    load_.reset();
    Timer1->start();
}

void TForm3::hideEvent(QHideEvent *event) {
    Timer1->stop();
    QWidget::hideEvent(event);
}

// Menus open at the mouse pointer, not under the button.
void TForm3::openPopup(QMenu *menu) { menu->popup(QCursor::pos()); }
void TForm3::Button1Click() { openPopup(PopupMenu1); }
void TForm3::Button2Click() { openPopup(PopupMenu2); }
void TForm3::Button3Click() { openPopup(PopupMenu3); }
void TForm3::Button4Click() { openPopup(PopupMenu4); }
void TForm3::Button5Click() { openPopup(PopupMenu5); }
void TForm3::Button6Click() { openPopup(PopupMenu6); }

// The permission is checked before anything closes; when the main window refuses to close, the
// power action is not requested.
void TForm3::endProgramAndPower(sys::PowerAction action) {
    sys::LoginManager login;
    login.checkAllowed(action);
    // The computer stops every program without asking; this one closes first, so that its
    // documents are offered for saving.
    QWidget *main = ws_.window();
    if (!main->close())
        return;
    login.request(action);
}

void TForm3::Vypnoutwin1Click() { endProgramAndPower(sys::PowerAction::PowerOff); }
void TForm3::Vypnout1Click() { endProgramAndPower(sys::PowerAction::PowerOff); }
void TForm3::Restartova1Click() { endProgramAndPower(sys::PowerAction::Reboot); }

void TForm3::Odhlasit1Click() {
    sys::LoginManager login;
    // A session that cannot be named is reported before anything closes.
    const QString session = login.sessionPath();
    // Ending the session stops this program without asking; it closes first, so that its
    // documents are offered for saving.
    if (!ws_.window()->close())
        return;
    login.terminateSession(session);
}

// Suspending does not close the main window first, unlike power-off, restart and logging off.
void TForm3::Uspat1Click() {
    sys::LoginManager login;
    login.checkAllowed(sys::PowerAction::Suspend);
    login.request(sys::PowerAction::Suspend);
}

// Shows the time since boot, taken from uptime and formatted by sys::formatUptime.
void TForm3::Cas1Click() { ws_.prompts().showMessage(this, sys::formatUptime(uptime())); }

void TForm3::Vypnoutmonitor1Click() { sys::setMonitorPower(sys::MonitorPower::Off); }
void TForm3::Monitordostandby1Click() { sys::setMonitorPower(sys::MonitorPower::Standby); }
void TForm3::Zapnutimonitoru1Click() { sys::setMonitorPower(sys::MonitorPower::On); }
void TForm3::Zapnout1Click() { sys::setScreenSaverActive(true); }
void TForm3::Vypnout2Click() { sys::setScreenSaverActive(false); }

// Both autostart commands build an entry for programFile under the configuration folder named by
// the environment.
void TForm3::Zapnoutpristartu1Click() {
    sys::Autostart(sys::Autostart::configHomeFromEnvironment(), programFile).turnOn();
}
void TForm3::Vypnoutpristartu1Click() {
    sys::Autostart(sys::Autostart::configHomeFromEnvironment(), programFile).turnOff();
}

void TForm3::Levak1Click() { sys::setMouseLeftHanded(true); }
void TForm3::Pravak1Click() { sys::setMouseLeftHanded(false); }

// Each tick refreshes only the figures that could be read; a figure that cannot be read leaves its
// label and gauge as they were.
void TForm3::Timer1Timer() {
    if (!isVisible())
        return;
    // The processors' clock as the kernel reports it (no measurement on this thread).
    if (const auto mhz = sys::readCpuMhz(kernel))
        Label1->setText(QStringLiteral("CPU : ") + generalNumber(*mhz) + QStringLiteral(" Mhz "));
    // The load since the last tick; the first tick only takes a sample.
    if (const auto times = sys::readCpuTimes(kernel)) {
        if (const auto load = load_.sample(*times)) {
            // The load is rounded to a whole percent for both the label and JvSimIndicator1.
            Label4->setText(QStringLiteral("CPU % : %1 %").arg(qRound(*load)));
            JvSimIndicator1->setProgress(qRound(*load));
        }
    }
    // Memory in MiB: what is in use (all but what programs can still have) of the total.
    if (const auto memory = sys::readMemory(kernel)) {
        const qint64 total = sys::roundedMiB(memory->totalKiB);
        // Used memory is the total minus the available memory, each converted to MiB by
        // sys::roundedMiB.
        const qint64 used = sys::roundedMiB(memory->totalKiB - memory->availableKiB);
        Label5->setText(QStringLiteral("RAM: %1 / %2\u00A0MB").arg(groupedNumber(used), groupedNumber(total)));
        // The gauge works in ints, so the total is capped at INT_MAX and the used amount is kept
        // between 0 and INT_MAX.
        JvSimIndicator2->setMaximum(int(qMin<qint64>(total, INT_MAX)));
        JvSimIndicator2->setProgress(int(qBound<qint64>(0, used, qint64(INT_MAX))));
    }
}

// Runs when a name is chosen from the list; an unreadable icon throws before anything is stored,
// so the settings and the associations keep the old icon.
void TForm3::ComboBox1Change() {
    const QString name = ComboBox1->currentText();
    QString problem;
    if (!loadIcon(name, &problem))
        throw Error(ErrorKey::PictureUnreadableWhy, iconFile(name), problem);
    ws_.settings().writeString(kSettings, kIconKey, name);
    // Every extension of iconChooserExtensions is registered again with the program's caption, its
    // path and the new icon, and notify is called once after all of them.
    Associations associations({ws_.caption(), programFile, iconFile(name)});
    for (const QString &extension : iconChooserExtensions())
        associations.regkon(extension);
    associations.notify();
}

// Asks where to save the converters, downloads them with a signature check, opens the saved file
// and then triggers the main window's Konec1 item.
void TForm3::Button9Click() {
    // Nothing to download while offline.
    auto *online = ws_.window()->findChild<net::OnlineWatcher *>(QStringLiteral("OnlineIP1"));
    if (!online || !online->isOnline()) {
        ws_.prompts().showMessage(this, ws_.messages().text(7));
        return;
    }
    // Without a server nothing can be downloaded: said before a file name is asked for.
    const OnlineSettings s = OnlineSettings::read(ws_.settings(), ws_.paths());
    if (!s.hasUpdate()) {
        ws_.prompts().showMessage(this, i18n::messageText(ws_.languageSource(), "aktualizacenenastavena") + u'\n' +
                                            ws_.paths().settingsFile());
        return;
    }
    // Where the converters go.
    FileDialogRequest request;
    request.filter = QStringLiteral("EXE|*.exe");
    request.defaultExtension = QStringLiteral("exe");
    // A cancelled save dialog ends the command without downloading.
    const auto chosen = ws_.prompts().saveFile(this, request);
    if (!chosen)
        return;
    // The converters are run, so they are taken only with a valid signature of our key.
    IdHTTP1.timeouts = s.timeouts;
    // The Cancel button beside the main window's bar ends the download; the old file stays.
    if (!IdHTTP1.cancelControl) {
        QPushButton *cancel = ws_.gauge().cancelButton();
        IdHTTP1.cancelControl = cancel;
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { IdHTTP1.cancel(); });
    }
    // The public key is read from the file named in the online settings, and the download is
    // written to the chosen file name.
    const QByteArray key = net::readPublicKey(s.updateKeyFile);
    net::downloadSigned(IdHTTP1, serviceUrl(s.update, QString::fromLatin1(kConvertersPath)), chosen->fileName, key);
    // The downloaded converters are started, then the program ends.
    ws_.shell().open(chosen->fileName);
    click(ws_.item(QStringLiteral("Konec1")));
}

}  // namespace ru4
