// Saving through the real main window: save, save as, save elsewhere, save selection, writing
// by kind, the type change, re-encoding from the menu, and failed writes.

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "platform/richview/rvf_format.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/progress_gauge.h"
#include "python_zlib.h"
#include "window_helpers.h"

#include <QTextCursor>
#include <QTextList>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// A new document holding "Hello bold" (bold from 6) and a second paragraph "čára".
void newDocument(MainWindowFixture &f) {
    // Opens a fresh tab; after the inserts, "bold" occupies positions 6 to 9 and the second block
    // starts after the break at 10.
    f.item("Noveokno1")->trigger();
    QTextCursor c = f.editor()->textCursor();
    c.insertText("Hello ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("bold", bold);
    c.insertBlock();
    c.insertText(QStringLiteral("čára"), QTextCharFormat());
    // The cursor is copied, so it must be set back on the editor for the caret to end after
    // "čára".
    f.editor()->setTextCursor(c);
    // Marks the tab unsaved so Save has work to do in the tests that use it.
    f.tabs().setSaved(f.tabs().activeTab(), false);
}
QWidget *active(MainWindowFixture &f) { return f.tabs().activeTab(); }
void saveAs(MainWindowFixture &f, const QString &path) {
    // The file prompt is answered before the command runs; the type index is always 1 here, and
    // the cases below show that the name's extension still picks what is written.
    f.prompts.answerFile(path, 1);
    f.item("Ulozitjako1")->trigger();
}

}  // namespace

TEST(SaveAs, AbcAsRu4IsOneZlibStreamOfTheEditorsRtf) {
    MainWindowFixture f;
    f.start();
    f.item("Noveokno1")->trigger();
    f.type("abc");
    const QString path = f.dir.file("abc.ru4");
    saveAs(f, path);
    const QByteArray file = f.dir.read(path);
    ASSERT_GE(file.size(), 2);
    // A zlib stream opening with 0x78 0xDA uses a 32 KiB window at the highest compression level.
    EXPECT_EQ(quint8(file[0]), 0x78);
    EXPECT_EQ(quint8(file[1]), 0xDA);
    const auto inflated = pythonInflate(path);
    ASSERT_TRUE(inflated.has_value());
    // The inflated bytes must equal the editor's own stream byte for byte, so the file is a single
    // zlib stream of exactly that RTF and nothing more.
    EXPECT_EQ(*inflated, f.editor()->saveToStream());
    EXPECT_TRUE(inflated->startsWith("{\\rtf1"));
    EXPECT_TRUE(inflated->contains("abc"));
    EXPECT_EQ(f.tabs().caption(active(f)), path);
    EXPECT_TRUE(f.tabs().isSaved(active(f)));
}

TEST(SaveAs, WritesByTheKindOfTheName) {
    MainWindowFixture f;
    f.start();
    newDocument(f);
    // The break is written as CR LF; the case list below expects these bytes for every name that
    // is not RTF, RU4 or RVF, including an upper-case extension and no extension.
    const QByteArray plain = QStringLiteral("Hello bold\r\nčára").toUtf8();  // UTF-8: no plain-text origin
    struct Case {
        const char *name;
        std::function<void(const QByteArray &)> check;
    };
    const Case cases[] = {
        {"a.rtf", [](const QByteArray &b) { EXPECT_TRUE(rtf::isRtf(b)); EXPECT_TRUE(b.contains("\\b")); }},
        {"a.c", [&](const QByteArray &b) { EXPECT_EQ(b, plain); }},
        {"a.qv2", [&](const QByteArray &b) { EXPECT_EQ(b, plain); }},
        {"a.HTML", [&](const QByteArray &b) { EXPECT_EQ(b, plain); }},
        {"noext", [&](const QByteArray &b) { EXPECT_EQ(b, plain); }},
        {"a.ru4", [](const QByteArray &b) { EXPECT_TRUE(DecompressStream(b).contains("\\b")); }},
        {"a.rvf",
         [](const QByteArray &b) {
             const rvf::Decoded d = rvf::decode(b);
             ASSERT_TRUE(d.rtf.has_value());
             EXPECT_TRUE(d.rtf->contains("Hello"));
             EXPECT_TRUE(d.rtf->contains("\\b"));
         }},
    };
    // All cases run on one tab, so each save also renames the tab and must leave it saved and its
    // stream format RichText for the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir.file(c.name);
        saveAs(f, path);
        c.check(f.dir.read(path));
        EXPECT_EQ(f.tabs().caption(active(f)), path);
        EXPECT_TRUE(f.tabs().isSaved(active(f)));
        EXPECT_EQ(f.editor()->streamFormat(), StreamFormat::RichText);
    }
    // None of the seven writes may have raised a message from the command guard.
    EXPECT_TRUE(guardMessages(f.prompts).isEmpty());
}

