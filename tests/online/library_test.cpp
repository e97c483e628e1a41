// The library window TForm5 against a loopback library server and FTP server.
#include "documents/compressed_document.h"
#include "online_fixture.h"
#include "platform/ui/progress_gauge.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::OnlineFixture;

namespace {
// Splits a comma-separated list, such as kRefreshPaths, into paths.
QStringList split(const char *list) { return QString::fromLatin1(list).split(u','); }
// Prefixes each path with "POST " so it matches the server's request log.
QStringList posts(const QStringList &paths) {
    QStringList out;
    for (const QString &p : paths)
        out << QStringLiteral("POST ") + p;
    return out;
}
}  // namespace

TEST(LibraryRefresh, StartUpLogsInAndLoadsWorksWritersAndStylesInOrder) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary(150);
    f.start();
    TForm5 &w = f.library();
    // The four start-up requests come in this order: log-in with the stored name, works up to the
    // price limit, writers, then styles. The last two have empty bodies.
    EXPECT_EQ(f.http.paths(), posts(split(test::kRefreshPaths)));
    EXPECT_EQ(f.requestBodies(), QStringList({"/knihylogin.php jmeno=vzor", "/knihy.php cena=99",
                                              "/knihyspisovatel.php ", "/knihystyl.php "}));
    for (const auto &r : f.http.requests()) {
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.header("Accept"), "text/html, */*");
        EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    }
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Knihovna — RU4 0.873"));
    EXPECT_TRUE(w.findChild<QLabel *>("Notice")->isHidden());
    EXPECT_FALSE(w.StringGrid1->isHidden());
    EXPECT_FALSE(w.Button5->isHidden());
    EXPECT_EQ(w.Label1->text(), "150");
    // The credit from the log-in reply becomes both the label and the price box's maximum, and the
    // stored limit 99 fits under it.
    EXPECT_EQ(w.SpinEdit1->maximum(), 150);
    EXPECT_EQ(w.SpinEdit1->value(), 99);
    ASSERT_EQ(w.StringGrid1->rowCount(), 2);
    // ListBox1 holds the ids of the grid rows, in row order.
    EXPECT_EQ(OnlineFixture::items(w.ListBox1), QStringList({"7", "8"}));
    EXPECT_EQ(f.cell(0, 0), QStringLiteral("Babička"));
    EXPECT_EQ(f.cell(1, 1), QStringLiteral("Čapek"));
    EXPECT_EQ(f.cell(0, 2), QStringLiteral("román"));
    EXPECT_EQ(f.cell(1, 3), "51");
    EXPECT_EQ(w.ComboBox1->itemText(1), QStringLiteral("Čapek"));
    EXPECT_EQ(OnlineFixture::items(w.ListBox2), QStringList({"3", "4"}));
    EXPECT_EQ(OnlineFixture::items(w.ListBox3), QStringList({"9", "10"}));
    // The language texts fill the buttons and the placeholders.
    EXPECT_EQ(w.Button1->text(), QStringLiteral("přihlásit"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("jméno díla"));
}

TEST(LibraryRefresh, AnUnknownLoginGivesCreditZeroAndTheListIsStillRequested) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihylogin.php", "neznamy");
    f.start();
    TForm5 &w = f.library();
    EXPECT_EQ(w.Label1->text(), "0");
    EXPECT_EQ(w.SpinEdit1->maximum(), 0);
    EXPECT_EQ(f.http.paths(), posts(split(test::kRefreshPaths)));
    // The works are asked for up to the limit the user set, which the box cannot show now.
    EXPECT_EQ(f.requestBodies()[1], QStringLiteral("/knihy.php cena=99"));
    EXPECT_EQ(w.SpinEdit1->value(), 0);
}

