// The update check against a loopback update server.
#include "online_fixture.h"
#include "support/signing_key.h"
#include "platform/ui/progress_gauge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::OnlineFixture;
using ru4::test::SigningKey;
using ru4::test::TempFolder;

namespace {

// Waits (without asserting on time) until path exists or a minute has passed.
bool appears(const QString &path) {
    // Polls the event loop in 50 ms slices so that the process started by the update can run and
    // write its marker. The deadline only ends the wait and asserts nothing.
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Checked once more after the loop, so the result depends only on whether the file exists, not
    // on whether the wait ended early or at the deadline.
    return QFileInfo::exists(path);
}

// Each test gets a fresh signing key, a temporary folder outside the program folder, and an
// installer that is a shell script. The script writes a marker file into that outside folder, so a
// marker that exists shows that the downloaded installer was actually run.
struct UpdateFixture : OnlineFixture {
    SigningKey key;
    TempFolder outside;
    QByteArray installer;

    UpdateFixture() {
        // The marker path is wrapped in single quotes inside the script.
        installer = "#!/bin/sh\necho started > '" + outside.file("marker").toUtf8() + "'\n";
        // The installer is always served. Whether a test asks for it depends only on the version
        // reply that the test sets.
        http.reply("/programy/RIraror.exe", installer);
        // The public key goes into a file as base64. The file's path is passed as an extra
        // aktualizaceklic settings line after the server lines that configure writes.
        const QString keyFile = outside.write("update.pub", key.publicKey.toBase64());
        configure("aktualizaceklic=" + keyFile.toUtf8() + "\r\n");
    }
};

}  // namespace

TEST(UpdateCheck, TheRunningCaptionMeansNoUpdateAndNothingIsDownloaded) {
    // Both a bare caption and one ending in CRLF must count as the running build, so a trailing
    // line end must not make the versions differ.
    for (const char *reply : {"RU4 0.873", "RU4 0.873\r\n"}) {
        UpdateFixture f;
        f.http.reply("/programy/riraror.txt", reply);
        f.start();
        // Drops the requests logged by the start-up library refresh, so that only the update
        // check's requests are counted.
        f.http.clearLog();
        click(f.item("Novaverze1"));
        EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("používáte aktuální verzi.")}));
        const auto requests = f.http.requests();
        // Exactly one request: a POST with an empty form body and no installer download after it.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].requestLine, "POST /programy/riraror.txt HTTP/1.1");
        EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(requests[0].header("Content-Length"), "0");
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("RIraror.exe")));
    }
}

TEST(UpdateCheck, OfflineShowsNotConnectedAndAsksNothing) {
    UpdateFixture f;
    // The fixture's probe now reports offline, so the command stops with its message before it
    // sends any request.
    f.online = false;
    f.start();
    click(f.item("Novaverze1"));
    EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("nejste připojeni na internet.")}));
    EXPECT_TRUE(f.http.requests().isEmpty());
}

TEST(UpdateCheck, ANewBuildWithAGoodSignatureIsInstalledAndTheProgramCloses) {
    UpdateFixture f;
    f.http.reply("/programy/riraror.txt", "ru4 0.873");  // another letter case is another build
    // The signature is computed over exactly the bytes served as the installer, so verification
    // succeeds.
    f.http.reply("/programy/RIraror.exe.sig", f.key.sign(f.installer));
    f.start();
    f.http.clearLog();
    // Shown first, so that the isVisible check afterwards proves the window went away once the
    // installer was launched.
    f.form->show();
    int begun = 0;
    // The gauge is hidden by the end, so counting its value changes is the only proof that
    // progress was reported during the download.
    QObject::connect(&f.form->gauge(), &QProgressBar::valueChanged, [&] { ++begun; });
    click(f.item("Novaverze1"));
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
    // Order matters: version POST, then the installer GET, then the signature GET.
    EXPECT_EQ(f.http.paths(), QStringList({"POST /programy/riraror.txt", "GET /programy/RIraror.exe",
                                           "GET /programy/RIraror.exe.sig"}));
    EXPECT_EQ(f.dir.read("RIraror.exe"), f.installer);
    EXPECT_TRUE(appears(f.outside.file("marker")));
    EXPECT_FALSE(f.form->isVisible());
    EXPECT_TRUE(f.form->gauge().isHidden());
    EXPECT_GT(begun, 0);
}

