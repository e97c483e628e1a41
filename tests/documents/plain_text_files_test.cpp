// Plain-text files as the platform stores them: every way of reading one (the editor's plain
// load, the converter's read, ru4tool convert, the re-encoding commands) decides the encoding by
// the byte-order mark, else UTF-8 where the bytes are valid UTF-8, else Windows-1250; saving
// unchanged gives the same bytes back.

#include "documents/document_conversion.h"
#include "documents/file_encoding.h"
#include "documents/text_loading.h"
#include "platform/richedit/rich_edit.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::TempFolder;
using ru4::test::ToolRun;

namespace {

ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}

const QString kMixed = QStringLiteral("Příliš žluťoučký kůň\nПривет, мир\n日本語のテキスト € 😀\n");

QByteArray utf16(const QString &text, bool bigEndian) {
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}
QString crlf(QString text) { return text.replace(QLatin1String("\n"), QLatin1String("\r\n")); }

struct Case {
    const char *name;
    QByteArray bytes;
    QString text;  // as the editor's whole text gives it (CR LF between paragraphs)
    PlainTextFormat format;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"utf8 without mark, LF", kMixed.toUtf8(), crlf(kMixed), {Charset::Utf8, false, LineBreak::Lf}});
    out.push_back({"utf8 with mark, CR LF", "\xEF\xBB\xBF" + crlf(kMixed).toUtf8(), crlf(kMixed),
                   {Charset::Utf8, true, LineBreak::CrLf}});
    out.push_back({"utf16 LE, CR LF", "\xFF\xFE" + utf16(crlf(kMixed), false), crlf(kMixed),
                   {Charset::Utf16LE, true, LineBreak::CrLf}});
    out.push_back({"utf16 BE, LF", "\xFE\xFF" + utf16(kMixed, true), crlf(kMixed), {Charset::Utf16BE, true, LineBreak::Lf}});
    // Windows-1250, spelled out byte by byte.
    out.push_back({"windows-1250, CR LF", QByteArray("P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 \x80\r\nkonec"),
                   QStringLiteral("Příliš žluťoučký kůň €\r\nkonec"), {Charset::Windows1250, false, LineBreak::CrLf}});
    out.push_back({"windows-1250, LF", QByteArray("\x8elu\x9dou\xe8k\xfd\nk\xf9\xf2\n"), QStringLiteral("Žluťoučký\r\nkůň\r\n"),
                   {Charset::Windows1250, false, LineBreak::Lf}});
    out.push_back({"ascii, LF", "plain text\nsecond line\n", QStringLiteral("plain text\r\nsecond line\r\n"),
                   {Charset::Utf8, false, LineBreak::Lf}});
    out.push_back({"ascii, CR LF", "plain text\r\nsecond line", QStringLiteral("plain text\r\nsecond line"),
                   {Charset::Utf8, false, LineBreak::CrLf}});
    out.push_back({"ascii, CR", "one\rtwo\r", QStringLiteral("one\r\ntwo\r\n"), {Charset::Utf8, false, LineBreak::Cr}});
    out.push_back({"empty", QByteArray(), QString(), {Charset::Utf8, false, LineBreak::Lf}});
    {
        // Valid UTF-8 for more than a megabyte (characters cut by the load's pieces), then one
        // Windows-1250 byte: the whole file is Windows-1250, "ž" (C5 BE) reads as "Ĺľ".
        const int n = 600000;
        QByteArray bytes = "a";
        QString text = QStringLiteral("a");
        for (int i = 0; i < n; ++i)
            bytes += "\xC5\xBE";
        text += QStringLiteral("Ĺľ").repeated(n);
        bytes += "\r\n\xe8";
        text += QStringLiteral("\r\nč");
        out.push_back({"utf8 until past 1 MB, then windows-1250", bytes, text, {Charset::Windows1250, false, LineBreak::CrLf}});
        // The same without the last byte is UTF-8 throughout.
        bytes.chop(1);
        out.push_back({"utf8 past 1 MB", bytes, QStringLiteral("a") + QStringLiteral("ž").repeated(n) + QStringLiteral("\r\n"),
                       {Charset::Utf8, false, LineBreak::CrLf}});
    }
    {
        // A surrogate pair on the border of the load's first piece.
        const QString text = QString(RichEdit::kPlainLoadPiece / 2 - 1, u'x') + QStringLiteral("😀\ny");
        out.push_back({"utf16 LE, a pair across pieces", "\xFF\xFE" + utf16(text, false), crlf(text),
                       {Charset::Utf16LE, true, LineBreak::Lf}});
    }
    return out;
}

}  // namespace

