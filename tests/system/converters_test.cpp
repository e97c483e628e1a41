// The office converters download (Button9) against a loopback update server: the file is
// taken only with a valid signature, handed to the shell, and the program closes.
#include "system_fixture.h"

#include "platform/net/online_watcher.h"

#include "support/signing_key.h"
#include "support/test_servers.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::SystemFixture;
using ru4::test::TempFolder;

namespace {

// Server path of the installer. The signature is fetched from the same path with ".sig" appended,
// and the first test expects the installer request before the signature request.
constexpr char kConverters[] = "/programy/FileFormatConverters/FileFormatConverters.exe";

// Shared set-up for every converters test: a loopback HTTP server, a folder outside the program
// folder for the key file and the saved file, a signing key pair, the bytes served as the
// installer, and a switch that the online probe reads.
struct ConvertersFixture : SystemFixture {
    test::HttpTestServer http;
    TempFolder outside;
    test::SigningKey key;
    QByteArray installer = "MZ converters installer";
    // Read by the probe on each check. A test sets it to false before start() to make the button
    // report that there is no connection.
    std::atomic<bool> online{true};

    ConvertersFixture() {
        // The lambda captures this, so the destructor resets the probe; otherwise it would point
        // into a destroyed fixture.
        net::setOnlineProbe([this] { return online.load(); });
        // Only the public half, as base64, goes into the outside folder. The aktualizaceklic
        // setting names this file.
        const QString keyFile = outside.write("update.pub", key.publicKey.toBase64());
        // CRLF lines under [NASTAVENI]: the server URL under aktualizace, sitcekani set to 1, and
        // the key path.
        writeSettings("[NASTAVENI]\r\naktualizace=" + http.url().toEncoded() + "\r\nsitcekani=1\r\naktualizaceklic=" +
                      keyFile.toUtf8() + "\r\n");
        // No ".sig" reply is set up here. A test that wants a signature adds one, and the unsigned
        // case relies on its absence.
        http.reply(kConverters, installer);
    }
    ~ConvertersFixture() {
        // form is null when start() was never called, so shutDown runs only for a started program.
        if (form)
            shutDown();
        net::setOnlineProbe({});
    }
    QByteArray sign(const QByteArray &message) const { return key.sign(message); }
};

}  // namespace

TEST(Converters, ASignedDownloadIsOpenedByTheShellAndTheProgramCloses) {
    ConvertersFixture f;
    // The signature covers exactly the served installer bytes.
    f.http.reply(QString::fromLatin1(kConverters) + ".sig", f.sign(f.installer));
    f.start();
    f.form->show();
    const QString target = f.outside.file("FileFormatConverters.exe");
    // Scripts the save dialog's answer. Without it the dialog counts as cancelled, as the third
    // test relies on.
    f.prompts.answerFile(target);
    f.panel().Button9->click();
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();
    // Only the save dialog appears, with no message box.
    ASSERT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.prompts.shown()[0].kind, QStringLiteral("save"));
    EXPECT_EQ(f.prompts.shown()[0].request.filter, QStringLiteral("EXE|*.exe"));
    EXPECT_EQ(f.prompts.shown()[0].request.defaultExtension, QStringLiteral("exe"));
    // The target holds the installer only because the signature check passed.
    EXPECT_EQ(f.outside.read(target), f.installer);
    EXPECT_EQ(f.shell->opened, QStringList{target});
    EXPECT_EQ(f.http.paths(), QStringList({QStringLiteral("GET ") + kConverters, QStringLiteral("GET ") + kConverters + ".sig"}));
    EXPECT_FALSE(f.form->isVisible());
}

TEST(Converters, ABadOrMissingSignatureKeepsTheFileAsItWasAndOpensNothing) {
    // true serves a signature over other bytes; false serves no ".sig" at all, so fetching it
    // fails.
    for (const bool signedByOther : {true, false}) {
        ConvertersFixture f;
        if (signedByOther)
            f.http.reply(QString::fromLatin1(kConverters) + ".sig", f.sign("something else"));
        f.start();
        f.form->show();
        // The target already exists with "old" in it, so the test can tell whether it was
        // overwritten.
        const QString target = f.outside.write("FileFormatConverters.exe", "old");
        f.prompts.answerFile(target);
        f.panel().Button9->click();
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_EQ(f.outside.read(target), QByteArray("old"));
        EXPECT_TRUE(f.shell->opened.isEmpty());
        EXPECT_TRUE(f.form->isVisible());
    }
}

TEST(Converters, OfflineOrCancelledAsksTheServerNothing) {
    {
        ConvertersFixture f;
        f.online = false;
        f.start();
        f.panel().Button9->click();
        EXPECT_EQ(f.prompts.messages(), QStringList{QStringLiteral("nejste připojeni na internet.")});
        EXPECT_TRUE(f.prompts.shown().size() == 1 && f.prompts.shown()[0].kind == QStringLiteral("message"));
        EXPECT_TRUE(f.http.requests().isEmpty());
    }
    {
        ConvertersFixture f;
        f.start();
        f.panel().Button9->click();  // no answer scripted: the save dialog is cancelled
        EXPECT_TRUE(f.prompts.messages().isEmpty());
        EXPECT_TRUE(f.http.requests().isEmpty());
        EXPECT_TRUE(f.shell->opened.isEmpty());
    }
}

TEST(Converters, WithoutAnUpdateServerTheButtonSaysSoBeforeAskingForAFile) {
    ConvertersFixture f;
    // Replaces the fixture's settings, so no server URL and no key path remain.
    f.writeSettings("[NASTAVENI]\r\nsitcekani=1\r\n");
    f.start();
    f.panel().Button9->click();
    // One message naming the setting and the settings file; no save dialog, no request.
    ASSERT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.prompts.shown()[0].kind, QStringLiteral("message"));
    ASSERT_EQ(f.prompts.messages().size(), 1);
    const QString message = f.prompts.messages()[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("Není nastaven server aktualizací"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("aktualizace="))) << message.toStdString();
    // The message ends with the settings file's path.
    EXPECT_TRUE(message.endsWith(f.settingsPath())) << message.toStdString();
    EXPECT_TRUE(f.http.requests().isEmpty());
}