// Through the window: the limit typed into the box outlives a failed log-in.
TEST(LibraryRefresh, AFailedLogInKeepsThePriceLimitTheUserSet) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary(150);
    f.start();
    TForm5 &w = f.library();
    w.show();
    // The trailing space in the filter matches only /knihy.php requests, not /knihy2.php or
    // /knihyupdate.php.
    const auto lastWorkRequest = [&f] { return f.requestBodies().filter(QStringLiteral("/knihy.php ")).last(); };
    w.SpinEdit1->selectAll();
    QTest::keyClicks(w.SpinEdit1, "60");
    // Typing into the price box asks for the works again with the new limit.
    EXPECT_EQ(lastWorkRequest(), "/knihy.php cena=60");

    // An unknown code: no credit, the box at its maximum 0, the works still up to 60.
    f.http.reply("/knihylogin.php", "neznamy");
    w.Edit1->selectAll();
    QTest::keyClicks(w.Edit1, "XXXX");
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(w.Label1->text(), "0");
    EXPECT_EQ(w.SpinEdit1->value(), 0);
    EXPECT_EQ(lastWorkRequest(), "/knihy.php cena=60");

    // A good code again: the limit is back in the box.
    f.http.reply("/knihylogin.php", "nacteno;knihyxo;150");
    w.Edit1->selectAll();
    QTest::keyClicks(w.Edit1, "K7X2");
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    EXPECT_EQ(w.Label1->text(), "150");
    // With credit again, the box shows 60, the limit the user typed, and not its clamped 0.
    EXPECT_EQ(w.SpinEdit1->value(), 60);
    EXPECT_EQ(lastWorkRequest(), "/knihy.php cena=60");
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();
}

TEST(LibraryRefresh, OfflineOrWithoutAServerTheWindowSaysWhyAndAsksNothing) {
    for (const bool configured : {true, false}) {
        OnlineFixture f;
        f.online = !configured;  // configured but offline, or online without a server
        if (configured)
            f.configure();
        f.serveLibrary();
        f.start();
        TForm5 &w = f.library();
        const QLabel *notice = w.findChild<QLabel *>("Notice");
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isHidden());
        if (configured) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("nejste připojen k internetu!"));
            EXPECT_EQ(notice->text(), QStringLiteral("nejste připojen k internetu!"));
        } else {
            // No server: the window says so, how to set one and where.
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Knihovna — RU4 0.873"));
            EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Není nastaven žádný server knihovny.")))
                << notice->text().toStdString();
            EXPECT_TRUE(notice->text().contains(QStringLiteral("knihovna=")));
            EXPECT_TRUE(notice->text().endsWith(f.settingsPath())) << notice->text().toStdString();
        }
        EXPECT_TRUE(w.StringGrid1->isHidden());
        EXPECT_TRUE(w.Button1->isHidden());
        EXPECT_TRUE(w.Edit1->isHidden());
        EXPECT_TRUE(f.http.requests().isEmpty());
        // Coming online refreshes the window by itself.
        if (configured) {
            f.online = true;
            w.OnlineIP1->checkNow();
            // Four requests show that coming online ran the whole refresh.
            EXPECT_EQ(f.http.paths().size(), 4);
            EXPECT_FALSE(w.StringGrid1->isHidden());
            EXPECT_TRUE(notice->isHidden());
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Knihovna — RU4 0.873"));
        }
    }
}

TEST(LibraryRefresh, AnEmptyListLeavesOneRowAndADoubleClickShowsInsufficientCredit) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihy.php", "nacteno;knihyxo;0");
    f.start();
    TForm5 &w = f.library();
    // With no works, the grid keeps one row and ListBox1 is empty. A double-click then has no work
    // id and reports insufficient credit, exactly once.
    EXPECT_EQ(w.StringGrid1->rowCount(), 1);
    EXPECT_EQ(w.ListBox1->count(), 0);
    f.prompts.clear();
    w.StringGrid1->setCurrentCell(0, 0);
    w.StringGrid1DblClick();
    EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("nedostatečný kredit!")}));
    EXPECT_TRUE(f.prompts.shown().size() == 1);
}

TEST(LibraryRefresh, AFailedWorkListShowsGroupNotLoadedOnlyWhileTheWindowIsShown) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihy.php", "chyba");
    f.start();
    // The failed list stays silent while the window is hidden. Opening it from the menu shows the
    // message once.
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    click(f.item("Otevrit3"));
    EXPECT_TRUE(f.library().isVisible());
    EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("skupina nenačtena!")}));
    EXPECT_EQ(f.library().StringGrid1->rowCount(), 1);
}

