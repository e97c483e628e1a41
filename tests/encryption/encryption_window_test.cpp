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

// Adds to the main window fixture a pointer to the encryption window, which only open() fills in.
// Call open() before paths(), since paths() writes through that pointer.
struct EncryptionFixture : MainWindowFixture {
    TForm2 *form2 = nullptr;

    // Starts the main window only if no test has started it yet. It then finds the encryption
    // window as a child named "Form2" and shows it through the menu item. So the window exists
    // before it is shown, and a test may move the main window first.
    TForm2 &open() {
        if (!form)
            start();
        form2 = form->findChild<TForm2 *>(QStringLiteral("Form2"));
        EXPECT_NE(form2, nullptr);
        // Triggering this menu item is what makes the window visible. The tests trigger it again
        // to check that a second use shows the window once more.
        item("Sifrovatulozenysoubor1")->trigger();
        return *form2;
    }
    // The paths and the password, typed in both fields.
    void paths(const QString &source, const QString &target, const QString &password) {
        // Both password fields get the same text, so the check that compares them passes. Tests
        // that need a mismatch change Edit2 afterwards.
        form2->ZdrojEdit->setText(source);
        form2->CilEdit->setText(target);
        form2->Edit1->setText(password);
        form2->Edit2->setText(password);
    }
};

// The length comes from sizeof rather than from a search for a terminating zero. So the bytes
// compared with the start of an encrypted file are exactly those of the array.
const QByteArray kMagicBytes(encryption::kMagic, sizeof encryption::kMagic);

// The main window is moved to (140, 90) before the encryption window opens. The equal top-left
// corners therefore show that the encryption window follows the main window's frame and does not
// keep a default place.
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
    EXPECT_EQ(w.Label4->text(), QStringLiteral("heslo znovu"));
    EXPECT_EQ(w.StaryFormat->text(), QStringLiteral("starý formát"));
    EXPECT_EQ(w.StopTl->text(), QStringLiteral("zastavit"));
    EXPECT_FALSE(w.StaryFormat->isChecked());
    EXPECT_FALSE(w.StopTl->isEnabled());
    // No password is built in: both fields start empty, and neither is shown.
    for (QLineEdit *field : {w.Edit1, w.Edit2}) {
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    }
    // One click switches both fields together, and a second click switches them back.
    w.UkazatHeslo->click();
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(w.Edit2->echoMode(), QLineEdit::Normal);
    w.UkazatHeslo->click();
    EXPECT_EQ(w.Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.Edit2->echoMode(), QLineEdit::Password);
    // A second use shows it again (hidden first when it was visible).
    f.item("Sifrovatulozenysoubor1")->trigger();
    EXPECT_TRUE(w.isVisible());
}

// The settings pick gb.ini as the language and also hold a password. Only the language is taken,
// and any key missing from gb.ini falls back to the built-in Czech text.
TEST(EncryptionWindow, TakesTheLanguageFromItsFileButNoPasswordFromTheSettings) {
    EncryptionFixture f;
    // A password a settings file of older versions may still hold is not used.
    f.writeSettings("[NASTAVENI]\r\njazyk=gb.ini\r\nsifrovaciheslo=Jine heslo\r\n");
    f.writeLanguage("gb.ini",
                    "[NASTAVENI]\r\nzasifrovat=Encrypt\r\nukazatheslo=Show password\r\nzprava11=Done.\r\n"
                    "hesloznovu=Again\r\nstaryformat=Old format\r\nzastavit=Stop\r\n"
                    "[SIFROVANI]\r\nprazdneheslo=No password!\r\nheslaneshoda=They differ!\r\n"
                    "spatneheslo=Wrong!\r\n");
    TForm2 &w = f.open();
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    EXPECT_TRUE(w.Edit2->text().isEmpty());
    EXPECT_EQ(w.sifrovatTl->text(), QStringLiteral("Encrypt"));
    EXPECT_EQ(w.UkazatHeslo->text(), QStringLiteral("Show password"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Again"));
    EXPECT_EQ(w.StaryFormat->text(), QStringLiteral("Old format"));
    EXPECT_EQ(w.StopTl->text(), QStringLiteral("Stop"));
    EXPECT_EQ(w.DesifTl->text(), QStringLiteral("dešifrovat"));  // missing key: the default

    // These clicks yield, in order, the five messages checked at the end. They are: empty password
    // on encrypt, empty password on decrypt, "x" against "y", a successful encryption with
    // "Done.", and a failed decryption with "not x".
    const QString source = f.dir.write("a.txt", "abc\r\n");
    f.paths(source, f.dir.file("b.txt"), QString());
    w.sifrovatTl->click();
    w.DesifTl->click();
    f.paths(source, f.dir.file("b.txt"), QStringLiteral("x"));
    // With Edit1 "x" and Edit2 "y", encryption stops with "They differ!" before any target is
    // created.
    w.Edit2->setText(QStringLiteral("y"));
    w.sifrovatTl->click();
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("b.txt")));
    w.Edit2->setText(QStringLiteral("x"));
    w.sifrovatTl->click();
    // The swap makes the encrypted b.txt the source. The target is then pointed at a fresh c.txt,
    // which must stay absent after the wrong password.
    w.OtocTl->click();
    w.CilEdit->setText(f.dir.file("c.txt"));
    w.Edit1->setText(QStringLiteral("not x"));
    w.DesifTl->click();
    EXPECT_EQ(f.prompts.messages(), QStringList({"No password!", "No password!", "They differ!", "Done.", "Wrong!"}));
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("c.txt")));
}