TEST(SaveAs, TextFileKeepsTheLabelsOfNumberedAndBulletedParagraphs) {
    MainWindowFixture f;
    f.start();
    f.item("Noveokno1")->trigger();
    QTextCursor c = f.editor()->textCursor();
    c.insertText(QStringLiteral("Postup:"));
    // A fresh block format keeps "Postup:" out of the list; createList then makes this block the
    // first numbered item.
    c.insertBlock(QTextBlockFormat());
    c.createList(QTextListFormat::ListDecimal);
    c.insertText(QStringLiteral("Zapnout"));
    c.insertBlock();
    c.insertText(QStringLiteral("Vypnout"));
    // A fresh block format again leaves the numbered list, so the disc list is a new list and the
    // bullet line is not numbered 3.
    c.insertBlock(QTextBlockFormat());
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("Pozor"));
    f.editor()->setTextCursor(c);
    const QString path = f.dir.file("postup.txt");
    saveAs(f, path);
    // Numbered items are written with their label "1. " and "2. ", the bullet item with U+2022 and
    // a space, and lines are joined by CR LF.
    EXPECT_EQ(QString::fromUtf8(f.dir.read(path)), QStringLiteral("Postup:\r\n1. Zapnout\r\n2. Vypnout\r\n\u2022 Pozor"));
}

TEST(SaveAs, RvfRoundTripKeepsTheTextAndTheFormat) {
    MainWindowFixture f;
    f.start();
    newDocument(f);
    const int caret = f.editor()->selStart();
    const QString path = f.dir.file("r.rvf");
    saveAs(f, path);
    // Saving must not move the caret or leave a selection, even though it streams the document.
    EXPECT_EQ(f.editor()->selStart(), caret);
    EXPECT_EQ(f.editor()->selLength(), 0);
    // Type 7 in the open dialog reads the file back as RVF, replacing the tab's content.
    openWithDialog(f, path, 7);
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("Hello bold\r\nčára"));
    QTextCursor c(f.editor()->document());
    // Position 8 reads the character before it, the "o" of "bold", which lies in the bold run 6 to
    // 9.
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(SaveAs, AnEmptyDocumentAsRvfDoesNotTakeTheOldClipboard) {
    MainWindowFixture f;
    f.start();
    newDocument(f);
    f.editor()->selectAllText();
    f.editor()->copy();  // the clipboard holds "Hello bold..."
    // A second new tab is empty while the clipboard still holds the first tab's text.
    f.item("Noveokno1")->trigger();
    const QString path = f.dir.file("empty.rvf");
    saveAs(f, path);
    const rvf::Decoded d = rvf::decode(f.dir.read(path));
    ASSERT_TRUE(d.rtf.has_value());
    // An empty document must encode as empty RTF; "Hello" would show that the save took its RTF
    // from the clipboard.
    EXPECT_FALSE(d.rtf->contains("Hello"));
}

