#pragma once
// The online library window TForm5: log in with a login code, list the works within a price
// limit, download a work the credit covers (it opens in a tab), register a new login code,
// add writers, styles and works of one's own (a work is uploaded by FTP).
//
// The window talks to the library server with form POSTs whose replies are read by
// library_reply.h; every transfer waits in a local event loop while Gauge1 shows its progress.

#include "platform/net/transfer.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ru4 {

class ProgressGauge;
class Workspace;
struct OnlineSettings;
namespace net {
class OnlineWatcher;
struct FormField;
}
namespace library {
struct Reply;
}

class TForm5 : public QWidget {
    Q_OBJECT
public:
    // mainOnline is the main window's online-state watcher, which the refresh and the download
    // ask; the window has a watcher of its own whose changes run the refresh.
    TForm5(Workspace &ws, net::OnlineWatcher &mainOnline, QWidget *parent);
    ~TForm5() override;

    // --- handlers ---
    void FormCreate();
    void Button1Click() { Refresh(); }
    void Button2Click();
    void Button3Click() { addNamed("/knihyspisovatel2.php", Edit2, "spisovatel"); }
    void Button4Click() { addNamed("/knihystyl2.php", Edit3, "styl"); }
    void Button5Click();
    void SpinEdit1Change();
    void OnlineIP1Changed();
    void ComboBox1Change();
    void ComboBox2Change();
    void StringGrid1DblClick();
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 done);
    void IdFTP1WorkBegin(qint64 total) { IdHTTP1WorkBegin(total); }
    void IdFTP1Work(qint64 done) { IdHTTP1Work(done); }

    // The refresh shared by the handlers: log in, load the works, the writers and the styles.
    void Refresh();
    // Whether the refresh of the start-up is still to come or a command runs.
    bool busy() const { return startUpPending_ || depth_ > 0; }

    // --- components (objectName = member name) ---
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5;
    QPushButton *Storno1;  // beside Gauge1 while a transfer runs: cancels it
    QLabel *Label1;
    QSpinBox *SpinEdit1;
    QTableWidget *StringGrid1;
    QComboBox *ComboBox1, *ComboBox2;
    QListWidget *ListBox1, *ListBox2, *ListBox3;
    ProgressGauge *Gauge1;
    net::OnlineWatcher *OnlineIP1;
    net::Client IdHTTP1;
    net::Client IdFTP1;

private:
    class Command;

    OnlineSettings settings();
    library::Reply post(const OnlineSettings &s, const char *path, const QList<net::FormField> &fields);
    void addNamed(const char *path, QLineEdit *edit, const char *placeholderKey);
    QString placeholder(const char *key) const;
    void showControls(bool shown);
    // "Knihovna — RU4 0.873" in the interface's language.
    QString ownTitle() const;
    void run(void (TForm5::*handler)());
    void showMessage(const QString &text);

    Workspace &ws_;
    net::OnlineWatcher &mainOnline_;
    QList<QWidget *> controls_;
    QLabel *notice_ = nullptr;
    qint64 gaugeDivisor_ = 1;
    int depth_ = 0;             // commands running (a transfer may be waiting)
    // The price limit the user set. The box cannot show more than its maximum, the credit, so a
    // lower credit (a failed log-in) only hides it until the credit allows it again.
    int priceLimit_ = 0;
    bool refreshPending_ = false;  // the online state changed meanwhile
    bool background_ = false;      // a refresh nobody asked for runs; the user works meanwhile
    bool startUpPending_ = false;
};

}  // namespace ru4
