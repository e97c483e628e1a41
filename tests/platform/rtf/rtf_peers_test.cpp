// What the writer produces must open elsewhere: LibreOffice Writer and pandoc read it back with the
// same text and attributes, and what LibreOffice writes reads back here. Skipped where the peer is
// not installed.

#include "platform/rtf/rtf.h"
#include "rtf_test_util.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Sample with letters outside ASCII, searched for in every peer's output, so the writer's encoding
// of such letters is checked.
const QString kCzech = QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148");

// A small document with the attributes the peers are checked for.
QByteArray sampleRtf() {
    // The document is built directly through Qt, without the RTF reader, so these tests exercise
    // only the writer.
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(kCzech + QStringLiteral(" "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("tu\u010dn\u011b"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // An empty format ends the bold run, so the space between the words is neither bold nor
    // italic.
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    c.insertText(QStringLiteral("kurz\u00edva"), italic);
    c.insertText(QStringLiteral(" \u20ac "), QTextCharFormat());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/ru4"));
    c.insertText(QStringLiteral("odkaz"), link);
    // Ends the paragraph with default formats, so the link's format does not carry on into the
    // next paragraph.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // Only the two diagonal cells get text, which the reverse test sees as A1;/;B2 in outline
    // form.
    QTextTable *t = c.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A1"));
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("B2"));
    // End moves past the table, so konec lands in the paragraph after it.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("konec"));
    return ru4::rtf::save(&doc);
}

// Runs soffice on one file with a profile of its own; returns the converted file's bytes.
QByteArray convertWithLibreOffice(const ru4::test::TempFolder &tmp, const QString &input, const QString &filter,
                                  const QString &outputName) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QProcess p;
    // Merging the channels lets the failure message below show soffice's messages from both output
    // streams.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -env:UserInstallation points soffice at a profile folder inside the temporary folder, and
    // --outdir sends the converted file to its out folder.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + tmp.file(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                      QStringLiteral("--outdir"), tmp.file(QStringLiteral("out")), input});
    // Waits up to 120 s. A soffice that has not finished is killed and waited for, so the test
    // fails without leaving a process behind.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "soffice did not finish";
        return {};
    }
    // The caller gives the output file's name; a missing file fails the test and reports what
    // soffice printed.
    QFile out(tmp.file(QStringLiteral("out/")) + outputName);
    if (!out.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "soffice wrote nothing: " << p.readAll().constData();
        return {};
    }
    return out.readAll();
}

TEST(RtfPeers, LibreOfficeReadsTheWrittenRtf) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ru4::test::TempFolder tmp;
    const QString input = tmp.write(QStringLiteral("doc.rtf"), sampleRtf());
    // Converting to HTML lets the text, bold, italic, link and table be found by searching.
    const QString html = QString::fromUtf8(convertWithLibreOffice(tmp, input, QStringLiteral("html:HTML (StarWriter)"), QStringLiteral("doc.html")));
    ASSERT_FALSE(html.isEmpty());
    // The export wraps lines and nests spans: compare the text without tags.
    const QString text = QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    EXPECT_TRUE(text.contains(kCzech + QStringLiteral(" tu\u010dn\u011b kurz\u00edva"))) << text.toStdString();
    // The euro sign may come back either as the character or as an HTML entity.
    EXPECT_TRUE(text.contains(QStringLiteral("\u20ac")) || text.contains(QStringLiteral("&euro;")));
    // Whitespace and other tags may stand between <b> and the word.
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<b>(\\s|<[^>]*>)*tu\u010dn\u011b")))) << html.toStdString();
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<i>(\\s|<[^>]*>)*kurz\u00edva")))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.org/ru4\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<table"), Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(QStringLiteral("B2")));
}

TEST(RtfPeers, RtfWrittenByLibreOfficeLoads) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    ru4::test::TempFolder tmp;
    // LibreOffice reads our RTF and writes its own; that must come back with text and formats.
    const QString input = tmp.write(QStringLiteral("doc.rtf"), sampleRtf());
    const QByteArray theirs = convertWithLibreOffice(tmp, input, QStringLiteral("rtf:Rich Text Format"), QStringLiteral("doc.rtf"));
    // The output must be RTF before it is read back here.
    ASSERT_TRUE(ru4::rtf::isRtf(theirs));
    QTextDocument doc;
    ru4::rtf::load(&doc, theirs);
    EXPECT_TRUE(doc.toPlainText().contains(kCzech)) << doc.toPlainText().toStdString();
    EXPECT_EQ(ru4::test::formatAt(doc, QStringLiteral("tu\u010dn")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(ru4::test::formatAt(doc, QStringLiteral("kurz")).fontItalic());
    EXPECT_EQ(ru4::test::formatAt(doc, QStringLiteral("odkaz")).anchorHref(), QStringLiteral("https://example.org/ru4"));
    // In outline form, cells are joined by ; and rows by /, so the two empty diagonal cells give
    // A1;/;B2.
    EXPECT_TRUE(ru4::test::outline(doc).contains(QStringLiteral("[A1;/;B2]"))) << ru4::test::outline(doc).toStdString();
}

TEST(RtfPeers, PandocReadsTheWrittenRtf) {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty())
        GTEST_SKIP() << "pandoc is not installed";
    ru4::test::TempFolder tmp;
    const QString input = tmp.write(QStringLiteral("doc.rtf"), sampleRtf());
    QProcess p;
    // pandoc writes the HTML to standard output, so no output file is needed.
    p.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"), QStringLiteral("html"), input});
    // A pandoc run that does not finish within 60 s fails the test at once.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(html.contains(kCzech)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<strong>tu\u010dn\u011b</strong>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<em>kurz\u00edva</em>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("https://example.org/ru4"))) << html.toStdString();
}

}  // namespace