TEST(UpdateCheck, AMissingOrBadSignatureRunsNothingAndKeepsNoFile) {
    // With signed_ false no .sig reply is set at all. With signed_ true the signature covers the
    // installer plus extra bytes, so it cannot match what is served.
    for (const bool signed_ : {false, true}) {
        UpdateFixture f;
        // Any caption other than the running one starts a download.
        f.http.reply("/programy/riraror.txt", "RU4 0.900");
        if (signed_)
            f.http.reply("/programy/RIraror.exe.sig", f.key.sign(f.installer + "tampered"));
        f.start();
        f.form->show();
        click(f.item("Novaverze1"));
        const QStringList messages = f.prompts.messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(signed_ ? "nesouhlasí" : "nemá podpis"))) << messages[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("RIraror.exe")));
        // After a refusal the program stays open, unlike after a successful install.
        EXPECT_TRUE(f.form->isVisible());
        // Give a wrongly started installer every chance to show itself.
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(f.outside.file("marker")));
    }
}

// Each case breaks one step. The command must end with a single message containing the case's text
// and leave no installer file. The stall case depends on configure's sitcekani=1, which ends a
// silent transfer after one second.
TEST(UpdateCheck, ServerFailuresEndTheCommandWithTheirMessage) {
    const struct {
        const char *name;
        std::function<void(test::HttpTestServer &)> serve;
        const char *error;
    } cases[] = {
        {"500", [](test::HttpTestServer &s) { s.reply("/programy/riraror.txt", "x", 500); }, "500"},
        {"stall", [](test::HttpTestServer &s) { s.stall("/programy/riraror.txt"); }, "server přestal odpovídat"},
        {"installer 500", [](test::HttpTestServer &s) {
             s.reply("/programy/riraror.txt", "RU4 1.0");
             s.reply("/programy/RIraror.exe", "x", 500);
         }, "500"},
    };
    for (const auto &c : cases) {
        UpdateFixture f;
        c.serve(f.http);
        f.start();
        click(f.item("Novaverze1"));
        const QStringList messages = f.prompts.messages();
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.error))) << messages[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("RIraror.exe")));
    }
}

TEST(UpdateCheck, StornoBesideTheMainBarCancelsTheInstallerDownloadAndRunsNothing) {
    UpdateFixture f;
    f.http.reply("/programy/riraror.txt", "RU4 1.0");
    // The installer is trickled at 0.05 s per byte, so 400 bytes take 400 × 0.05 = 20 s. An 800 ms
    // cancel therefore lands mid-download.
    f.http.trickle("/programy/RIraror.exe", QByteArray(400, 'x'), 0.05);  // 20 s unless cancelled
    f.start();
    f.form->show();
    bool shownBeside = false;
    // This single shot can only fire while click is still running the command. It records whether
    // Storno1 is visible beside Gauge1 (same parent, further right) and then clicks it.
    QTimer::singleShot(800, f.form.get(), [&] {
        auto *gauge = f.form->findChild<ProgressGauge *>(QStringLiteral("Gauge1"));
        auto *storno = f.form->findChild<QPushButton *>(QStringLiteral("Storno1"));
        shownBeside = gauge && storno && storno->isVisible() && gauge->isVisible() &&
                      storno->parentWidget() == gauge->parentWidget() && storno->x() > gauge->x();
        if (storno)
            QTest::mouseClick(storno, Qt::LeftButton);
    });
    click(f.item("Novaverze1"));
    EXPECT_TRUE(shownBeside);
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("přenos byl zrušen"))) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("RIraror.exe")));
    // Once the transfer is cancelled, the button is hidden again.
    EXPECT_FALSE(f.form->findChild<QPushButton *>(QStringLiteral("Storno1"))->isVisible());
    EXPECT_FALSE(QFileInfo::exists(f.outside.file("marker")));
}
