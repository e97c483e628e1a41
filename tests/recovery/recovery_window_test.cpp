// Recovery copies of a real main window: written after a pause in typing and while typing goes
// on, removed by a save and by closing without saving, offered after an unclean end (with the
// picture of an untitled document), restored, saved elsewhere, discarded, and held from a
// second program started meanwhile.
#include "app/main_window_fixture.h"
#include "platform/rtf/rtf.h"
#include "recovery/recovery_subsystem.h"
#include "recovery/recovery_window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ru4::recovery {
namespace {

using test::MainWindowFixture;

template <class Predicate>
bool waitFor(Predicate done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Every copy file under the recovery folder.
QStringList copyFiles(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.ru4r")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QString rtfText(const QByteArray &rtfBytes) {
    QTextDocument doc;
    rtf::load(&doc, rtfBytes);
    return doc.toPlainText();
}

QByteArray pictureRtf() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\rtf1\\ansi{\\pict\\pngblip\\picw4\\pich3\\picwgoal60\\pichgoal45 " + png.toHex() + "}}";
}

// The pictures of a document, as the images its resources give.
QList<QImage> picturesOf(QTextDocument *doc) {
    QList<QImage> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QVariant r = doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            out << (r.canConvert<QImage>() ? r.value<QImage>() : QImage());
        }
    return out;
}

struct RecoveryFixture : MainWindowFixture {
    RecoveryFixture() { writeSettings("[NASTAVENI]\r\nobnovapauza=100\r\nobnovainterval=1\r\n"); }
    QString recoveryDir() const { return dir.file("recovery"); }
    RecoverySubsystem &recovery() const { return *RecoverySubsystem::of(*form); }
    // The program ends under the documents: copies written, nothing asked, nothing closed.
    void endUncleanly() {
        recovery().sessionEnding();
        form.reset();
    }
    QString newDocument(const QString &text) {
        form->Noveokno1Click();
        type(text);
        return tabs().activeTab()->objectName();
    }
};

TEST(RecoveryCopies, WrittenAfterAPauseAndRemovedBySaving) {
    RecoveryFixture f;
    f.start();
    EXPECT_TRUE(f.recovery().enabled());
    EXPECT_EQ(f.recovery().pauseMs(), 100);
    f.newDocument(QStringLiteral("Ahoj světe"));
    QWidget *sheet = f.tabs().activeTab();
    const QString copy = f.recovery().copyPathOf(sheet);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(copy); }));
    f.recovery().writer().flush();
    const Copy c = readCopy(copy);
    EXPECT_TRUE(c.header.untitled);
    EXPECT_EQ(c.header.kind, Kind::Rich);
    EXPECT_EQ(c.header.name, f.tabs().caption(sheet));
    EXPECT_EQ(c.header.caret, 10);
    EXPECT_EQ(rtfText(documentBytes(c)).trimmed(), QStringLiteral("Ahoj světe"));

    f.prompts.answerFile(f.dir.file("dopis.rtf"), 2);
    click(f.item("Ulozitjako1"));
    ASSERT_TRUE(f.tabs().isSaved(sheet));
    f.recovery().writer().flush();
    EXPECT_FALSE(QFileInfo::exists(copy));
    // A save is no reason for a copy; the next change is.
    QCoreApplication::processEvents();
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(copyFiles(f.recoveryDir()).isEmpty());
}

