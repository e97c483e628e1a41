// A rich document taken as its runs and built again on the writer's side writes the same RTF
// as the editor's document itself.
#include "platform/rtf/rtf.h"
#include "recovery/rich_runs.h"
#include "recovery/recovery_writer.h"
#include "platform/richedit/rich_edit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace ru4::recovery {
namespace {

QByteArray pngPicture() {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// Reads an RTF file from the rtf fixtures folder; a file that cannot be opened gives an empty
// array, which the ASSERT in the loop reports under the case's name.
QByteArray fixture(const char *name) {
    QFile f(QStringLiteral(RU4_SOURCE_DIR "/tests/platform/rtf/fixtures/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RichRuns, TakenDocumentWritesTheSameRtf) {
    // The four cases built here and the writer-style fixture must be taken as runs; the word-style
    // and pandoc fixtures and the table must be taken as a cloned rich document.
    const struct {
        const char *what;
        QByteArray rtf;
        bool runs;  // taken as runs (no frames), else cloned
    } cases[] = {
        {"empty", "{\\rtf1 }", true},
        {"formats", "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
                    "\\f0\\fs24 Plain {\\b bold} {\\i\\cf1 red italic} {\\f1\\ul mono}\\par "
                    "\\qc\\li720\\fi-360 Centred \\u283?e\\par\\pard\\tx2000\\tqr\\tldot\\tx5000 a\\tab b\\tab c\\par}", true},
        {"lists", "{\\rtf1\\ansi{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\'b7}}\\pard{\\pntext\\'b7\\tab}one\\par"
                  "{\\pntext\\'b7\\tab}two\\par\\pard plain\\par"
                  "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360}{\\pntext 1.\\tab}first\\par{\\pntext 2.\\tab}second\\par}", true},
        {"picture", "{\\rtf1\\ansi before {\\pict\\pngblip\\picw5\\pich4\\picwgoal75\\pichgoal60 " + pngPicture() +
                        "} after\\par}", true},
        {"writer style", fixture("writer_style.rtf"), true},
        {"word style", fixture("word_style.rtf"), false},
        {"pandoc", fixture("pandoc.rtf"), false},
        {"table", "{\\rtf1 before\\par\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row\\pard after\\par}", false},
    };
    Writer writer;
    for (const auto &c : cases) {
        ASSERT_FALSE(c.rtf.isEmpty()) << c.what;
        RichEdit editor;
        editor.loadFromStream(c.rtf);
        Header h;
        h.name = QStringLiteral("d.rtf");
        // The header carries only a name here; which form the snapshot takes is decided from the
        // editor's document alone.
        const Snapshot s = writer.take(editor, h);
        // Exactly one of runs and rich is set, and c.runs says which.
        EXPECT_EQ(s.runs != nullptr, c.runs) << c.what;
        EXPECT_EQ(s.rich != nullptr, !c.runs) << c.what;
        // Whichever form was taken, its bytes must equal what rtf::save writes for the live
        // document, so nothing is lost on the writer's side.
        EXPECT_EQ(snapshotBytes(s), rtf::save(editor.document())) << c.what;
        if (s.runs)
            EXPECT_EQ(s.runs->build()->toPlainText(), editor.document()->toPlainText()) << c.what;
    }
}

// Runs whose paragraph texts no longer fit the stored runs must make build() return nullptr rather
// than a wrong document, whether the text is two characters short or two too long.
TEST(RichRuns, RunsThatDoNotMatchTheTextBuildNothing) {
    QTextDocument original;
    rtf::load(&original, "{\\rtf1 one {\\b two}\\par three\\par}");
    auto runs = RichRuns::take(original);
    ASSERT_NE(runs->build(), nullptr);
    // RichRuns is copied by value, so each altered copy leaves runs itself intact for the other
    // case.
    RichRuns shorter = *runs;
    shorter.paragraphs[0].text.chop(2);
    EXPECT_EQ(shorter.build(), nullptr);
    RichRuns longer = *runs;
    longer.paragraphs[1].text += QStringLiteral("xx");
    EXPECT_EQ(longer.build(), nullptr);
}


// Edits of every kind, each followed by a copy: the paragraphs followed through the changes
// give the same RTF as the document.
TEST(RichRuns, FollowedParagraphsMatchTheDocumentThroughEdits) {
    RichEdit editor;
    editor.loadFromStream("{\\rtf1\\ansi one {\\b two}\\par three\\par\\qc four {\\i five}\\par six\\par}");
    QTextDocument *doc = editor.document();
    Writer writer;
    Header h;
    h.name = QStringLiteral("d.rtf");
    // Each copy must come as runs, and both its RTF bytes and its plain text must match the
    // document at that step.
    auto check = [&](const char *step) {
        const Snapshot s = writer.take(editor, h);
        ASSERT_NE(s.runs, nullptr) << step;
        EXPECT_EQ(snapshotBytes(s), rtf::save(doc)) << step;
        EXPECT_EQ(s.runs->plainText(), doc->toPlainText()) << step;
    };
    check("start");
    // The tracker is looked up only after the first copy and must exist as a child of the document
    // by then.
    auto *tracker = doc->findChild<RunsTracker *>();
    ASSERT_NE(tracker, nullptr);
    QTextCursor c(doc);
    // The edits run in order on one cursor, each position counting in the text the earlier edits
    // left: inserts, paragraph splits, a removal across paragraphs, character and block formats, a
    // list, a U+2029 separator, undo and redo, an edit block, and clearing everything.
    const std::function<void()> edits[] = {
        [&] { c.setPosition(2); c.insertText(QStringLiteral("x")); },
        [&] { c.setPosition(5); c.insertText(QStringLiteral("A\nB\nC")); },  // new paragraphs
        [&] { c.setPosition(1); c.setPosition(14, QTextCursor::KeepAnchor); c.removeSelectedText(); },
        [&] { QTextCharFormat f; f.setFontUnderline(true); c.setPosition(0); c.setPosition(9, QTextCursor::KeepAnchor); c.mergeCharFormat(f); },
        [&] { QTextBlockFormat f; f.setAlignment(Qt::AlignRight); c.setPosition(3); c.mergeBlockFormat(f); },
        [&] { c.setPosition(3); QTextListFormat f; f.setStyle(QTextListFormat::ListDisc); c.createList(f); },
        [&] { c.movePosition(QTextCursor::End); c.insertBlock(); c.insertText(QStringLiteral("end")); },
        [&] { c.setPosition(0); c.insertText(QString(QChar(0x2029)) + QStringLiteral("top")); },
        [&] { doc->undo(); },
        [&] { doc->undo(); },
        [&] { doc->redo(); },
        [&] { c.beginEditBlock(); c.setPosition(1); c.insertText(QStringLiteral("p\nq")); c.setPosition(8); c.deleteChar(); c.endEditBlock(); },
        [&] { c.select(QTextCursor::Document); c.removeSelectedText(); },
        [&] { c.insertText(QStringLiteral("again")); },
    };
    int n = 0;
    for (const auto &edit : edits) {
        edit();
        EXPECT_TRUE(tracker->following()) << "edit " << n;
        check(("edit " + std::to_string(n++)).c_str());
    }
    // A count of 1 means that only the "start" copy read the whole document.
    EXPECT_EQ(tracker->fullReads(), 1);  // every later copy came from the followed paragraphs
    // A change too large to follow is read again at the next copy.
    editor.loadFromStream("{\\rtf1 " + QByteArray("line\\par ").repeated(3000) + "}");
    // Replacing the document with 3000 paragraphs at once stops following, so the next copy is a
    // second full read.
    EXPECT_FALSE(tracker->following());
    check("load");
    EXPECT_EQ(tracker->fullReads(), 2);
}


// The paragraphs are read ahead a slice at a time; changes while that goes on are read again.
TEST(RichRuns, ReadAheadInIdleTimeAlsoThroughChanges) {
    RichEdit editor;
    QByteArray rtf = "{\\rtf1\\ansi ";
    // There are 20000 paragraphs, each with a bold number, so reading ahead takes more than two
    // rounds of events.
    for (int i = 0; i < 20000; ++i)
        rtf += "para {\\b " + QByteArray::number(i) + "} text\\par ";
    editor.loadFromStream(rtf + "}");
    QTextDocument *doc = editor.document();
    RunsTracker *tracker = RunsTracker::of(doc);
    // prepare() starts reading ahead, and reading() must already be true when it returns.
    tracker->prepare();
    EXPECT_TRUE(tracker->reading());
    int slices = 0;
    QTextCursor c(doc);
    // Each round of processEvents lets reading ahead go on; the cap of 100000 rounds keeps the
    // loop from running forever if it never ends.
    while (tracker->reading() && slices < 100000) {
        QCoreApplication::processEvents();
        // On the second round, "X\nY" is inserted at position 3, inside the first paragraph, which
        // has already been read, and splits it into three.
        if (++slices == 2) {  // a change in what was read already
            c.setPosition(3);
            c.insertText(QStringLiteral("X\nY"));
        }
    }
    ASSERT_TRUE(tracker->following());
    EXPECT_GT(slices, 2);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("end"));
    Writer writer;
    Header h;
    h.name = QStringLiteral("d.rtf");
    const Snapshot s = writer.take(editor, h);
    // No full read happened: the copy was built from the paragraphs read ahead plus the changes
    // followed since, and its bytes still match rtf::save.
    EXPECT_EQ(tracker->fullReads(), 0);
    EXPECT_EQ(snapshotBytes(s), rtf::save(doc));
}

}  // namespace
}  // namespace ru4::recovery
