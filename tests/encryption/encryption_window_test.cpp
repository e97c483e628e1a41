// The encryption window TForm2 inside a real main window.
#include "app/main_window_fixture.h"
#include "encryption/encryption_test_util.h"
#include "encryption/encryption_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ru4::test {
namespace {

struct EncryptionFixture : MainWindowFixture {
    TForm2 *form2 = nullptr;

    TForm2 &open() {
        if (!form)
            start();
        form2 = form->findChild<TForm2 *>(QStringLiteral("Form2"));
        EXPECT_NE(form2, nullptr);
        item("Sifrovatulozenysoubor1")->trigger();
        return *form2;
    }
    void paths(const QString &source, const QString &target, const QString &password) {
        form2->ZdrojEdit->setText(source);
        form2->CilEdit->setText(target);
        form2->Edit1->setText(password);
    }
};

TEST(EncryptionWindow, OpensAtTheMainWindowsCornerWithItsTextsAndAMaskedPassword) {
    EncryptionFixture f;
    f.start();
    f.form->move(140, 90);
    TForm2 &w = f.open();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.frameGeometry().topLeft(), f.form->frameGeometry().topLeft());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Šifrování — RU4 0.873"));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("šifrovací heslo"));
    EXPECT_EQ(w.sifrovatTl->text(), QStringLiteral("zašifrovat"));
    EXPECT_EQ(w.OtocTl->text(), QStringLiteral("otočit"));
    EXPECT_EQ(w.Meridlo->minimum(), 0);
    EXPECT_EQ(w.Meridlo->maximum(), 100);
    // The password starts as the built-in default and is not shown.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("KlicTajemstvi"));
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    w.UkazatHeslo->click();
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Normal);
    w.UkazatHeslo->click();
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    // A second use shows it again (hidden first when it was visible).
    f.item("Sifrovatulozenysoubor1")->trigger();
    EXPECT_TRUE(w.isVisible());
}

TEST(EncryptionWindow, TakesTheInitialPasswordAndTheLanguageFromItsFiles) {
    EncryptionFixture f;
    f.writeSettings("[NASTAVENI]\r\njazyk=gb.ini\r\nsifrovaciheslo=Jine heslo\r\n");
    f.writeLanguage("gb.ini",
                    "[NASTAVENI]\r\nzasifrovat=Encrypt\r\nukazatheslo=Show password\r\nzprava11=Done.\r\n"
                    "[SIFROVANI]\r\nprazdneheslo=No password!\r\n");
    TForm2 &w = f.open();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("Jine heslo"));
    EXPECT_EQ(w.sifrovatTl->text(), QStringLiteral("Encrypt"));
    EXPECT_EQ(w.UkazatHeslo->text(), QStringLiteral("Show password"));
    EXPECT_EQ(w.DesifTl->text(), QStringLiteral("dešifrovat"));  // missing key: the default

    const QString source = f.dir.write("a.txt", "abc\r\n");
    f.paths(source, f.dir.file("b.txt"), QString());
    w.sifrovatTl->click();
    f.paths(source, f.dir.file("b.txt"), QStringLiteral("x"));
    w.sifrovatTl->click();
    EXPECT_EQ(f.prompts.messages(), QStringList({"No password!", "Done."}));
}

TEST(EncryptionWindow, BrowseButtonsFillThePathsWithTheirFilters) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    f.prompts.answerFile(QStringLiteral("/data/in.txt"));
    w.Prochazet1->click();
    f.prompts.answerFile(QStringLiteral("/data/out.txt"));
    w.Prochazet2->click();
    w.Prochazet2->click();  // cancelled: the field keeps its path
    EXPECT_EQ(w.ZdrojEdit->text(), QStringLiteral("/data/in.txt"));
    EXPECT_EQ(w.CilEdit->text(), QStringLiteral("/data/out.txt"));
    const auto &shown = f.prompts.shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, QStringLiteral("open"));
    EXPECT_EQ(shown[1].kind, QStringLiteral("save"));
    const QString common = QStringLiteral(
        "Code|*.rtf;*.txt;*.nfo;*.log;*.diz;*.dic;*.pdb;*.ini;*.html;*.htm;*.xhtml;*.tpl;*.xml;*.php;*.php3;"
        "*.php5;*.phtml;*.inc;*.jse;*.js");
    EXPECT_EQ(shown[0].request.filter, common);
    EXPECT_EQ(shown[1].request.filter, common + QStringLiteral(";*.dic"));
}

TEST(EncryptionWindow, OtocTwiceGivesBackThePaths) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    f.paths(QStringLiteral("/a/zdroj.txt"), QStringLiteral("/b/cil.txt"), QStringLiteral("pw"));
    w.OtocTl->click();
    EXPECT_EQ(w.ZdrojEdit->text(), QStringLiteral("/b/cil.txt"));
    EXPECT_EQ(w.CilEdit->text(), QStringLiteral("/a/zdroj.txt"));
    w.OtocTl->click();
    EXPECT_EQ(w.ZdrojEdit->text(), QStringLiteral("/a/zdroj.txt"));
    EXPECT_EQ(w.CilEdit->text(), QStringLiteral("/b/cil.txt"));
}