TEST(LibraryDownload, APriceUpToTheCreditDownloadsAndOpensTheWorkInATab) {
    const struct {
        int row;
        bool allowed;
        bool offline = false;
    } cases[] = {{0, true}, {1, false}, {0, false, true}};  // prices 50 and 51 against a credit of 50
    for (const auto &c : cases) {
        OnlineFixture f;
        f.configure();
        f.serveLibrary(50);
        const QString source = f.dir.write("served.ru4", CompressStream("{\\rtf1 Kniha\\par}"));
        f.http.replyFile(c.row == 0 ? "/knihy/7.ru4" : "/knihy/8.ru4", source);
        f.http.reply("/knihyupdate.php", "whatever");
        f.start();
        f.http.clearLog();
        f.prompts.clear();
        const QString target = f.dir.file("stazeno.ru4");
        f.prompts.answerFile(target);
        TForm5 &w = f.library();
        if (c.offline) {
            f.online = false;
            w.OnlineIP1->checkNow();
        }
        w.StringGrid1->setCurrentCell(c.row, 0);
        w.StringGrid1DblClick();
        if (!c.allowed) {
            EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("nedostatečný kredit!")}));
            EXPECT_TRUE(f.http.requests().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(target));
            continue;
        }
        // The download first posts the purchase with id, price and login, then GETs the file (the
        // GET's body is empty, hence the trailing space), then runs the full refresh.
        EXPECT_EQ(f.requestBodies().mid(0, 2),
                  QStringList({"/knihyupdate.php id=7&cena=50&jmeno=vzor", "/knihy/7.ru4 "}));
        EXPECT_EQ(f.http.paths().mid(1, 1), QStringList({"GET /knihy/7.ru4"}));
        EXPECT_EQ(f.http.paths().mid(2), posts(split(test::kRefreshPaths)));
        EXPECT_EQ(f.prompts.shown().at(0).kind, "save");
        EXPECT_EQ(f.prompts.shown().at(0).request.filter, "RU4|*.ru4");
        // The saved file is byte for byte what the server sent. It is then opened through the
        // shell and appears as the only tab.
        EXPECT_EQ(f.dir.read("stazeno.ru4"), f.dir.read("served.ru4"));
        EXPECT_EQ(f.shell->opened, QStringList({target}));
        ASSERT_EQ(f.tabs().count(), 1);
        EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), target);
        EXPECT_EQ(f.editor()->wholeText(), "Kniha");
    }
}

TEST(LibraryDownload, FailuresShowAClearErrorAndLeaveTheChosenFileUntouched) {
    const struct {
        const char *name;
        std::function<void(test::HttpTestServer &)> serve;
        const char *error;
    } cases[] = {
        {"status 500", [](test::HttpTestServer &s) { s.reply("/knihy/7.ru4", "oops", 500); }, "500"},
        {"stall", [](test::HttpTestServer &s) { s.stall("/knihy/7.ru4"); }, "server přestal odpovídat"},
        {"missing", [](test::HttpTestServer &s) { s.forget("/knihy/7.ru4"); }, "404"},
        {"redirect",
         [](test::HttpTestServer &s) { s.replyWithHeaders("/knihy/7.ru4", "moved", 302, {{"Location", "/x.ru4"}}); },
         "302"},
        {"empty", [](test::HttpTestServer &s) { s.reply("/knihy/7.ru4", ""); }, "server poslal prázdné dílo"},
    };
    for (const auto &c : cases) {
        OnlineFixture f;
        f.configure();
        f.serveLibrary(50);
        f.http.reply("/knihyupdate.php", "");
        // Each case installs its own failure on the work's path before start, so the log-in
        // refresh still succeeds.
        c.serve(f.http);
        f.start();
        f.prompts.clear();
        const QString target = f.dir.write("mine.ru4", "my own work");
        f.prompts.answerFile(target);
        TForm5 &w = f.library();
        w.StringGrid1->setCurrentCell(0, 0);
        // Emits the grid's double-click signal directly, which reaches the same download path as a
        // user's double-click.
        w.StringGrid1->cellDoubleClicked(0, 0);
        const QStringList messages = f.prompts.messages();
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.error))) << messages[0].toStdString();
        // The chosen file keeps its old content, no tab opens and no ".part" file is left in the
        // folder.
        EXPECT_EQ(f.dir.read("mine.ru4"), "my own work") << c.name;
        EXPECT_EQ(f.tabs().count(), 0);
        EXPECT_FALSE(QDir(f.dir.path()).entryList(QDir::Hidden | QDir::Files).join(',').contains(".part")) << c.name;
    }
}

