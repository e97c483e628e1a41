// What a document's tab says about it, through the real main window: looking at a document
// does not mark it, a load is no step to undo, a file of the program's own kind is never sent
// through the office converters, a converted file keeps its name, and a handed-over path that
// names no file leaves no tab.

#include "platform/richview/office_converter.h"
#include "platform/richview/rich_view.h"
#include "window_helpers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {

const QByteArray kRtf = "{\\rtf1\\ansi\\ansicpg1250 Hello \\b bold\\b0\\par}";

// An office converter for Word files (and, import only, WordPerfect files) whose files hold
// RTF; it records what it was asked to do.
class RecordingConverter : public OfficeConverter {
public:
    QStringList *calls;
    explicit RecordingConverter(QStringList *log) : calls(log) {}
    QString importFilter() const override { return QStringLiteral("Word|*.docx|WordPerfect|*.wpd|RTF (Word)|*.rtf"); }
    QString exportFilter() const override { return QStringLiteral("Word|*.docx"); }
    bool importFile(RichViewEdit &view, const QString &path, int index) override {
        *calls << QStringLiteral("import %1 %2").arg(QFileInfo(path).fileName()).arg(index);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        view.setRtf(f.readAll());
        return true;
    }
    bool exportFile(RichViewEdit &view, const QString &path, int index) override {
        *calls << QStringLiteral("export %1 %2").arg(QFileInfo(path).fileName()).arg(index);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(view.toRtf()) > 0;
    }
};

struct StateFixture : MainWindowFixture {
    QStringList converterCalls;
    StateFixture() {
        start();
        form->show();
        form->files().setConverter(std::make_unique<RecordingConverter>(&converterCalls));
    }
    QWidget *active() const { return tabs().activeTab(); }
    bool marked() const { return tabs().isHighlighted(active()); }
    QString status() const { return form->statusPanel(0); }
    QString modified() const { return form->messages().text(5); }
};

// The open dialog's first converter type (Word) and its others.
constexpr int kWordType = 9;
constexpr int kWordPerfectType = 10;

}  // namespace

TEST(DocumentMark, LookingAtADocumentLeavesItUnmarkedAndClosingAsksNothing) {
    StateFixture f;
    const QString path = f.dir.write("a.rtf", kRtf);
    f.form->files().openHandedOverPath(path);
    RichEdit *editor = f.editor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // A click into the text, Home, Right, a selection with Shift: the caret moves, nothing else.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(editor->selStart(), 1);
    EXPECT_TRUE(f.tabs().isSaved(f.active()));
    EXPECT_FALSE(f.marked());
    EXPECT_EQ(f.status(), "");
    // Closing the tab asks nothing.
    click(f.item("Zavrit1"));
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_TRUE(f.prompts.shown().isEmpty());
}