TEST(Save, Qv2OpenedAndSavedLeavesTheQv2AndWritesTheRu4) {
    MainWindowFixture f;
    f.start();
    // The old file is RTF in the compressed stream form, so opening it as type 1 gives "old text".
    const QByteArray original = CompressStream("{\\rtf1\\ansi old text\\par}");
    const QString qv2 = f.dir.write("legacy.qv2", original);
    openWithDialog(f, qv2, 1);
    f.type("new ");
    f.tabs().setSaved(active(f), false);
    f.item("Ulozit1")->trigger();
    // Saving a .qv2 document does not overwrite it: the bytes stay identical, and the RU4 is
    // written beside it under the same base name.
    EXPECT_EQ(f.dir.read(qv2), original);
    const QByteArray ru4 = f.dir.read(f.dir.file("legacy.ru4"));
    // Typing happened at the start, so the saved RTF holds "new " right before the old text.
    EXPECT_TRUE(DecompressStream(ru4).contains("new old text"));
    EXPECT_TRUE(f.tabs().isSaved(active(f)));
}

TEST(Save, SavedDocumentWritesNothingAndUntitledCancelledKeepsEverything) {
    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("a.txt", "on disk");
    openWithDialog(f, path, 3);
    f.type("changed ");
    // A tab marked saved makes Save write nothing, yet the highlight is still cleared.
    f.tabs().setSaved(active(f), true);
    f.tabs().setHighlighted(active(f), true);
    f.item("Ulozit1")->trigger();
    EXPECT_EQ(f.dir.read(path), "on disk");
    EXPECT_FALSE(f.tabs().isHighlighted(active(f)));

    newDocument(f);
    f.tabs().setHighlighted(active(f), true);
    const QString title = f.tabs().caption(active(f));
    // An empty answer cancels the save dialog for the untitled tab.
    f.prompts.answerFile(std::nullopt);
    f.item("Ulozit1")->trigger();
    EXPECT_EQ(f.tabs().caption(active(f)), title);
    EXPECT_FALSE(f.tabs().isSaved(active(f)));
    EXPECT_TRUE(f.tabs().isHighlighted(active(f)));  // still not saved, and marked so
    // Only the file made at the start may exist among .txt files, so the cancel created nothing.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter(".txt"), QStringList({"a.txt"}));

    // Untitled and confirmed: written, captioned, saved.
    f.prompts.answerFile(f.dir.file("b.rtf"), 2);
    // The answered type is 2 and the name ends in .rtf, so the untitled tab is written as RTF and
    // takes the name as its caption.
    f.item("Ulozit1")->trigger();
    EXPECT_EQ(f.tabs().caption(active(f)), f.dir.file("b.rtf"));
    EXPECT_TRUE(rtf::isRtf(f.dir.read(f.dir.file("b.rtf"))));
}

TEST(SaveElsewhere, WritesACopyAndLeavesTheTabAlone) {
    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("a.txt", "x");
    openWithDialog(f, path, 3);
    f.type("more ");
    f.tabs().setSaved(active(f), false);
    f.prompts.answerFile(f.dir.file("copy.rtf"), 2);
    f.item("Ulozitjestejinam1")->trigger();
    // The typed text went before the file's "x", so the copy holds "more x".
    EXPECT_TRUE(f.dir.read(f.dir.file("copy.rtf")).contains("more x"));
    EXPECT_EQ(f.tabs().caption(active(f)), path);
    // Saving elsewhere neither renames the tab nor marks it saved, and the open file keeps its old
    // content.
    EXPECT_FALSE(f.tabs().isSaved(active(f)));
    EXPECT_EQ(f.dir.read(path), "x");
    EXPECT_TRUE(f.form->findChild<ProgressGauge *>("Gauge1")->isHidden());
    // A converter type without converters: the error box, the gauge stays shown.
    f.prompts.answerFile(f.dir.file("copy.doc"), 24);
    f.item("Ulozitjestejinam1")->trigger();
    EXPECT_EQ(errorBoxes(f.prompts), 1);
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("copy.doc")));
}

