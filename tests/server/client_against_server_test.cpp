// The program's library window, unchanged, against the real ru4-library process (SQLite and
// PostgreSQL) with works uploaded through an FTP server (pyftpdlib) into the server's
// upload folder.
#include "app/main_window_fixture.h"
#include "documents/compressed_document.h"
#include "online/library_window.h"
#include "platform/net/online_watcher.h"
#include "server/library_server_process.h"
#include "server/pg_cluster.h"
#include "support/test_servers.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::LibraryServerProcess;
using ru4::test::runLibrary;

namespace {

struct ClientFixture : test::MainWindowFixture {
    ClientFixture() { net::setOnlineProbe([] { return true; }); }
    ~ClientFixture() {
        if (form)
            shutDown();
        net::setOnlineProbe({});
    }
    TForm5 &library() const {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *library = qobject_cast<TForm5 *>(w))
                return *library;
        throw std::logic_error("no library window");
    }
    QString cell(int row, int column) const {
        const QTableWidgetItem *item = library().StringGrid1->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList listed() const {
        QStringList ids;
        for (int i = 0; i < library().ListBox1->count(); ++i)
            ids << library().ListBox1->item(i)->text();
        return ids;
    }
    void choose(QComboBox *box, const QString &name) {
        box->setCurrentIndex(box->findText(name));
        if (box == library().ComboBox1)
            library().ComboBox1Change();
        else
            library().ComboBox2Change();
    }
};

// Registration, a writer, a style, two works uploaded by FTP and priced by the command line,
// then downloads: the price equal to the credit goes through, one above does not.
void wholeRound(const QStringList &database) {
    test::TempFolder server;
    test::FtpTestServer ftp(QStringLiteral("knihy"), QStringLiteral("ftp-secret"));
    ASSERT_GT(ftp.port(), 0);
    const QString uploads = ftp.home() + QStringLiteral("/knihy.example/web/knihy");
    QDir().mkpath(uploads);
    const QString config = server.write("ru4-library.ini", "[server]\nuploads=" + uploads.toUtf8() + "\n[limits]\nsettleSeconds=0\n");
    const QString data = server.file("data");
    const QStringList options = QStringList{"--data", data, "--config", config} + database;
    LibraryServerProcess process(data, QStringList{"--config", config} + database);
    ASSERT_GT(process.port(), 0) << process.startProblem().toStdString();

    ClientFixture f;
    f.writeSettings("[NASTAVENI]\r\nknihovna=" + process.url().toEncoded() + "\r\nknihovnaftp=" + ftp.url().toEncoded() +
                    "\r\nknihovnaftpjmeno=knihy\r\nknihovnaftpheslo=ftp-secret\r\nknihovnadomena=knihy.example\r\nsitcekani=5\r\n");
    f.start();
    TForm5 &w = f.library();
    // An empty library: the placeholder code is unknown, nothing is listed.
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" — RU4 0.873"))) << w.windowTitle().toStdString();
    EXPECT_EQ(w.Label1->text(), "0");
    EXPECT_EQ(w.ListBox1->count(), 0);
    EXPECT_EQ(w.StringGrid1->rowCount(), 1);
    EXPECT_EQ(w.ComboBox1->count(), 0);

    // Registration puts a new code in use.
    w.Button2->click();
    ASSERT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    const QString code = w.Edit1->text();
    ASSERT_EQ(code.size(), 16) << code.toStdString();
    EXPECT_EQ(w.Label1->text(), "0");

    // A writer and a style, by name, with Czech letters.
    w.Edit2->setText(QStringLiteral("Karel Čapek"));
    w.Button3->click();
    w.Edit3->setText(QStringLiteral("drama"));
    w.Button4->click();
    ASSERT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    ASSERT_EQ(w.ComboBox1->count(), 1);
    EXPECT_EQ(w.ComboBox1->itemText(0), QStringLiteral("Karel Čapek"));
    EXPECT_EQ(w.ComboBox2->itemText(0), QStringLiteral("drama"));
    // The same writer twice is refused.
    w.Edit2->setText(QStringLiteral("Karel Čapek"));
    w.Button3->click();
    EXPECT_EQ(f.prompts.messages(), QStringList{"KO"});
    f.prompts.clear();

    // Two works, uploaded through FTP into the server's upload folder.
    const struct {
        QString name;
        QByteArray rtf;
    } works[] = {{QStringLiteral("R.U.R."), "{\\rtf1\\ansi Roboti\\par}"}, {QStringLiteral("Bílá nemoc"), "{\\rtf1\\ansi Nemoc\\par}"}};
    for (const auto &work : works) {
        f.choose(w.ComboBox1, QStringLiteral("Karel Čapek"));
        f.choose(w.ComboBox2, QStringLiteral("drama"));
        w.Edit4->setText(work.name);
        f.prompts.answerFile(f.dir.write(QStringLiteral("upload.ru4"), CompressStream(work.rtf)));
        w.Button5->click();
        ASSERT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    }
    // The server takes the files in; the window's refresh then lists them.
    QDeadlineTimer deadline(15000);
    while (w.ListBox1->count() < 2 && !deadline.hasExpired()) {
        QThread::msleep(200);
        w.Button1->click();
    }
    ASSERT_EQ(w.ListBox1->count(), 2) << process.log().toStdString();
    EXPECT_TRUE(QDir(uploads).isEmpty());
    const QStringList ids = f.listed();
    EXPECT_EQ(f.cell(0, 0), QStringLiteral("R.U.R."));
    EXPECT_EQ(f.cell(1, 0), QStringLiteral("Bílá nemoc"));
    EXPECT_EQ(f.cell(0, 1), QStringLiteral("Karel Čapek"));
    EXPECT_EQ(f.cell(0, 2), QStringLiteral("drama"));
    EXPECT_EQ(f.cell(0, 3), "0");

    // Prices and credit come from the command line.
    ASSERT_EQ(runLibrary(QStringList{"works", "price", ids[0], "30"} + options).code, 0);
    ASSERT_EQ(runLibrary(QStringList{"works", "price", ids[1], "31"} + options).code, 0);
    const test::ToolRun credit = runLibrary(QStringList{"credit", code, "+31"} + options);
    ASSERT_EQ(credit.code, 0) << credit.err.toStdString();
    w.Button1->click();
    EXPECT_EQ(w.Label1->text(), "31");
    EXPECT_EQ(w.SpinEdit1->maximum(), 31);
    // The limit the user set (99 at the start) stays; the box shows as much of it as the credit
    // allows, and the works are asked for up to it.
    EXPECT_EQ(w.SpinEdit1->value(), 31);
    ASSERT_EQ(f.listed(), ids);
    EXPECT_EQ(f.cell(0, 3), "30");
    EXPECT_EQ(f.cell(1, 3), "31");

    // The credit drops to 30 while the window still shows 31: the window lets a price of 31
    // through, the server refuses to take it and does not hand out the file.
    ASSERT_EQ(runLibrary(QStringList{"credit", code, "-1"} + options).out.trimmed(), "30");
    const QString above = f.dir.file(QStringLiteral("above.ru4"));
    f.prompts.answerFile(above);
    w.StringGrid1->setCurrentCell(1, 0);
    w.StringGrid1->cellDoubleClicked(1, 0);
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains("403")) << f.prompts.messages()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(above));
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_EQ(runLibrary(QStringList{"credit", code, "+0"} + options).out.trimmed(), "30");

    // After a refresh the credit is 30; the works are still asked for up to the user's limit.
    w.Button1->click();
    EXPECT_EQ(w.Label1->text(), "30");
    EXPECT_EQ(w.SpinEdit1->value(), 30);
    ASSERT_EQ(f.listed(), ids);

    // The price equal to the credit: paid, downloaded, opened in a tab.
    f.prompts.clear();
    const QString target = f.dir.file(QStringLiteral("stazeno.ru4"));
    f.prompts.answerFile(target);
    w.StringGrid1->setCurrentCell(0, 0);
    w.StringGrid1->cellDoubleClicked(0, 0);
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    EXPECT_EQ(f.dir.read(QStringLiteral("stazeno.ru4")), CompressStream(works[0].rtf));
    ASSERT_EQ(f.tabs().count(), 1);
    EXPECT_EQ(f.editor()->wholeText(), "Roboti");
    EXPECT_EQ(w.Label1->text(), "0");  // the refresh after the download shows the server's credit
    const test::ToolRun left = runLibrary(QStringList{"credit", code, "+0"} + options);
    EXPECT_EQ(left.out.trimmed(), "0");

    // The log names every request and never the login code or the FTP password.
    EXPECT_TRUE(process.stop());
    const QString log = process.log();
    EXPECT_TRUE(log.contains("POST /knihyupdate.php 200")) << log.toStdString();
    EXPECT_TRUE(log.contains("GET /knihy/" + ids[1] + ".ru4 403"));
    EXPECT_TRUE(log.contains("GET /knihy/" + ids[0] + ".ru4 200"));
    EXPECT_FALSE(log.contains(code));
    EXPECT_FALSE(log.contains("ftp-secret"));
}

}  // namespace

TEST(LibraryWindowAgainstServer, AWholeRoundOnSqlite) { wholeRound({}); }

TEST(LibraryWindowAgainstServer, AWholeRoundOnPostgres) {
    test::PostgresCluster cluster;
    RU4_REQUIRE_POSTGRES(cluster);
    wholeRound({"--database", cluster.url()});
}