TEST(EncryptionWindow, EncryptsSwapsAndDecryptsBack) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QByteArray text = "Šifra\r\nřádek dva\r\n";
    const QString source = f.dir.write("a.txt", text);
    f.paths(source, f.dir.file("a.enc"), QStringLiteral("KlicTajemstvi"));
    w.sifrovatTl->click();
    EXPECT_EQ(f.dir.read("a.enc"), modelCipher(text, "KlicTajemstvi", true));
    EXPECT_EQ(w.Meridlo->value(), 100);
    w.OtocTl->click();
    w.CilEdit->setText(f.dir.file("a.back"));
    w.DesifTl->click();
    EXPECT_EQ(f.dir.read("a.back"), text);
    EXPECT_EQ(f.prompts.messages(), QStringList({"šifrování ukončeno", "dekódování ukončeno"}));
    EXPECT_TRUE(w.sifrovatTl->isEnabled());
}

TEST(EncryptionWindow, RefusesTheSourceAsTargetAndLeavesItUntouched) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QByteArray text = "keep me\r\n";
    const QString source = f.dir.write("a.txt", text);
    QFile::link(source, f.dir.file("link.txt"));
    for (const QString &target : {source, f.dir.file("link.txt")}) {
        f.prompts.clear();
        f.paths(source, target, QStringLiteral("pw"));
        w.sifrovatTl->click();
        ASSERT_EQ(f.prompts.messages().size(), 1);
        EXPECT_TRUE(f.prompts.messages().first().contains(QStringLiteral("týž jako zdrojový")));
        EXPECT_EQ(f.dir.read("a.txt"), text);
    }
}

TEST(EncryptionWindow, AReadOnlyTargetFolderShowsZprava14AndLeavesNothing) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    openToOthers(f.dir.path());
    const QString source = f.dir.write("a.txt", "text\r\n");
    QDir(f.dir.path()).mkdir(QStringLiteral("ro"));
    const QString ro = f.dir.file("ro");
    makeReadOnly(ro);
    f.paths(source, ro + "/out.txt", QStringLiteral("pw"));
    {
        Unprivileged nobody;
        ASSERT_TRUE(nobody.ok());
        w.sifrovatTl->click();
    }
    EXPECT_EQ(f.prompts.messages(), QStringList({"cílový soubor nelze vytvořit!"}));
    EXPECT_TRUE(entriesOf(ro).isEmpty());
    openToOthers(ro);
}

TEST(EncryptionWindow, AMissingSourceEndsQuietly) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    f.paths(f.dir.file("missing.txt"), f.dir.file("b.txt"), QStringLiteral("pw"));
    w.sifrovatTl->click();
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("b.txt")));
}

// While a run goes on, the window goes on handling events, its buttons are disabled and a
// second click starts nothing. The source is a pipe that a helper fills and closes only after
// the window has been looked at from inside the run.
TEST(EncryptionWindow, ButtonsAreDisabledWhileARunGoesOn) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QString fifo = f.dir.file("pipe");
    const QByteArray path = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    f.paths(fifo, f.dir.file("out.txt"), QStringLiteral("pw"));
    std::atomic<bool> looked{false};
    std::thread feeder([&] {
        // The size probe opens the pipe first and reads nothing.
        ::close(::open(path.constData(), O_WRONLY));
        // Then the reader: the text waits in the pipe, which stays open until the reader has
        // taken it all and the window has been looked at.
        const int fd = ::open(path.constData(), O_RDWR);
        EXPECT_EQ(::write(fd, "ab\ncd\n", 6), 6);
        int pending = 1;
        while (!looked || (::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0))
            std::this_thread::yield();
        ::close(fd);
    });
    int finished = 0;
    QObject::connect(&w, &TForm2::runFinished, [&finished](encryption::Outcome) { ++finished; });
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(w.running());
        for (QPushButton *b : {w.sifrovatTl, w.DesifTl, w.OtocTl, w.Prochazet1, w.Prochazet2})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        w.sifrovatTl->click();  // disabled: nothing happens
        click(f.item("Sifrovatulozenysoubor1"));
        // A main window command that fails meanwhile shows its own error.
        f.prompts.answerFile(f.dir.file("missing.rtf"));
        click(f.item("Otevrit1"));
        looked = true;
    });
    w.sifrovatTl->click();
    feeder.join();
    EXPECT_TRUE(looked);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(w.sifrovatTl->isEnabled());
    EXPECT_EQ(f.dir.read("out.txt"), modelCipher("ab\ncd\n", "pw", true));
    const QStringList messages = f.prompts.messages();
    ASSERT_EQ(messages.size(), 2) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages[0].contains("missing.rtf")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("šifrování ukončeno"));
}

}  // namespace
}  // namespace ru4::test