TEST(LibraryReplies, BadRepliesAreShownAsErrorsAndNeverCrash) {
    const struct {
        const char *path;
        QByteArray reply;
    } cases[] = {
        {"/knihy.php", "nacteno;knihyxo;2;knihyxo;7;knihyxo;8;knihyxo;a"},             // fewer fields than 2 rows
        {"/knihy.php", "nacteno;knihyxo;1;knihyxo;7;knihyxo;a;knihyxo;b;knihyxo;c;knihyxo;zdarma"},  // price
        {"/knihy.php", "nacteno;knihyxo;99999999999999999999"},
        {"/knihy.php", "nacteno;knihyxo;-1"},
        {"/knihy.php", "nacteno"},
        {"/knihylogin.php", "nacteno;knihyxo;hodne"},
        {"/knihyspisovatel.php", "nacteno;knihyxo;3;knihyxo;1;knihyxo;2"},
    };
    for (const auto &c : cases) {
        OnlineFixture f;
        f.configure();
        f.serveLibrary();
        f.start();
        // The bad reply is installed after start, so only the refresh started by the log-in button
        // meets it. Each case must give exactly one bad-reply message.
        f.http.reply(QString::fromLatin1(c.path), c.reply);
        f.prompts.clear();
        f.library().Button1->click();
        const QStringList messages = f.prompts.messages();
        ASSERT_EQ(messages.size(), 1) << c.reply.constData();
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("Server knihovny poslal chybnou odpověď"))) << messages[0].toStdString();
    }
}

TEST(LibraryAccount, RegistrationPutsTheNewCodeInUseAndItIsSavedAtExit) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihyreg.php", "nacteno;knihyxo;K7X2");
    f.start();
    f.http.clearLog();
    f.library().Button2->click();
    EXPECT_EQ(f.library().Edit1->text(), "K7X2");
    // The second field of the registration reply becomes the login code, and a log-in with it
    // follows at once.
    EXPECT_EQ(f.requestBodies().mid(0, 2), QStringList({"/knihyreg.php id=0", "/knihylogin.php jmeno=K7X2"}));
    f.shutDown();
    // The code is written to the settings only at shut-down.
    EXPECT_EQ(IniFile(f.settingsPath()).readString("NASTAVENI", "kodprihlaseni"), "K7X2");
}

TEST(LibraryAccount, AFailedRegistrationSetsTheCreditToZero) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary(70);
    f.http.reply("/knihyreg.php", "chyba");
    f.start();
    EXPECT_EQ(f.library().Label1->text(), "70");
    f.library().Button2->click();
    // A failed registration zeroes the credit but keeps the old code.
    EXPECT_EQ(f.library().Label1->text(), "0");
    EXPECT_EQ(f.library().Edit1->text(), "vzor");
}

TEST(LibraryAccount, TheStoredLoginCodeIsReadAtStart) {
    OnlineFixture f;
    f.configure("kodprihlaseni=ABCD\r\n");
    f.serveLibrary();
    f.start();
    EXPECT_EQ(f.library().Edit1->text(), "ABCD");
    EXPECT_EQ(f.requestBodies().at(0), "/knihylogin.php jmeno=ABCD");
}

