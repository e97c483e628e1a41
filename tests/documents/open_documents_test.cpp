// Opening documents through the real main window: the open command with its types, dropped
// files and handed-over paths, by kind; bad input.

#include "documents/compressed_document.h"
#include "platform/richview/rvf_format.h"
#include "platform/ui/progress_gauge.h"
#include "window_helpers.h"

#include <QTextCursor>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// A small RTF document whose text reads "Hello bold", with the last four letters bold; most tests
// compare the editor's whole text against that string and probe boldness at position 8.
const QByteArray kRtf = "{\\rtf1\\ansi\\ansicpg1250 Hello \\b bold\\b0\\par}";

// A cursor's char format is that of the character just before its position, so boldAt(editor, 8)
// tests the 'o' at index 7 of "Hello bold", inside the bold run; weights above Bold also count.
bool boldAt(RichEdit *editor, int pos) {
    QTextCursor c(editor->document());
    c.setPosition(pos);
    return c.charFormat().fontWeight() >= QFont::Bold;
}
// Looks the gauge up by object name on each call, so it reports the widget's state at that moment
// rather than a cached one.
bool gaugeShown(MainWindowFixture &f) { return !f.form->findChild<ProgressGauge *>("Gauge1")->isHidden(); }
// Callers compare this caption against full paths, which is how loaded documents are titled.
QString activeCaption(MainWindowFixture &f) { return f.tabs().caption(f.tabs().activeTab()); }

}  // namespace

// Both files hold the same compressed bytes and differ only in extension. The .QV2 one ends up
// titled with the same path but an .ru4 extension.
TEST(OpenCommand, CompressedDocumentsByKindAndQv2GetsARu4Caption) {
    MainWindowFixture f;
    f.start();
    const QString ru4 = f.dir.write("a.ru4", CompressStream(kRtf));
    const QString qv2 = f.dir.write("old.QV2", CompressStream(kRtf));
    openWithDialog(f, ru4, 1);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(boldAt(f.editor(), 8));
    EXPECT_EQ(activeCaption(f), ru4);
    // A freshly loaded document counts as saved, and a successful load leaves the gauge hidden.
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    EXPECT_FALSE(gaugeShown(f));
    openWithDialog(f, qv2, 1);
    // The second open adds a tab instead of replacing the first.
    EXPECT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(activeCaption(f), f.dir.file("old.ru4"));
    EXPECT_TRUE(guardMessages(f.prompts).isEmpty());
}

// A zero-byte file loads as an empty document under its own path rather than failing as a bad
// stream.
TEST(OpenCommand, ZeroBytesOpenEmptyAndTrailingBytesAreIgnored) {
    MainWindowFixture f;
    f.start();
    const QString empty = f.dir.write("empty.ru4", QByteArray());
    // The stream is followed by plain bytes; the text still loads in full, so reading stops where
    // the compressed stream ends.
    const QString trailing = f.dir.write("t.ru4", CompressStream(kRtf) + "after the stream");
    openWithDialog(f, empty, 1);
    EXPECT_EQ(f.editor()->wholeText(), "");
    EXPECT_EQ(activeCaption(f), empty);
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    openWithDialog(f, trailing, 1);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(guardMessages(f.prompts).isEmpty());
}

// Type 8 still recognises the .ru4 extension and unpacks it, keeping formatting and the caption.
TEST(OpenCommand, AllFilesTypeOpensTheProgramsOwnKindsAsTheirKind) {
    MainWindowFixture f;
    f.start();
    const QByteArray packed = CompressStream(kRtf);
    const QString ru4 = f.dir.write("a.ru4", packed);
    openWithDialog(f, ru4, 8);
    EXPECT_EQ(activeCaption(f), ru4);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(boldAt(f.editor(), 8));
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    // Another file of no kind of the program's own is read as text, as before.
    const QString packedText = f.dir.write("a.bin", packed);
    openWithDialog(f, packedText, 8);
    // The packed bytes land in the editor undecoded: none of the RTF words show, yet more than
    // four characters were read.
    EXPECT_FALSE(f.editor()->wholeText().contains("Hello"));
    EXPECT_GT(f.editor()->wholeText().size(), 4);
}

// The same .txt file goes through three routes: the open command with type 3 parses the RTF
// inside, while a drop and a handed-over path both show the raw source.
TEST(OpenAndDrop, TxtHoldingRtfIsFormattedWhenOpenedAndSourceWhenDropped) {
    MainWindowFixture f;
    f.start();
    const QString txt = f.dir.write("rtf inside.txt", kRtf);
    openWithDialog(f, txt, 3);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(boldAt(f.editor(), 8));
    dropOn(*f.form, {txt});
    // Dropping a file that is already open still adds a second tab.
    EXPECT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(f.editor()->wholeText(), QString::fromLatin1(kRtf));
    EXPECT_EQ(activeCaption(f), txt);
    // The handed-over route behaves like the drop: raw RTF source, marked saved.
    f.form->guard().run([&] { f.form->files().openHandedOverPath(txt); });
    EXPECT_EQ(f.editor()->wholeText(), QString::fromLatin1(kRtf));
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
}