// Edit2 holds text while Edit1 is empty, yet all three clicks give the empty-password message. So
// the empty first field is reported before any comparison, and this holds in the old format too.
// Listing the folder before and after shows that no temporary file is left.
TEST(EncryptionWindow, TheEmptyPasswordIsRefusedWithNothingWritten) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QString source = f.dir.write("a.txt", "abc\r\n");
    f.dir.write("b.txt", "old");
    const QStringList before = entriesOf(f.dir.path());
    f.paths(source, f.dir.file("b.txt"), QString());
    w.Edit2->setText(QStringLiteral("only the second field"));
    for (QPushButton *b : {w.sifrovatTl, w.DesifTl})
        b->click();
    w.StaryFormat->setChecked(true);
    w.sifrovatTl->click();
    EXPECT_EQ(f.prompts.messages(), QStringList(3, QStringLiteral("Zadejte šifrovací heslo!")));
    EXPECT_EQ(f.dir.read("b.txt"), "old");
    EXPECT_EQ(entriesOf(f.dir.path()), before);
}

// Each queued answer serves one dialog. The third click finds none, so it counts as cancelled:
// three dialogs are shown, but the save field keeps "/data/out.txt".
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
    // The save dialog's filter is the common one with ";*.dic" appended.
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

// The input mixes CR LF, a lone LF and a byte 26, and it has no final line break. The new format
// must return it byte for byte, whereas modelCipher would cut it at byte 26 and rewrite every line
// end.
TEST(EncryptionWindow, EncryptsSwapsAndDecryptsBack) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    // Four lines of Czech in UTF-8 with a byte 26 and no final line break: every byte comes back.
    const QByteArray text = "Šifra\r\nřádek dva\nřeka teče\r\n\x1a konec";
    const QString source = f.dir.write("a.txt", text);
    f.paths(source, f.dir.file("a.enc"), QStringLiteral("tajne123"));
    w.sifrovatTl->click();
    const QByteArray secret = f.dir.read("a.enc");
    EXPECT_TRUE(secret.startsWith(kMagicBytes));
    // "eka" is the plain tail of "řeka", so it must not appear in the encrypted bytes.
    EXPECT_FALSE(secret.contains("eka"));
    EXPECT_EQ(w.Meridlo->value(), 100);
    // Done with, the password leaves the fields.
    EXPECT_TRUE(w.Edit1->text().isEmpty());
    EXPECT_TRUE(w.Edit2->text().isEmpty());
    // After the swap, a.enc is the source; the target is replaced so that the original a.txt is
    // not touched.
    w.OtocTl->click();
    w.CilEdit->setText(f.dir.file("a.back"));
    w.Edit1->setText(QStringLiteral("tajne123"));  // decrypting asks for it once
    w.DesifTl->click();
    EXPECT_EQ(f.dir.read("a.back"), text);
    EXPECT_EQ(f.prompts.messages(), QStringList({"šifrování ukončeno", "dekódování ukončeno"}));
    EXPECT_TRUE(w.sifrovatTl->isEnabled());
    // The password went nowhere else.
    EXPECT_FALSE(f.dir.read("RU4nastaveni.ini").contains("tajne123"));
}

// Two decryptions fail in different ways but show the same message. The first uses a wrong
// password. The second has a file with the lowest bit of its third-from-last byte flipped; a
// 10-byte file would have index 7 changed. Neither run may overwrite out.txt.
TEST(EncryptionWindow, AWrongPasswordOrAChangedFileWritesNothing) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QString source = f.dir.write("a.txt", "text\r\n");
    f.paths(source, f.dir.file("a.enc"), QStringLiteral("right"));
    w.sifrovatTl->click();
    QByteArray changed = f.dir.read("a.enc");
    changed[changed.size() - 3] = char(changed[changed.size() - 3] ^ 1);
    f.dir.write("changed.enc", changed);
    f.dir.write("out.txt", "old");
    // Clearing drops the "šifrování ukončeno" of the encryption, so only the two failed
    // decryptions are counted.
    f.prompts.clear();
    f.paths(f.dir.file("a.enc"), f.dir.file("out.txt"), QStringLiteral("wrong"));
    w.DesifTl->click();
    f.paths(f.dir.file("changed.enc"), f.dir.file("out.txt"), QStringLiteral("right"));
    w.DesifTl->click();
    EXPECT_EQ(f.prompts.messages(), QStringList(2, QStringLiteral("špatné heslo nebo poškozený soubor")));
    EXPECT_EQ(f.dir.read("out.txt"), "old");
    // The password stays for another try.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("right"));
}