TEST(RecoveryCopies, WrittenWhileTypingGoesOnAndRemovedWhenClosedWithoutSaving) {
    RecoveryFixture f;
    f.writeSettings("[NASTAVENI]\r\nobnovapauza=5000\r\nobnovainterval=1\r\n");
    f.start();
    f.newDocument(QString());
    const QString copy = f.recovery().copyPathOf(f.tabs().activeTab());
    // A key every 100 ms never leaves the 5 s pause: the copy comes by the 1 s rule.
    QElapsedTimer typing;
    typing.start();
    while (!QFileInfo::exists(copy) && typing.elapsed() < 4000) {
        f.type(QStringLiteral("x"));
        waitFor([] { return false; }, 100);
    }
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_LT(typing.elapsed(), 3000);

    f.prompts.answerBox(MessageAnswer::No);  // "save changes?" - don't save
    click(f.item("Zavrit1"));
    EXPECT_EQ(f.tabs().count(), 0);
    f.recovery().writer().flush();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(RecoveryCopies, SwitchedOffBySetting) {
    RecoveryFixture f;
    f.writeSettings("[NASTAVENI]\r\nobnova=0\r\nobnovapauza=100\r\n");
    f.start();
    f.newDocument(QStringLiteral("nic"));
    waitFor([] { return false; }, 400);
    f.recovery().writer().flush();
    EXPECT_TRUE(copyFiles(f.recoveryDir()).isEmpty());
}

TEST(RecoveryWindowTest, RestoresUntitledPictureAndNamedPlainTextAsModifiedTabs) {
    RecoveryFixture f;
    // Windows-1250 with CR LF: a restored copy is saved the way the file was written.
    const QString notes = f.dir.write("notes.txt", QByteArray("p\xF9vodn\xED\r\n"));
    f.start();
    // An untitled rich document with a picture.
    f.form->Noveokno1Click();
    QTextCursor cursor = f.editor()->textCursor();
    rtf::insert(cursor, pictureRtf());
    f.editor()->setTextCursor(cursor);
    f.type(QStringLiteral(" obrázek"));
    ASSERT_EQ(picturesOf(f.editor()->document()).size(), 1);
    // A plain text file, opened and changed.
    f.form->files().openHandedOverPath(notes);
    f.type(QStringLiteral("přidáno "));
    f.endUncleanly();
    EXPECT_EQ(copyFiles(f.recoveryDir()).size(), 2);

    f.start();
    RecoveryWindow *window = f.recovery().recoveryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->list()->topLevelItemCount(), 2);
    EXPECT_EQ(window->list()->topLevelItem(1)->text(0), notes);
    EXPECT_FALSE(window->list()->topLevelItem(0)->text(2).isEmpty());  // the size
    const int before = f.tabs().count();
    window->RestoreClick();
    ASSERT_EQ(f.tabs().count(), before + 2);
    EXPECT_FALSE(window->isVisible());

    QWidget *pictureTab = f.tabs().tab(before);
    QWidget *notesTab = f.tabs().tab(before + 1);
    const QList<QImage> pictures = picturesOf(f.tabs().editorOf(pictureTab)->document());
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].size(), QSize(4, 3));
    EXPECT_EQ(QColor(pictures[0].pixel(1, 1)), QColor(Qt::red));
    EXPECT_TRUE(f.tabs().editorOf(pictureTab)->document()->toPlainText().contains(QStringLiteral("obrázek")));
    EXPECT_TRUE(f.tabs().isUntitled(pictureTab));

    EXPECT_EQ(f.tabs().caption(notesTab), notes);
    EXPECT_EQ(f.tabs().editorOf(notesTab)->document()->toPlainText(), QStringLiteral("přidáno původní\n"));
    EXPECT_EQ(f.tabs().editorOf(notesTab)->plainTextOrigin(),
              (PlainTextFormat{Charset::Windows1250, false, LineBreak::CrLf}));
    for (QWidget *sheet : {pictureTab, notesTab}) {
        EXPECT_FALSE(f.tabs().isSaved(sheet));
        EXPECT_TRUE(f.tabs().isHighlighted(sheet));
        EXPECT_TRUE(f.tabs().editorOf(sheet)->document()->isModified());
    }
    // The file itself is as it was until the user saves.
    EXPECT_EQ(f.dir.read("notes.txt"), QByteArray("p\xF9vodn\xED\r\n"));
    // The copies now belong to this run: the old session is gone, nothing is lost.
    const QStringList now = copyFiles(f.recoveryDir());
    EXPECT_EQ(now.size(), 2);
    for (const QString &path : now)
        EXPECT_TRUE(path.startsWith(f.recovery().sessionFolder())) << path.toStdString();

    // Saved, the restored file keeps its encoding and line breaks, and its copy goes.
    f.tabs().control()->setCurrentWidget(notesTab);
    f.item("Ulozit1")->trigger();
    EXPECT_TRUE(f.tabs().isSaved(notesTab));
    EXPECT_EQ(f.dir.read("notes.txt"), QByteArray("p\xF8id\xE1no p\xF9vodn\xED\r\n"));
    f.recovery().writer().flush();
    EXPECT_EQ(copyFiles(f.recoveryDir()).size(), 1);
    // Closing without saving is the user's decision: the copies go.
    f.prompts.answerBox(MessageAnswer::No);
    f.shutDown();
    EXPECT_TRUE(copyFiles(f.recoveryDir()).isEmpty());
    EXPECT_TRUE(QDir(f.recoveryDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(RecoveryWindowTest, SaveAsDiscardLaterAndASecondProgramMeanwhile) {
    RecoveryFixture f;
    f.start();
    f.newDocument(QStringLiteral("první"));
    f.newDocument(QStringLiteral("druhý"));
    f.endUncleanly();

    f.start();
    RecoveryWindow *window = f.recovery().recoveryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->copies().size(), 2u);

    // A second program started meanwhile neither offers nor takes them.
    {
        ScriptedPrompts prompts;
        TForm1 second(TForm1::Options{AppPaths(f.dir.path()), &prompts, nullptr, {}});
        second.FormCreate();
        EXPECT_EQ(RecoverySubsystem::of(second)->recoveryWindow(), nullptr);
    }
    EXPECT_EQ(copyFiles(f.recoveryDir()).size(), 2);

    // Later: the copies wait for the next start.
    window->LaterClick();
    EXPECT_FALSE(window->isVisible());
    f.form.reset();
    f.start();
    window = f.recovery().recoveryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->copies().size(), 2u);

    // Save as for one of them writes the file as a save would and decides that copy.
    const QString target = f.dir.file("zachraneno.rtf");
    window->selectRows({0});
    f.prompts.answerFile(target, 2);
    window->SaveAsClick();
    EXPECT_EQ(rtfText(f.dir.read("zachraneno.rtf")).trimmed(), QStringLiteral("první"));
    ASSERT_EQ(window->copies().size(), 1u);

    // Discard asks first; "no" keeps the copy.
    window->selectRows({0});
    f.prompts.answerBox(MessageAnswer::No);
    window->DiscardClick();
    EXPECT_EQ(window->copies().size(), 1u);
    f.prompts.answerBox(MessageAnswer::Yes);
    window->DiscardClick();
    EXPECT_TRUE(window->copies().empty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(copyFiles(f.recoveryDir()).isEmpty());
    EXPECT_EQ(f.tabs().count(), 0);
}


// The window's texts come from the language in force; every shipped language has them all.
TEST(RecoveryWindowTest, TextsFollowTheLanguageFile) {
    const QString shipped = QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/");
    const char *keys[] = {"titulek", "popis", "dokument", "cas", "velikost", "obnovit", "ulozitjako", "zahodit", "pozdeji",
                          "zahoditotazka"};
    for (const char *language : {"cz.ini", "sk.ini", "gb.ini"}) {
        const IniFile file(shipped + QLatin1String(language));
        for (const char *key : keys)
            EXPECT_FALSE(file.readString(QStringLiteral("OBNOVA"), QLatin1String(key), QString()).isEmpty())
                << language << " " << key;
    }
    RecoveryFixture f;
    QFile::copy(shipped + QStringLiteral("gb.ini"), f.dir.file("jazyky/gb.ini"));
    f.start();
    f.newDocument(QStringLiteral("text"));
    f.endUncleanly();
    f.writeSettings("[NASTAVENI]\r\njazyk=gb.ini\r\n");
    f.start();
    RecoveryWindow *window = f.recovery().recoveryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Document recovery"));
    EXPECT_EQ(window->findChild<QPushButton *>(QStringLiteral("RestoreButton"))->text(), QStringLiteral("Restore"));
    EXPECT_EQ(window->list()->headerItem()->text(2), QStringLiteral("Size"));
    window->selectRows({0});
    f.prompts.answerBox(MessageAnswer::Yes);
    window->DiscardClick();
    EXPECT_TRUE(f.prompts.messages().join(u'\n').contains(QStringLiteral("Discard the unsaved changes")));
}

}  // namespace
}  // namespace ru4::recovery