TEST(LibraryAdding, WritersAndStylesAreAddedByNameAndABareSuccessIsEnough) {
    const struct {
        const char *path;
        QLineEdit *TForm5::*edit;
        QPushButton *TForm5::*button;
        const char *placeholder;
    } cases[] = {{"/knihyspisovatel2.php", &TForm5::Edit2, &TForm5::Button3, "spisovatel"},
                 {"/knihystyl2.php", &TForm5::Edit3, &TForm5::Button4, "styl"}};
    for (const auto &c : cases) {
        OnlineFixture f;
        f.configure();
        f.serveLibrary();
        f.http.reply(QString::fromLatin1(c.path), "nacteno");
        f.start();
        TForm5 &w = f.library();
        f.http.clearLog();
        (w.*c.edit)->setText(QStringLiteral("Karel Čapek"));
        (w.*c.button)->click();
        EXPECT_TRUE(f.prompts.messages().isEmpty());
        // The expected body escapes the space as %20 and the accented letter as a single escaped
        // byte, not as a UTF-8 pair.
        EXPECT_EQ(f.requestBodies().at(0), QString::fromLatin1(c.path) + " jmeno=Karel%20%C8apek");
        EXPECT_EQ(f.http.paths().mid(1), posts(split(test::kRefreshPaths)));
        // A success refreshes everything and puts the language placeholder back in the edit.
        EXPECT_EQ((w.*c.edit)->text(), QString::fromLatin1(c.placeholder));

        f.http.reply(QString::fromLatin1(c.path), "nepovoleno");
        (w.*c.edit)->setText(QStringLiteral("X"));
        f.http.clearLog();
        (w.*c.button)->click();
        // Any reply other than a bare success shows "KO", sends only the one request and keeps the
        // typed text.
        EXPECT_EQ(f.prompts.messages(), QStringList({"KO"}));
        EXPECT_EQ(f.http.requests().size(), 1);
        EXPECT_EQ((w.*c.edit)->text(), "X");
    }
}

TEST(LibraryUpload, AWorkIsFiledAndAppendedByFtpAsItsIdentifier) {
    OnlineFixture f;
    test::FtpTestServer ftp(QStringLiteral("knihy"), QStringLiteral("s3cret"));
    ASSERT_GT(ftp.port(), 0);
    QDir(ftp.home()).mkpath(QStringLiteral("knihy.example/web/knihy"));
    // Configures the FTP URL, its user and password, and the domain whose web/knihy folder
    // receives the works.
    f.configure("knihovnaftp=" + ftp.url().toEncoded() + "\r\nknihovnaftpjmeno=knihy\r\nknihovnaftpheslo=s3cret\r\n"
                "knihovnadomena=knihy.example\r\n");
    f.serveLibrary();
    f.http.reply("/knihy2.php", "nacteno;knihyxo;55");
    f.start();
    TForm5 &w = f.library();
    w.ComboBox1->setCurrentIndex(1);
    w.ComboBox1Change();
    w.ComboBox2->setCurrentIndex(0);
    w.ComboBox2Change();
    w.Edit4->setText(QStringLiteral("Moje dílo"));
    const QString local = f.dir.write("moje.ru4", "my compressed work");
    f.prompts.answerFile(local);
    f.http.clearLog();
    w.Button5->click();
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    // The writer and style ids come from the chosen combo entries: writer index 1 gives 4 and
    // style index 0 gives 9, matching ListBox2 and ListBox3 at start-up.
    EXPECT_EQ(f.requestBodies().at(0), "/knihy2.php jmeno=Moje%20d%EDlo&spisovatel=4&styl=9");
    EXPECT_EQ(f.http.paths().mid(1), posts(split(test::kRefreshPaths)));
    // The id 55 from the filing reply names the uploaded file, which is appended with APPE.
    QFile landed(ftp.home() + "/knihy.example/web/knihy/55.ru4");
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), "my compressed work");
    EXPECT_TRUE(ftp.commands().contains("APPE 55.ru4"));
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("jméno díla"));
    EXPECT_EQ(f.prompts.shown().at(0).request.filter, "RU4|*.ru4");
}

