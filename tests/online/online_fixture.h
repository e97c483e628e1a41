#pragma once
// A main window whose online services talk to loopback servers: the online state is the
// test's, the settings name the test servers, and transfers give up after one silent second.

#include "app/main_window_fixture.h"
#include "online/library_window.h"
#include "platform/net/online_watcher.h"
#include "support/test_servers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QThread>
#include <QTableWidget>
#include <atomic>

namespace ru4::test {

struct OnlineFixture : MainWindowFixture {
    HttpTestServer http;
    std::atomic<bool> online{true};

    OnlineFixture() {
        net::setOnlineProbe([this] { return online.load(); });
    }
    ~OnlineFixture() {
        if (form)
            shutDown();
        net::setOnlineProbe({});
    }

    // Starts the main window and waits for the library window's refresh of the start-up, which
    // runs once the event loop turns.
    TForm1 &start(QStringList arguments = {}) {
        TForm1 &f = MainWindowFixture::start(std::move(arguments));
        waitForLibrary();
        return f;
    }
    TForm1 &startWithoutWaiting() { return MainWindowFixture::start(); }
    void waitForLibrary() const {
        for (int i = 0; i < 6000 && library().busy(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    // Settings with the library and update servers at the HTTP test server, plus extra lines.
    void configure(const QByteArray &extra = {}) {
        writeSettings("[NASTAVENI]\r\nknihovna=" + http.url().toEncoded() + "\r\naktualizace=" + http.url().toEncoded() +
                      "\r\nsitcekani=1\r\n" + extra);
    }
    // A library with a credit, two works (prices 50 and 51), two writers and two styles.
    void serveLibrary(int credit = 50) {
        http.reply("/knihylogin.php", "nacteno;knihyxo;" + QByteArray::number(credit));
        http.reply("/knihy.php", "nacteno;knihyxo;2;knihyxo;7;knihyxo;8;knihyxo;Babi\xe8ka;knihyxo;R.U.R.;knihyxo;"
                                 "N\xecmcov\xe1;knihyxo;\xc8" "apek;knihyxo;rom\xe1n;knihyxo;drama;knihyxo;50;knihyxo;51");
        http.reply("/knihyspisovatel.php", "nacteno;knihyxo;2;knihyxo;3;knihyxo;4;knihyxo;N\xecmcov\xe1;knihyxo;\xc8" "apek");
        http.reply("/knihystyl.php", "nacteno;knihyxo;2;knihyxo;9;knihyxo;10;knihyxo;rom\xe1n;knihyxo;drama");
    }
    TForm5 &library() const {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *library = qobject_cast<TForm5 *>(w))
                return *library;
        throw std::logic_error("no library window");
    }
    QStringList requestBodies() const {
        QStringList bodies;
        for (const RecordedRequest &r : http.requests())
            bodies << r.path + u' ' + QString::fromLatin1(r.body);
        return bodies;
    }
    QString cell(int row, int column) const {
        const QTableWidgetItem *item = library().StringGrid1->item(row, column);
        return item ? item->text() : QString();
    }
    static QStringList items(const QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

inline constexpr char kRefreshPaths[] = "/knihylogin.php,/knihy.php,/knihyspisovatel.php,/knihystyl.php";

}  // namespace ru4::test
