// Start-up, session restore, shut-down, view toggles and dropped files.
#include "app/main_window.h"

#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "documents/subsystems.h"
#include "formatting/char_font_dialog.h"
#include "platform/files/regular_file.h"
#include "platform/inifile/inifile.h"
#include "platform/shell/shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace ru4 {

namespace {
const QString kSettings = QStringLiteral("NASTAVENI");
const QString kPanels = QStringLiteral("PANELY");

// Ends the program's event loop once nothing waits in an event loop of its own: a message
// shown while the program closes (a refused power-off, say) is read first, and a request that
// waits for its answer (the power-off itself) gets it. An end taken inside such a loop would
// cut it short.
void quitOnceNoQuestionIsOpen() {
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
        QTimer::singleShot(100, qApp, quitOnceNoQuestionIsOpen);
        return;
    }
    QCoreApplication::quit();
}
}  // namespace

void TForm1::FormCreate() {
    // The office converter adds no formats while none is installed.
    // The settings file.
    settings_ = std::make_unique<IniFile>(paths_.settingsFile());
    // The language.
    jazyky(startLanguageName(settings_->readString(kSettings, QStringLiteral("jazyk"), QStringLiteral("cz"))));
    // Dropped files.
    setAcceptDrops(true);
    // File associations.
    if (hooks_.registerAssociations)
        hooks_.registerAssociations();
    // The tab counter.
    tabs_->resetCounter();
    // An installer left over by the update check.
    QFile::remove(paths_.file(QStringLiteral("RIraror.exe")));
    // The fonts of the system, by family name (without the foundry a family may carry).
    fontName_->addItems(plainFontFamilies());
    fontName_->setCurrentIndex(-1);
    // Window state, info toggle and bars.
    const bool maximized = settings_->readBool(kSettings, QStringLiteral("okno"), true);
    infoToggle_ = settings_->readBool(kSettings, QStringLiteral("zobrazinfo"), true);
    item(QStringLiteral("Zobrazinfo1"))->setChecked(infoToggle_);
    if (!settings_->readBool(kSettings, QStringLiteral("panel1"), true))
        click(item(QStringLiteral("Panel11")));
    if (!settings_->readBool(kSettings, QStringLiteral("panel2"), true))
        click(item(QStringLiteral("Panel21")));
    // Position.
    placeOnScreen(settings_->readInteger(kSettings, QStringLiteral("Vleva"), 0),
                  settings_->readInteger(kSettings, QStringLiteral("Nahore"), 0));
    setWindowState(maximized ? (windowState() | Qt::WindowMaximized) : (windowState() & ~Qt::WindowMaximized));
    loginCode_ = settings_->readString(kSettings, QStringLiteral("kodprihlaseni"), QStringLiteral("vzor"));
    // The session of the last shut-down.
    restoreSession();
    // The caret line and column in the status bar.
    UpdateCursorPos();
    // The session list is used once (one write of the settings file).
    QStringList used;
    for (const auto &[n, key] : sessionKeys())
        used << key;
    settings_->deleteKeys(kPanels, used);
    // The command line.
    if (!arguments_.isEmpty()) {
        openHere(ResolveLongPath(arguments_.join(u' ')));
        if (hooks_.setupRuler)
            hooks_.setupRuler();
        UpdateCursorPos();
    }
    // The tool windows of the subsystems come after the main window.
    for (const auto &subsystem : subsystems_)
        subsystem->formCreate();
}

void TForm1::placeOnScreen(int left, int top) {
    // A stored position on a screen that is no longer there comes back onto the primary one.
    const QPoint p(left, top);
    bool visible = false;
    for (const QScreen *s : QGuiApplication::screens())
        visible = visible || s->availableGeometry().adjusted(-8, -8, 0, 0).contains(p);
    if (!visible && QGuiApplication::primaryScreen())
        move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    else
        move(p);
}