TEST(LibraryUpload, ARefusedFtpLogInIsAnErrorWithoutThePassword) {
    OnlineFixture f;
    test::FtpTestServer ftp(QStringLiteral("knihy"), QStringLiteral("right"));
    f.configure("knihovnaftp=" + ftp.url().toEncoded() + "\r\nknihovnaftpjmeno=knihy\r\nknihovnaftpheslo=wrongpass\r\n");
    f.serveLibrary();
    f.http.reply("/knihy2.php", "nacteno;knihyxo;56");
    f.start();
    TForm5 &w = f.library();
    w.ComboBox1->setCurrentIndex(0);
    w.ComboBox1Change();
    w.ComboBox2->setCurrentIndex(0);
    w.ComboBox2Change();
    f.prompts.answerFile(f.dir.write("w.ru4", "w"));
    w.Button5->click();
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("server odmítl přihlášení"))) << messages[0].toStdString();
    // The error must name the refusal but never repeat the configured password.
    EXPECT_FALSE(messages[0].contains("wrongpass"));
}

TEST(LibraryUpload, AnIdentifierThatWouldLeaveTheFolderIsABadReply) {
    OnlineFixture f;
    test::FtpTestServer ftp(QStringLiteral("knihy"), QStringLiteral("pw"));
    f.configure("knihovnaftp=" + ftp.url().toEncoded() + "\r\nknihovnaftpjmeno=knihy\r\nknihovnaftpheslo=pw\r\n");
    f.serveLibrary();
    f.http.reply("/knihy2.php", "nacteno;knihyxo;../../etc/x");
    f.start();
    TForm5 &w = f.library();
    w.ComboBox1->setCurrentIndex(0);
    w.ComboBox1Change();
    w.ComboBox2->setCurrentIndex(0);
    w.ComboBox2Change();
    f.prompts.answerFile(f.dir.write("w.ru4", "w"));
    w.Button5->click();
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QString::fromUtf8("Server knihovny poslal chybnou odpověď")));
    // The refused id must stop the upload before any APPE reaches the server.
    EXPECT_FALSE(ftp.commands().join(',').contains("APPE"));
}

TEST(LibraryProgress, TheGaugeFollowsTheTransferAndTurnsFromGreenToRed) {
    OnlineFixture f;
    f.start();
    TForm5 &w = f.library();
    w.IdHTTP1WorkBegin(1000);
    EXPECT_EQ(w.Gauge1->maximum(), 1000);
    // The bar is green at the start and turns red at the full amount. In between, progressColor
    // picks the colour from the position and the total.
    EXPECT_EQ(w.Gauge1->barColor(), QColor(0, 255, 0));
    w.IdHTTP1Work(500);
    EXPECT_EQ(w.Gauge1->value(), 500);
    EXPECT_EQ(w.Gauge1->barColor(), progressColor(500, 1000));
    w.IdFTP1Work(1000);
    EXPECT_EQ(w.Gauge1->barColor(), QColor(255, 0, 0));
    // Sizes beyond the bar's range are shown in larger steps.
    w.IdFTP1WorkBegin(6'000'000'000LL);
    w.IdFTP1Work(3'000'000'000LL);
    EXPECT_EQ(w.Gauge1->barColor(), progressColor(500, 1000));
}

TEST(LibraryRefresh, AFailingServerIsQuietAtStartUpAndReportedWhenTheUserAsks) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihylogin.php", "down", 500);
    f.start();
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    // The refresh stops at the first failed request, so only the log-in was sent.
    EXPECT_EQ(f.http.paths(), QStringList({"POST /knihylogin.php"}));
    click(f.item("Otevrit3"));
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("500")) << messages[0].toStdString();
}

TEST(LibraryLanguage, PlaceholdersAndMessagesFollowTheChosenLanguage) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary();
    f.http.reply("/knihyspisovatel2.php", "nacteno");
    // The language file's keys replace the log-in button text, the writer placeholder and the
    // offline title.
    f.writeLanguage("gb.ini", "[NASTAVENI]\r\nlogin=Log in\r\nspisovatel=Author\r\nzprava17=Offline!\r\n");
    f.start();
    f.form->selectLanguage("gb.ini");
    TForm5 &w = f.library();
    EXPECT_EQ(w.Button1->text(), "Log in");
    EXPECT_EQ(w.Edit2->text(), "Author");
    w.Edit2->setText("Hugo");
    w.Button3->click();
    EXPECT_EQ(w.Edit2->text(), "Author");
    f.online = false;
    w.OnlineIP1->checkNow();
    EXPECT_EQ(w.windowTitle(), "Offline!");
}