// Answering No to the warning leaves no file. After Yes, the output must equal modelCipher: no
// magic header, each byte plus a password byte modulo 256, and CR LF after every line.
TEST(EncryptionWindow, TheOldFormatOnlyWhenAskedForAfterAWarning) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QByteArray text = "Stary format\r\n";
    const QString source = f.dir.write("a.txt", text);
    f.paths(source, f.dir.file("a.enc"), QStringLiteral("heslo"));
    w.StaryFormat->setChecked(true);
    f.prompts.answerBox(MessageAnswer::No);
    w.sifrovatTl->click();
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("a.enc")));
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains(QStringLiteral("slabá ochrana")));
    f.prompts.answerBox(MessageAnswer::Yes);
    w.sifrovatTl->click();
    EXPECT_EQ(f.dir.read("a.enc"), modelCipher(text, "heslo", true));
    // A password that would shift a byte into a line break is refused.
    f.prompts.clear();
    f.dir.write("b.txt", "ab\r\n");
    f.paths(f.dir.file("b.txt"), f.dir.file("b.enc"), QStringLiteral("©\x01"));  // 'a' + 0xA9 = LF
    f.prompts.answerBox(MessageAnswer::Yes);
    w.sifrovatTl->click();
    // The first message is the repeated warning, answered Yes, and the second is the refusal.
    // Since the file was cleared, exactly two messages are expected.
    ASSERT_EQ(f.prompts.messages().size(), 2);
    EXPECT_TRUE(f.prompts.messages()[1].startsWith(QStringLiteral("Ve starém formátu"))) << f.prompts.messages()[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("b.enc")));
    // Decrypting recognises the format by itself.
    w.StaryFormat->setChecked(false);
    f.paths(f.dir.file("a.enc"), f.dir.file("a.back"), QStringLiteral("heslo"));
    w.DesifTl->click();
    EXPECT_EQ(f.dir.read("a.back"), text);
}

// mkfifo makes a named pipe. Encrypting into it must name the pipe in the message and leave it a
// pipe rather than replace it with a regular file. As a source it must be refused, and a blocking
// open of a pipe with no writer would wait, so the test returning shows that it was not opened
// that way.
TEST(EncryptionWindow, ATargetThatIsNoRegularFileIsNamedAndLeftAlone) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    const QString source = f.dir.write("a.txt", "text\r\n");
    const QString pipe = f.dir.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    f.paths(source, pipe, QStringLiteral("pw"));
    w.sifrovatTl->click();
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].contains(pipe)) << f.prompts.messages()[0].toStdString();
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QStringLiteral("Cíl není obyčejný soubor")));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    // The source the other way round: a pipe is not read.
    f.prompts.clear();
    f.paths(pipe, f.dir.file("out.txt"), QStringLiteral("pw"));
    w.sifrovatTl->click();
    ASSERT_EQ(f.prompts.messages().size(), 1);
    EXPECT_TRUE(f.prompts.messages()[0].startsWith(QStringLiteral("zdrojový soubor nelze otevřít!")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("out.txt")));
}

// The symbolic link points at the source. Refusing both the plain path and the link shows that the
// two are compared as files, not as path strings, and a.txt keeps its bytes after each attempt.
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
    // The test folder must let others in, or "nobody" could not even reach the source.
    openToOthers(f.dir.path());
    const QString source = f.dir.write("a.txt", "text\r\n");
    QDir(f.dir.path()).mkdir(QStringLiteral("ro"));
    const QString ro = f.dir.file("ro");
    makeReadOnly(ro);
    f.paths(source, ro + "/out.txt", QStringLiteral("pw"));
    {
        // Dropping to "nobody" only around the click means a root run cannot write into ro. It
        // also means the test has its old rights back when it reopens ro below. In a run that is
        // not root, nothing changes and ok() is true.
        Unprivileged nobody;
        ASSERT_TRUE(nobody.ok());
        w.sifrovatTl->click();
    }
    EXPECT_EQ(f.prompts.messages(), QStringList({"cílový soubor nelze vytvořit!"}));
    // An empty ro shows that no temporary file was created beside the target.
    EXPECT_TRUE(entriesOf(ro).isEmpty());
    // Gives the owner write permission on ro back.
    openToOthers(ro);
}