std::vector<std::pair<int, QString>> TForm1::sessionKeys() const {
    // The entries "panel0" ... below the stored count that are there, in number order; the
    // count alone (which may be anything) never decides how long this takes.
    const int count = settings_->readInteger(kPanels, QStringLiteral("pocet"), 0);
    std::vector<std::pair<int, QString>> keys;
    for (const QString &key : settings_->readSection(kPanels)) {
        if (!key.startsWith(QLatin1String("panel"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = key.mid(5).toInt(&ok);
        if (ok && n >= 0 && n < count && QStringLiteral("panel%1").arg(n).compare(key, Qt::CaseInsensitive) == 0)
            keys.emplace_back(n, key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto &a, const auto &b) { return a.first == b.first; }),
               keys.end());
    return keys;
}

void TForm1::openHere(const QString &path) {
    // A document of the program's own kinds on the command line opens here, as the running copy
    // opens a path another copy hands over: no second copy of the program is started.
    if (files::isRegularFile(path) && isRegisteredKind(path))
        guard_.run([this, path] { files_->openHandedOverPath(path); });
    else
        shell_->open(path);
}

// The tabs of the last session open here, in their order, whatever their kind.
void TForm1::restoreSession() {
    for (const auto &[n, key] : sessionKeys()) {
        const QString path = settings_->readString(kPanels, key);
        if (!path.isEmpty() && files::isRegularFile(path))
            guard_.run([this, path] { files_->openHandedOverPath(path); });
    }
}

void TForm1::closeEvent(QCloseEvent *event) {
    // An unsaved document whose question or save dialog is cancelled keeps the program running.
    if (!confirmCloseAll()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    endProgram();
}

void TForm1::endProgram() {
    // The program ends with its main window: every tool window closes with it, also those
    // that have a window of their own and would otherwise keep the program running unseen.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isModal() && w->windowType() != Qt::Popup)
            w->close();
    QTimer::singleShot(0, qApp, quitOnceNoQuestionIsOpen);
}

void TForm1::FormClose() {
    if (!settings_)
        return;  // the window closes before it was ever set up
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    settings_->writeBool(kSettings, QStringLiteral("okno"), !normal);
    if (normal) {
        settings_->writeInteger(kSettings, QStringLiteral("Vleva"), x());
        settings_->writeInteger(kSettings, QStringLiteral("Nahore"), y());
    }
    settings_->writeString(kSettings, QStringLiteral("jazyk"), languageName_);
    settings_->writeString(kSettings, QStringLiteral("kodprihlaseni"), hooks_.loginCode ? hooks_.loginCode() : loginCode_);
    settings_->writeBool(kSettings, QStringLiteral("zobrazinfo"), item(QStringLiteral("Zobrazinfo1"))->isChecked());
    settings_->writeBool(kSettings, QStringLiteral("panel1"), !speedBar_->isHidden());
    settings_->writeBool(kSettings, QStringLiteral("panel2"), !formatBar_->isHidden());
    settings_->writeInteger(kPanels, QStringLiteral("pocet"), tabs_->count());
    for (int n = 0; n < tabs_->count(); ++n)
        settings_->writeString(kPanels, QStringLiteral("panel%1").arg(n), tabs_->caption(tabs_->tab(n)));
    guard_.run([this] { click(item(QStringLiteral("Zavritvse1"))); });
    setAcceptDrops(false);
}

void TForm1::Panel11Click() { speedBar_->setVisible(speedBar_->isHidden()); }

void TForm1::Panel21Click() { formatBar_->setVisible(formatBar_->isHidden()); }

void TForm1::Nastaveni1Click() {
    item(QStringLiteral("Panel11"))->setChecked(!speedBar_->isHidden());
    item(QStringLiteral("Panel21"))->setChecked(!formatBar_->isHidden());
}

void TForm1::Zobrazinfo1Click() {
    // The item's check mark moved with the click; the toggle follows the previous state.
    infoToggle_ = !infoToggle_;
    item(QStringLiteral("Zobrazinfo1"))->setChecked(infoToggle_);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &u : event->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    event->acceptProposedAction();
    if (!paths.isEmpty())
        guard_.run([this, paths] { files_->dropFiles(paths); });
}

}  // namespace ru4