TEST(LibraryRefresh, TheStartUpRefreshWaitsForTheWindowAndTheUserWorksMeanwhile) {
    OnlineFixture f;
    // sitlhuta is the transfer deadline in seconds (the test below shows a 2 s limit in its
    // message). Here 30 s is long enough for the slow log-in to finish.
    f.configure("sitlhuta=30\r\n");
    f.serveLibrary(150);
    // The login reply comes one byte every 0.2 s (about 4 s), never silent for a second.
    f.http.trickle("/knihylogin.php", "nacteno;knihyxo;150", 0.2);
    f.startWithoutWaiting();
    f.form->show();
    // Creating the window asked the server nothing.
    EXPECT_TRUE(f.http.requests().isEmpty());
    // The window counts as busy before anything is sent, because the refresh waits for the window.
    EXPECT_TRUE(f.library().busy());
    bool refreshing = false;
    int tabs = -1;
    // At 1.5 s the refresh must still be on its first request. Ctrl+N must open a tab meanwhile,
    // which shows that the window keeps taking input.
    QTimer::singleShot(1500, f.form.get(), [&] {
        refreshing = f.library().busy() && f.http.paths() == QStringList({"POST /knihylogin.php"});
        QTest::keyClick(f.form.get(), Qt::Key_N, Qt::ControlModifier);
        tabs = f.tabs().count();
    });
    f.waitForLibrary();
    EXPECT_TRUE(refreshing);
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(f.library().Label1->text(), "150");
    EXPECT_EQ(f.http.paths().size(), 4);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(LibraryRefresh, AServerThatNeverFinishesEndsAtTheDeadlineQuietlyAtStartUp) {
    OnlineFixture f;
    f.configure("sitlhuta=2\r\n");
    f.serveLibrary(150);
    // 100 bytes at 0.2 s each would take 20 s, so the 2 s deadline ends the transfer first. At
    // start-up that ending is silent and leaves the window idle.
    f.http.trickle("/knihylogin.php", QByteArray(100, 'n'), 0.2);
    f.start();
    EXPECT_FALSE(f.library().busy());
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_EQ(f.http.paths(), QStringList({"POST /knihylogin.php"}));
    // Asked for, the same deadline is an error with its reason.
    click(f.item("Otevrit3"));
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("přenos neskončil do 2 s"))) << messages[0].toStdString();
}

TEST(LibraryDownload, StornoBesideTheGaugeCancelsATransferAndKeepsTheChosenFile) {
    OnlineFixture f;
    f.configure();
    f.serveLibrary(50);
    f.http.reply("/knihyupdate.php", "");
    // 200 bytes at 0.05 s each take 10 s, far longer than the 800 ms before the click on Storno.
    f.http.trickle("/knihy/7.ru4", QByteArray(200, 'w'), 0.05);  // 10 s unless cancelled
    f.start();
    TForm5 &w = f.library();
    w.show();
    EXPECT_TRUE(w.Storno1->isHidden());
    f.prompts.clear();
    const QString target = f.dir.write("mine.ru4", "my own work");
    f.prompts.answerFile(target);
    bool shownBeside = false;
    QTimer::singleShot(800, &w, [&] {
        // Storno must appear only during the transfer, next to the gauge under the same parent and
        // to its right.
        shownBeside = w.Storno1->isVisible() && w.Storno1->text() == "Storno" &&
                      w.Storno1->parentWidget() == w.Gauge1->parentWidget() &&
                      w.Storno1->x() > w.Gauge1->x();
        QTest::mouseClick(w.Storno1, Qt::LeftButton);
    });
    w.StringGrid1->setCurrentCell(0, 0);
    // The call returns only after the transfer ends. The timer fires during it, so shownBeside is
    // set by the time it is checked.
    w.StringGrid1->cellDoubleClicked(0, 0);
    EXPECT_TRUE(shownBeside);
    EXPECT_TRUE(w.Storno1->isHidden());
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("přenos byl zrušen"))) << messages[0].toStdString();
    // Cancelling reports it once, keeps the chosen file's content and opens no tab.
    EXPECT_EQ(f.dir.read("mine.ru4"), "my own work");
    EXPECT_EQ(f.tabs().count(), 0);
}