TEST(PlainTextFiles, EveryCaseReadsRightAndSavesBackTheSameBytes) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString path = tmp.write("in.txt", c.bytes);

        // The editor's plain load and rich load (no RTF inside), as the window opens files.
        for (const StreamFormat way : {StreamFormat::PlainText, StreamFormat::RichText}) {
            RichEdit editor;
            loadTextFile(editor, path, way);
            EXPECT_EQ(editor.wholeText(), c.text);
            ASSERT_TRUE(editor.plainTextOrigin().has_value());
            EXPECT_EQ(describeFormat(*editor.plainTextOrigin()), describeFormat(c.format));
            editor.setStreamFormat(StreamFormat::PlainText);
            EXPECT_EQ(editor.saveToStream(), c.bytes);
        }

        // The converter's read and write.
        QTextDocument document;
        const std::optional<PlainTextFormat> origin = readDocumentByKind(document, path);
        ASSERT_TRUE(origin.has_value());
        EXPECT_EQ(describeFormat(*origin), describeFormat(c.format));
        EXPECT_EQ(toWholeText(document.toRawText()), c.text);
        bool utf8Instead = false;
        EXPECT_EQ(documentBytesByKind(document, tmp.file("out.txt"), origin, &utf8Instead), c.bytes);
        EXPECT_FALSE(utf8Instead);

        // ru4tool convert, to plain text and through RTF (which keeps no plain-text origin: UTF-8).
        const ToolRun same = ru4tool({"convert", "in.txt", "same.txt"}, tmp.path());
        ASSERT_EQ(same.code, 0) << same.err.toStdString();
        EXPECT_TRUE(same.err.isEmpty()) << same.err.toStdString();
        EXPECT_EQ(tmp.read(tmp.file("same.txt")), c.bytes);
        ASSERT_EQ(ru4tool({"convert", "in.txt", "via.rtf"}, tmp.path()).code, 0);
        ASSERT_EQ(ru4tool({"convert", "via.rtf", "via.txt"}, tmp.path()).code, 0);
        EXPECT_EQ(QString::fromUtf8(tmp.read(tmp.file("via.txt"))), c.text);

        // The re-encoding commands read their source by the same rule.
        ConvertFileEncoding(path, TextEncoding::Utf8);
        QString asRead = c.text;
        if (c.format.lineBreak != LineBreak::CrLf)
            asRead.replace(QLatin1String("\r\n"), c.format.lineBreak == LineBreak::Lf ? QLatin1String("\n") : QLatin1String("\r"));
        EXPECT_EQ(tmp.read(path), "\xEF\xBB\xBF" + asRead.toUtf8());
    }
}