// A source that does not exist ends without any message, unlike the pipe source above, which is
// reported.
TEST(EncryptionWindow, AMissingSourceEndsQuietly) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    f.paths(f.dir.file("missing.txt"), f.dir.file("b.txt"), QStringLiteral("pw"));
    w.sifrovatTl->click();
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("b.txt")));
}

// While a run goes on, the window goes on handling events, its buttons are disabled and a
// second click starts nothing. The run is held at its start until the window has been looked
// at from inside the run.
TEST(EncryptionWindow, ButtonsAreDisabledWhileARunGoesOn) {
    // The runner waits until the timer's check sets looked. The timer can only fire if the click
    // keeps the event loop running, so the runner has to be called off the GUI thread. The click
    // returns only after the run ends, which is why finished is already 1 right after it.
    EncryptionFixture f;
    TForm2 &w = f.open();
    f.paths(f.dir.write("a.txt", "ab\ncd\n"), f.dir.file("out.txt"), QStringLiteral("pw"));
    std::atomic<bool> looked{false};
    w.setRunner([&looked](const encryption::Request &request) {
        while (!looked)
            std::this_thread::yield();
        return encryption::run(request);
    });
    int finished = 0;
    QObject::connect(&w, &TForm2::runFinished, [&finished](encryption::Outcome) { ++finished; });
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(w.running());
        for (QPushButton *b : {w.sifrovatTl, w.DesifTl, w.OtocTl, w.Prochazet1, w.Prochazet2})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w.StopTl->isEnabled());
        w.sifrovatTl->click();  // disabled: nothing happens
        // Using the menu item again during the run adds no message: the third message is the
        // decryption's.
        click(f.item("Sifrovatulozenysoubor1"));
        // A main window command that fails meanwhile shows its own error.
        f.prompts.answerFile(f.dir.file("missing.rtf"));
        click(f.item("Otevrit1"));
        looked = true;
    });
    w.sifrovatTl->click();
    EXPECT_TRUE(looked);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(w.sifrovatTl->isEnabled());
    EXPECT_FALSE(w.StopTl->isEnabled());
    f.paths(f.dir.file("out.txt"), f.dir.file("back.txt"), QStringLiteral("pw"));
    // An empty runner returns the window to its own run.
    w.setRunner({});
    w.DesifTl->click();
    EXPECT_EQ(f.dir.read("back.txt"), "ab\ncd\n");
    const QStringList messages = f.prompts.messages();
    // The three messages are the main window's error for missing.rtf, the end of encryption and
    // the end of decryption.
    ASSERT_EQ(messages.size(), 3) << messages.join(" | ").toStdString();
    EXPECT_TRUE(messages[0].contains("missing.rtf")) << messages[0].toStdString();
    EXPECT_EQ(messages[1], QStringLiteral("šifrování ukončeno"));
}

// Stop ends a run that is under way; the old target stays as it was and nothing is left beside it.
TEST(EncryptionWindow, StopKeepsTheOldTarget) {
    EncryptionFixture f;
    TForm2 &w = f.open();
    // An 8 << 20 = 8,388,608-byte source needs more than one piece, so the run is still going when
    // the first progress report arrives.
    const QString source = f.dir.write("big.bin", QByteArray(8 << 20, 'x'));
    f.dir.write("out.bin", "old");
    const QStringList before = entriesOf(f.dir.path());
    f.paths(source, f.dir.file("out.bin"), QStringLiteral("pw"));
    std::atomic<bool> stopped{false};
    w.setRunner([&stopped](encryption::Request request) {
        // The run waits after its first piece until Stop has been pressed.
        auto progress = request.progress;
        // Wrapping the progress callback keeps the bar's update and then holds the run until Stop
        // has been pressed.
        request.progress = [progress, &stopped](int percent) {
            progress(percent);
            while (!stopped)
                std::this_thread::yield();
        };
        return encryption::run(request);
    });
    // Starting at Finished means that only a Cancelled delivered by runFinished can pass the check
    // below.
    encryption::Outcome outcome = encryption::Outcome::Finished;
    QObject::connect(&w, &TForm2::runFinished, [&outcome](encryption::Outcome o) { outcome = o; });
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(w.StopTl->isEnabled());
        // Stop is clicked before stopped is set. This way the cancel is registered before the held
        // run may go on, and the run cannot finish first.
        w.StopTl->click();
        stopped = true;
    });
    w.sifrovatTl->click();
    EXPECT_EQ(outcome, encryption::Outcome::Cancelled);
    EXPECT_EQ(f.dir.read("out.bin"), "old");
    EXPECT_EQ(entriesOf(f.dir.path()), before);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    // After a stopped run, the bar goes back to 0 and no message is shown.
    EXPECT_EQ(w.Meridlo->value(), 0);
    EXPECT_FALSE(w.running());
}

}  // namespace
}  // namespace ru4::test