TEST(SaveSelection, Ru4RoundTripKeepsOnlyTheSelectionWithItsFormat) {
    MainWindowFixture f;
    f.start();
    newDocument(f);
    f.editor()->setSelStart(3);
    // Positions 3 to 9 of "Hello bold" are "lo bold".
    f.editor()->setSelLength(7);  // "lo bold"
    const QString path = f.dir.file("sel.ru4");
    f.prompts.answerFile(path, 1);
    f.item("Ulozitoznacene1")->trigger();
    // Saving a selection switches the editor's streaming to the selection only for the write;
    // afterwards it must be back to whole-document mode.
    EXPECT_FALSE(f.editor()->selectionStreamMode());
    EXPECT_FALSE(f.tabs().isSaved(active(f)));
    // The tab keeps being untitled and unsaved, because the file holds only part of the document.
    EXPECT_TRUE(f.tabs().isUntitled(active(f)));
    openWithDialog(f, path, 1);
    EXPECT_EQ(f.editor()->wholeText(), "lo bold");
    QTextCursor c(f.editor()->document());
    // In the reopened "lo bold", "bold" starts at 3, so position 5 reads its second letter.
    c.setPosition(5);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(SaveSelection, ByKindThenSaveWritesTheWholeDocument) {
    MainWindowFixture f;
    f.start();
    newDocument(f);
    f.editor()->setSelStart(6);
    // Four letters, one paragraph break and two letters make the length 7.
    f.editor()->setSelLength(7);  // "bold", the break, "čá"
    const struct {
        const char *name;
        std::function<void(const QByteArray &)> check;
    } cases[] = {
        {"s.txt", [](const QByteArray &b) { EXPECT_EQ(b, QStringLiteral("bold\r\nčá").toUtf8()); }},
        {"s.rtf",
         [](const QByteArray &b) {
             EXPECT_TRUE(b.contains("bold"));
             EXPECT_FALSE(b.contains("Hello"));
         }},
        {"s.rvf",
         [](const QByteArray &b) {
             const rvf::Decoded d = rvf::decode(b);
             ASSERT_TRUE(d.rtf.has_value());
             EXPECT_TRUE(d.rtf->contains("bold"));
             EXPECT_FALSE(d.rtf->contains("Hello"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f.prompts.answerFile(f.dir.file(c.name), 1);
        f.item("Ulozitoznacene1")->trigger();
        c.check(f.dir.read(f.dir.file(c.name)));
        EXPECT_FALSE(f.editor()->selectionStreamMode());
        EXPECT_EQ(f.editor()->streamFormat(), StreamFormat::RichText);
    }
    // Save selection as .rtf, then save as .rtf: the whole document.
    saveAs(f, f.dir.file("whole.rtf"));
    EXPECT_TRUE(f.dir.read(f.dir.file("whole.rtf")).contains("Hello"));
}

TEST(SaveDialogs, TypeChangeSetsTheDefaultExtension) {
    MainWindowFixture f;
    f.start();
    // The first save dialog starts with the RU4 extension.
    FileDialogRequest &d1 = f.form->files().saveDialog1();
    EXPECT_EQ(d1.defaultExtension, "ru4");
    const struct {
        int type;
        const char *ext;
    } cases[] = {{2, "rtf"}, {12, "xhtml"}, {22, "rvf"}, {23, ""}, {1, "ru4"}};
    for (const auto &c : cases) {
        d1.typeChanged(c.type, QString());
        EXPECT_EQ(d1.defaultExtension, c.ext) << c.type;
    }
    FileDialogRequest &d5 = f.form->files().saveDialog5();
    EXPECT_EQ(d5.defaultExtension, "");
    d5.typeChanged(3, QString());
    // The fifth save dialog starts with no extension and takes txt on type 3.
    EXPECT_EQ(d5.defaultExtension, "txt");
    // With no converter formats appended, both filters equal their constants unchanged.
    EXPECT_EQ(d5.filter, QString::fromLatin1(kSaveFilter));  // no converter formats
    EXPECT_EQ(f.form->files().openDialog1().filter, QString::fromLatin1(kOpenFilter));
}

TEST(SaveFailures, AnUnwritableTargetLeavesTheTabAndTheOldFile) {
    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("doc.rtf", "{\\rtf1 old}");
    openWithDialog(f, path, 2);
    f.type("new ");
    f.tabs().setSaved(active(f), false);
    // A directory with a file's name makes the first target impossible to write as a file.
    QDir(f.dir.path()).mkdir("folder.rtf");
    // The other three targets lie in folders that do not exist, one for each write path: RU4, RVF
    // and text.
    for (const QString &target : {f.dir.file("folder.rtf"), f.dir.file("no/such/folder/x.ru4"),
                                  f.dir.file("no/such/folder/x.rvf"), f.dir.file("no/such/folder/x.txt")}) {
        SCOPED_TRACE(target.toStdString());
        // Clearing the prompts before each attempt makes the count of one guard message apply to
        // that target alone.
        f.prompts.clear();
        saveAs(f, target);
        EXPECT_EQ(guardMessages(f.prompts).size(), 1);
        EXPECT_EQ(f.tabs().caption(active(f)), path);
        EXPECT_FALSE(f.tabs().isSaved(active(f)));
        EXPECT_EQ(f.editor()->streamFormat(), StreamFormat::RichText);
    }
    // No failed attempt touched the file the tab was opened from.
    EXPECT_EQ(f.dir.read(path), "{\\rtf1 old}");
    EXPECT_TRUE(QFileInfo(f.dir.file("folder.rtf")).isDir());
}

TEST(SaveFailures, AReadOnlyFileIsNotReplaced) {
    // The superuser ignores file permission bits, so the check below could not fail as it should.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file";
    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("ro.txt", "old");
    // The file is left readable only by its owner.
    QFile::setPermissions(path, QFile::ReadOwner);
    newDocument(f);
    saveAs(f, path);
    EXPECT_EQ(guardMessages(f.prompts).size(), 1);
    EXPECT_EQ(f.dir.read(path), "old");
    EXPECT_FALSE(f.tabs().isSaved(active(f)));
}

TEST(Konvert1, ReencodesTheChosenFileInBothDirections) {
    MainWindowFixture f;
    f.start();
    const QString text = QStringLiteral("Řeřicha");
    // The file starts with the UTF-8 byte order mark, so it is read as UTF-8 before each
    // re-encoding.
    const QString path = f.dir.write("t.txt", "\xEF\xBB\xBF" + text.toUtf8());
    f.prompts.answerFile(path, 3);
    f.item("oUTF161")->trigger();
    // The expected UTF-16 file is the FF FE mark followed by the string's UTF-16 units as they are
    // held in memory.
    QByteArray u16("\xFF\xFE");
    u16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    EXPECT_EQ(f.dir.read(path), u16);
    f.prompts.answerFile(path, 3);
    f.item("oAnsi1")->trigger();
    // The ANSI re-encoding drops the byte order mark, and each non-ASCII letter becomes one byte.
    EXPECT_EQ(f.dir.read(path), "\xd8\x65\xf8icha");
    f.prompts.answerFile(path, 3);
    f.item("oUTF81")->trigger();
    EXPECT_EQ(f.dir.read(path), "\xEF\xBB\xBF" + text.toUtf8());
    // The re-encoded file opens with its characters.
    dropOn(*f.form, {path});
    EXPECT_EQ(f.editor()->wholeText(), text);
    // A missing file: the error is shown, nothing is created; a cancel does nothing.
    f.prompts.answerFile(f.dir.file("gone.txt"), 3);
    f.item("oUTF81")->trigger();
    EXPECT_EQ(guardMessages(f.prompts).size(), 1);
    f.prompts.answerFile(std::nullopt);
    f.item("oAnsi1")->trigger();
    // Neither the missing file nor the cancel left any file besides t.txt in the folder.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList({"t.txt"}));
}
