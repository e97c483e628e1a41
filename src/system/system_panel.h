#pragma once
// The system utilities panel TForm3: power and session commands, monitor power, the screen
// saver, starting with the session, the mouse buttons, a live processor and memory display,
// the icon of the file associations and the download of the office converters. The
// operating-system side lives in platform/system.

#include "platform/net/transfer.h"
#include "platform/system/system_stats.h"
#include "platform/ui/command_guard.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace ru4 {

class ProgressGauge;
class Workspace;
namespace sys {
enum class PowerAction;
}

// The extensions whose association the icon chooser registers again, in this order.
const QStringList &iconChooserExtensions();

class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3(Workspace &ws, QWidget *parent);

    void FormCreate();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Vypnoutwin1Click();
    void Odhlasit1Click();
    void Cas1Click();
    void Vypnout1Click();
    void Restartova1Click();
    void Uspat1Click();
    void Vypnoutmonitor1Click();
    void Monitordostandby1Click();
    void Zapnutimonitoru1Click();
    void Zapnout1Click();
    void Vypnout2Click();
    void Zapnoutpristartu1Click();
    void Vypnoutpristartu1Click();
    void Levak1Click();
    void Pravak1Click();
    void Timer1Timer();
    void ComboBox1Change();
    void Button9Click();

    // Where the figures and the clock come from (the kernel's, unless a test prepares its own).
    sys::KernelFolders kernel;
    std::function<qint64()> uptime;
    // The program that the autostart entry and the associations start.
    QString programFile;

    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
    QMenu *PopupMenu1, *PopupMenu2, *PopupMenu3, *PopupMenu4, *PopupMenu5, *PopupMenu6;
    QLabel *Label1, *Label4, *Label5, *Label6, *Label7;
    ProgressGauge *JvSimIndicator1, *JvSimIndicator2;
    QTimer *Timer1;
    QComboBox *ComboBox1;
    QLabel *Image1;
    QPushButton *Button9;
    net::Client IdHTTP1;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QAction *menuItem(QMenu *menu, const char *name, const char *text, void (TForm3::*handler)());
    void openPopup(QMenu *menu);
    // Shut-down, power-off and restart end the program first (its documents are offered for
    // saving); keeping the program running keeps the computer running.
    void endProgramAndPower(sys::PowerAction action);
    bool loadIcon(const QString &name, QString *problem);
    QString iconFile(const QString &name) const;

    Workspace &ws_;
    CommandGuard guard_;
    sys::CpuLoadMeter load_;
    qint64 gaugeDivisor_ = 1;
};

}  // namespace ru4