TEST(OpenAndDrop, PlainTextIsAnsiUnlessItStartsWithAByteOrderMark) {
    MainWindowFixture f;
    f.start();
    const QString text = QStringLiteral("Žluťoučký kůň €\r\nřádek 2");
    const QString ansi = f.dir.write("ansi.txt", "\x8elu\x9dou\xe8k\xfd k\xf9\xf2 \x80\r\n\xf8\xe1\x64\x65k 2");
    const QString utf8 = f.dir.write("utf8.txt", "\xEF\xBB\xBF" + text.toUtf8());
    QByteArray u16("\xFF\xFE");
    // Appends the UTF-16 code units in host byte order after the FF FE mark, so the bytes agree
    // with the mark only on a little-endian machine.
    u16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const QString utf16 = f.dir.write("utf16.log", u16);
    // One drop of three files gives three tabs in drop order, and each decodes to the same text.
    dropOn(*f.form, {ansi, utf8, utf16});
    ASSERT_EQ(f.tabs().count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.tabs().editorOf(f.tabs().tab(i))->wholeText(), text) << i;
    // The open command's rich load reads the marks too.
    openWithDialog(f, utf16, 3);
    EXPECT_EQ(f.editor()->wholeText(), text);
}

// Captions are the full paths, even the long one, and tab order follows drop order.
TEST(DroppedFiles, OpenInOrderUnderTheirFullPathsAndTheGaugeHides) {
    MainWindowFixture f;
    f.start();
    const QString a = f.dir.write("a.txt", "first");
    const QString b = f.dir.write("a much longer name of the second file.rtf", kRtf);
    dropOn(*f.form, {a, b});
    ASSERT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(0)), a);
    EXPECT_EQ(f.tabs().caption(f.tabs().tab(1)), b);
    EXPECT_EQ(f.tabs().editorOf(f.tabs().tab(0))->wholeText(), "first");
    EXPECT_EQ(f.tabs().editorOf(f.tabs().tab(1))->wholeText(), "Hello bold");
    EXPECT_FALSE(gaugeShown(f));
}

// Each of the three routes opens the .rvf file in a new tab, so three tabs exist at the end, all
// with the formatted text.
TEST(RichViewDocuments, OpenThroughTheClipboardInEveryWay) {
    MainWindowFixture f;
    f.start();
    const QString rvf = f.dir.write("doc.rvf", rvf::encode(kRtf));
    openWithDialog(f, rvf, 7);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(boldAt(f.editor(), 8));
    EXPECT_EQ(activeCaption(f), rvf);
    dropOn(*f.form, {rvf});
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    f.form->guard().run([&] { f.form->files().openHandedOverPath(rvf); });
    EXPECT_EQ(f.tabs().count(), 3);
    EXPECT_EQ(f.editor()->wholeText(), "Hello bold");
    EXPECT_TRUE(f.tabs().isSaved(f.tabs().activeTab()));
    EXPECT_EQ(errorBoxes(f.prompts), 0);
}

// bad.rvf holds plain RTF, not the rvf encoding, so every route into it fails.
TEST(RichViewDocuments, AFileNotInTheFormatShowsTheErrorBox) {
    MainWindowFixture f;
    f.start();
    const QString bad = f.dir.write("bad.rvf", kRtf);
    const QString after = f.dir.write("after.txt", "never opened");
    // Open command: the new tab stays, untitled and empty; the gauge stays shown.
    openWithDialog(f, bad, 7);
    EXPECT_EQ(errorBoxes(f.prompts), 1);
    ASSERT_EQ(f.tabs().count(), 1);
    EXPECT_TRUE(f.tabs().isUntitled(f.tabs().activeTab()));
    EXPECT_EQ(f.editor()->wholeText(), "");
    // Unlike a successful load, this failure leaves the gauge visible.
    EXPECT_TRUE(gaugeShown(f));
    // Drop: the files after it are not opened.
    dropOn(*f.form, {bad, after});
    // The drop adds only the tab for bad.rvf: after.txt is never reached. That tab already carries
    // the bad file's caption, and the file's bytes are untouched.
    EXPECT_EQ(errorBoxes(f.prompts), 2);
    EXPECT_EQ(f.tabs().count(), 2);
    EXPECT_EQ(activeCaption(f), bad);
    EXPECT_EQ(f.dir.read(bad), kRtf);
}