TEST(PlainTextFiles, ARichDocumentWithCyrillicSavedAsTextLosesNothing) {
    TempFolder tmp;
    // "Привет, мир" and Czech letters as RTF Unicode escapes, and a Cyrillic font's code page.
    tmp.write("x.rtf", "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
                       "\\f0 \\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090?, \\u1084?\\u1080?\\u1088?\\par "
                       "\\'9elu\\'9dou\\'e8k\\'fd {\\f1 \\'cf\\'f0\\'e8}\\par}");
    const QString expected = QStringLiteral("Привет, мир\r\nžluťoučký При");
    const ToolRun r = ru4tool({"convert", "x.rtf", "x.txt"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(tmp.read(tmp.file("x.txt")), expected.toUtf8());  // UTF-8, no mark

    // The same through the editor's save.
    RichEdit editor;
    loadTextFile(editor, tmp.file("x.rtf"), StreamFormat::RichText);
    EXPECT_FALSE(editor.plainTextOrigin().has_value());
    editor.setStreamFormat(StreamFormat::PlainText);
    EXPECT_EQ(editor.saveToStream(), expected.toUtf8());
}

TEST(PlainTextFiles, TextThatWindows1250CannotHoldIsWrittenAsUtf8AndSaid) {
    TempFolder tmp;
    // A Windows-1250 document that gained Japanese and Cyrillic.
    QTextDocument document;
    document.setPlainText(QStringLiteral("žluťoučký\n日本 Привет"));
    const PlainTextFormat ansi{Charset::Windows1250, false, LineBreak::CrLf};
    bool utf8Instead = false;
    EXPECT_EQ(documentBytesByKind(document, tmp.file("a.txt"), ansi, &utf8Instead),
              QStringLiteral("žluťoučký\r\n日本 Привет").toUtf8());
    EXPECT_TRUE(utf8Instead);
    // What Windows-1250 holds stays Windows-1250.
    document.setPlainText(QStringLiteral("žluťoučký\nkůň"));
    utf8Instead = false;
    EXPECT_EQ(documentBytesByKind(document, tmp.file("a.txt"), ansi, &utf8Instead), QByteArray("\x9elu\x9dou\xe8k\xfd\r\nk\xf9\xf2"));
    EXPECT_FALSE(utf8Instead);

    // ru4tool reencode to ANSI writes UTF-8 with its mark in place of any '?', and says so.
    const QString text = QStringLiteral("kůň 日本\n");
    const QString path = tmp.write("j.txt", text.toUtf8());
    const ToolRun r = ru4tool({"reencode", "j.txt", "ansi"}, tmp.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("UTF-8"))) << r.err.toStdString();
    EXPECT_EQ(tmp.read(path), "\xEF\xBB\xBF" + text.toUtf8());
    // Without a way out the re-encoding leaves the file alone.
    const QString kept = tmp.write("k.txt", text.toUtf8());
    EXPECT_EQ(ConvertFileEncoding(kept, TextEncoding::Ansi, [] { return false; }), std::nullopt);
    EXPECT_EQ(tmp.read(kept), text.toUtf8());
    // Text that ANSI holds is written in ANSI, without a note.
    tmp.write("h.txt", QStringLiteral("kůň\n").toUtf8());
    const ToolRun held = ru4tool({"reencode", "h.txt", "ansi"}, tmp.path());
    EXPECT_EQ(held.code, 0);
    EXPECT_TRUE(held.err.isEmpty()) << held.err.toStdString();
    EXPECT_EQ(tmp.read(tmp.file("h.txt")), QByteArray("k\xf9\xf2\n"));
}

// Numbered and bulleted paragraphs keep their labels in a plain-text file, as the editor shows
// them: Word's lists (decimal, bullet, letters) and the older paragraph numbering (Roman).
TEST(PlainTextFiles, ListLabelsAreWrittenInFrontOfTheirParagraphs) {
    TempFolder tmp;
    QFile fixture(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/lists.rtf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    tmp.write("lists.rtf", fixture.readAll());
    const QString expected = QStringLiteral(
        "Nákup na víkend:\r\n1. Mléko\r\n2. Chléb\r\n3. Máslo\r\nOvoce:\r\n• Jablka\r\n• Hrušky\r\n"
        "a. první možnost\r\nb. druhá možnost\r\nI. Kapitola\r\nII. Kapitola další\r\nKonec.");
    struct Case {
        const char *name;
        QStringList convert;  // ru4tool convert's arguments, or none for the document layer
        const char *out;
    };
    for (const Case &c : {Case{"document layer", {}, "layer.txt"}, Case{"ru4tool", {"convert", "lists.rtf", "tool.txt"}, "tool.txt"},
                          Case{"ru4tool, our own RTF", {"convert", "ours.rtf", "ours.txt"}, "ours.txt"}}) {
        SCOPED_TRACE(c.name);
        if (c.convert.isEmpty()) {
            QTextDocument document;
            readDocumentByKind(document, tmp.file("lists.rtf"));
            tmp.write(c.out, documentBytesByKind(document, tmp.file(c.out), std::nullopt, nullptr));
        } else {
            if (c.convert.contains("ours.rtf")) {
                ASSERT_EQ(ru4tool({"convert", "lists.rtf", "ours.rtf"}, tmp.path()).code, 0);
            }
            const ToolRun r = ru4tool(c.convert, tmp.path());
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
        }
        const QString text = QString::fromUtf8(tmp.read(tmp.file(c.out)));
        EXPECT_EQ(text, expected) << text.toStdString();
    }
}