TEST(DocumentMark, TextAndFormatChangesMarkTheTabAndTheStatusBarAlike) {
    StateFixture f;
    const QString path = f.dir.write("a.rtf", kRtf);
    struct Case {
        const char *what;
        std::function<void(StateFixture &)> change;
    };
    const Case cases[] = {
        {"a key typed", [](StateFixture &s) { QTest::keyClick(s.editor(), Qt::Key_X); }},
        {"bold from the format bar",
         [](StateFixture &s) {
             s.editor()->setSelStart(0);
             s.editor()->setSelLength(5);
             s.item("BoldBtn")->trigger();
         }},
        {"a paragraph aligned", [](StateFixture &s) { s.item("CenterBtn")->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.form->files().openHandedOverPath(path);
        ASSERT_FALSE(f.marked());
        ASSERT_EQ(f.status(), "");
        c.change(f);
        EXPECT_FALSE(f.tabs().isSaved(f.active()));
        EXPECT_TRUE(f.marked());
        EXPECT_EQ(f.status(), f.modified());
        // Saved: both marks go together.
        click(f.item("Ulozit1"));
        EXPECT_TRUE(f.tabs().isSaved(f.active()));
        EXPECT_FALSE(f.marked());
        EXPECT_EQ(f.status(), "");
        click(f.item("Zavrit1"));
    }
    EXPECT_TRUE(f.prompts.shown().isEmpty());
}

TEST(DocumentMark, ANewDocumentIsMarkedAndStaysMarkedUntilSaved) {
    StateFixture f;
    click(f.item("Noveokno1"));
    EXPECT_TRUE(f.marked());
    EXPECT_EQ(f.status(), f.modified());
    // A cancelled save dialog leaves it marked, the status bar with it.
    f.prompts.answerFile(std::nullopt);
    click(f.item("Ulozit1"));
    EXPECT_TRUE(f.marked());
    EXPECT_EQ(f.status(), f.modified());
    f.prompts.answerFile(f.dir.file("n.rtf"), 2);
    click(f.item("Ulozit1"));
    EXPECT_FALSE(f.marked());
    EXPECT_EQ(f.status(), "");
}

TEST(LoadAndUndo, NoKindOfLoadIsAStepToUndo) {
    StateFixture f;
    const QString docx = f.dir.write("dopis.docx", kRtf);
    RichViewEdit view;
    view.setRtf(kRtf);
    const QString rvf = f.dir.write("a.rvf", view.saveRvfBytes());
    const QString rtf = f.dir.write("a.rtf", kRtf);
    const struct {
        QString path;
        int type;
    } cases[] = {{docx, kWordType}, {rvf, 7}, {rtf, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        openWithDialog(f, c.path, c.type);
        const QString loaded = f.editor()->wholeText();
        ASSERT_TRUE(loaded.startsWith("Hello bold")) << loaded.toStdString();
        EXPECT_FALSE(f.enabled("Zpet1"));
        EXPECT_TRUE(f.tabs().isSaved(f.active()));
        EXPECT_EQ(f.editor()->selStart(), 0);
        QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.editor()->wholeText(), loaded);
        EXPECT_TRUE(f.tabs().isSaved(f.active()));
    }
}

TEST(OpenFilter, AFileOfOurOwnKindOpensAsThatKindWhateverTheTypeChosen) {
    StateFixture f;
    const QString docx = f.dir.write("dopis.docx", kRtf);
    const QString rtf = f.dir.write("radky.rtf", "{\\rtf1\\ansi Radky\\par}");
    openWithDialog(f, docx, kWordType);
    ASSERT_EQ(f.converterCalls, QStringList({"import dopis.docx 0"}));
    // The next dialog opens with the Word type still chosen; the user types an RTF file's name.
    openWithDialog(f, rtf, kWordType);
    EXPECT_EQ(f.converterCalls, QStringList({"import dopis.docx 0"}));
    EXPECT_EQ(f.tabs().caption(f.active()), rtf);
    EXPECT_TRUE(f.editor()->wholeText().startsWith("Radky"));
    // Saved as the RTF it is, under its own name.
    QTest::keyClick(f.editor(), Qt::Key_A);
    click(f.item("Ulozit1"));
    EXPECT_TRUE(f.dir.read(rtf).startsWith("{\\rtf1"));
    EXPECT_TRUE(f.dir.read(rtf).contains("aRadky"));
    EXPECT_FALSE(QFile::exists(f.dir.file("radky.ru4")));
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('\n').toStdString();
}

TEST(OpenFilter, AConvertedFileKeepsItsNameAndIsSavedThroughTheConverterOrAsksForAName) {
    StateFixture f;
    const QString docx = f.dir.write("dopis.docx", kRtf);
    openWithDialog(f, docx, kWordType);
    EXPECT_EQ(f.tabs().caption(f.active()), docx);
    QTest::keyClick(f.editor(), Qt::Key_A);
    click(f.item("Ulozit1"));
    EXPECT_EQ(f.converterCalls, QStringList({"import dopis.docx 0", "export dopis.docx 0"}));
    EXPECT_TRUE(f.dir.read(docx).contains("aHello"));
    EXPECT_FALSE(QFile::exists(f.dir.file("dopis.ru4")));
    EXPECT_TRUE(f.tabs().isSaved(f.active()));

    // A kind the converter reads but cannot write: saving asks for a name, never writes over it.
    const QString wpd = f.dir.write("stary.wpd", kRtf);
    openWithDialog(f, wpd, kWordPerfectType);
    EXPECT_EQ(f.tabs().caption(f.active()), wpd);
    QTest::keyClick(f.editor(), Qt::Key_A);
    f.prompts.clear();
    f.prompts.answerFile(std::nullopt);
    click(f.item("Ulozit1"));
    ASSERT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.prompts.shown()[0].kind, "save");
    EXPECT_EQ(f.prompts.shown()[0].request.fileName, wpd);
    EXPECT_EQ(f.dir.read(wpd), kRtf);
    EXPECT_FALSE(f.tabs().isSaved(f.active()));
    f.prompts.answerFile(f.dir.file("stary.rtf"), 2);
    click(f.item("Ulozit1"));
    EXPECT_TRUE(f.dir.read(f.dir.file("stary.rtf")).contains("aHello"));
    EXPECT_EQ(f.tabs().caption(f.active()), f.dir.file("stary.rtf"));
    EXPECT_EQ(f.dir.read(wpd), kRtf);
}

TEST(HandOver, AMissingFileLeavesNoTabAndTheErrorNamesWhatIsMissing) {
    StateFixture f;
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {f.dir.file("gone.rtf") + " [directory not found]",
         QString::fromUtf8("Soubor „%1“ nelze otevřít. Ve složce „%2“ žádný soubor toho jména není.")
             .arg(f.dir.file("gone.rtf"), QDir(f.dir.path()).absolutePath())},
        {f.dir.file("nofolder/gone.rtf"),
         QString::fromUtf8("Soubor „%1“ nelze otevřít. Složka „%2“ neexistuje.")
             .arg(f.dir.file("nofolder/gone.rtf"), f.dir.file("nofolder"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        f.prompts.clear();
        f.form->guard().run([&] { f.form->files().openHandedOverPath(c.path); });
        EXPECT_EQ(f.tabs().count(), 0);
        EXPECT_EQ(guardMessages(f.prompts), QStringList{c.message});
    }
    // A file that is there opens as before.
    f.form->files().openHandedOverPath(f.dir.write("here.rtf", kRtf));
    EXPECT_EQ(f.tabs().count(), 1);
    EXPECT_TRUE(f.tabs().isSaved(f.active()));
}