TEST(OpenCommand, BadInputShowsTheErrorAndLeavesTheNewTabAndTheFilesAlone) {
    MainWindowFixture f;
    f.start();
    const QByteArray packed = CompressStream(kRtf);
    QByteArray corrupt = packed;
    // XOR with 0xFF flips every bit of the middle byte, e.g. 0x5A becomes 0xA5, so the stream is
    // damaged while keeping its length.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0xFF);
    const QString truncated = f.dir.write("truncated.ru4", packed.left(packed.size() - 5));
    const QString damaged = f.dir.write("damaged.ru4", corrupt);
    const QString notZlib = f.dir.write("text.ru4", "just text");
    // A folder named like an RTF file, used with two dialog types to show a directory is refused.
    QDir(f.dir.path()).mkdir("folder.rtf");
    struct Case {
        QString path;
        int type;
        const char *message;
    };
    const Case cases[] = {
        // The window shows the built-in Czech texts: "Chyba" is the unpacker's "Error".
        {truncated, 1, "Chyba"},
        {damaged, 1, "Chyba"},
        {notZlib, 1, "Chyba"},
        {f.dir.file("missing.ru4"), 1, "missing.ru4"},
        {f.dir.file("missing.txt"), 3, "missing.txt"},
        {f.dir.file("folder.rtf"), 2, "folder"},
        {f.dir.file("folder.rtf"), 8, "folder"},
    };
    // Each failing case leaves one new tab, so after the seven cases exactly seven untitled,
    // unsaved, empty tabs exist.
    int tabs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Clearing first means the single message checked below belongs to this case alone.
        f.prompts.clear();
        openWithDialog(f, c.path, c.type);
        const QStringList shown = guardMessages(f.prompts);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.message))) << shown[0].toStdString();
        ASSERT_EQ(f.tabs().count(), ++tabs);  // the new tab stays
        EXPECT_TRUE(f.tabs().isUntitled(f.tabs().activeTab()));
        EXPECT_FALSE(f.tabs().isSaved(f.tabs().activeTab()));
        EXPECT_EQ(f.editor()->wholeText(), "");
    }
    // No failed open writes anything: the damaged inputs keep their bytes, the missing file is not
    // created, and no .rtf appears beside the truncated one.
    EXPECT_EQ(f.dir.read(truncated), packed.left(packed.size() - 5));
    EXPECT_EQ(f.dir.read(damaged), corrupt);
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("missing.ru4")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("truncated.rtf")));
}

// The bad file fails inside the decompressor, which is reported with one message. The drop then
// stops, so next.txt never gets a tab.
TEST(DroppedFiles, ACorruptDocumentShowsTheErrorAndEndsTheDrop) {
    MainWindowFixture f;
    f.start();
    const QString bad = f.dir.write("bad.ru4", "\x78\xda not deflate");
    const QString next = f.dir.write("next.txt", "next");
    dropOn(*f.form, {bad, next});
    EXPECT_EQ(guardMessages(f.prompts), QStringList({QStringLiteral("Chyba")}));  // the unpacker's "Error"
    ASSERT_EQ(f.tabs().count(), 1);
    // The caption and state were set before the load.
    EXPECT_EQ(activeCaption(f), bad);
    EXPECT_EQ(f.editor()->wholeText(), "");
    EXPECT_EQ(f.dir.read(bad), "\x78\xda not deflate");
}

// With the file prompt answered by nothing, the menu item creates no tab and the gauge stays
// hidden.
TEST(OpenCommand, CancelledDialogChangesNothing) {
    MainWindowFixture f;
    f.start();
    f.prompts.answerFile(std::nullopt);
    f.item("Otevrit1")->trigger();
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_FALSE(gaugeShown(f));
}

// Type 9 has no converter to run, so one error box appears and the tab it opened stays untitled.
TEST(OpenCommand, ConverterTypesWithoutConvertersShowTheErrorBox) {
    MainWindowFixture f;
    f.start();
    const QString doc = f.dir.write("a.doc", "word");
    openWithDialog(f, doc, 9);
    EXPECT_EQ(errorBoxes(f.prompts), 1);
    EXPECT_EQ(f.tabs().count(), 1);
    EXPECT_TRUE(f.tabs().isUntitled(f.tabs().activeTab()));
}

// The hook records each bundle path and checks, at the moment it is called, that the tab opened
// for the file is already gone. Both the drop and the handed-over path reach it, and no tab is
// left afterwards.
TEST(HandedOverPath, BundleTabIsRemovedBeforeTheBundleOpens) {
    MainWindowFixture f;
    f.start();
    QStringList bundles;
    f.form->hooks().openBundle = [&](const QString &p) {
        bundles << p;
        EXPECT_EQ(f.tabs().count(), 0);
    };
    const QString qvz = f.dir.write("b.qvz", "bundle");
    dropOn(*f.form, {qvz});
    f.form->guard().run([&] { f.form->files().openHandedOverPath(qvz); });
    EXPECT_EQ(bundles, QStringList({qvz, qvz}));
    EXPECT_EQ(f.tabs().count(), 0);
}
