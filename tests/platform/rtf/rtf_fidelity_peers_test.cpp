// Opening a document of Word or LibreOffice and saving it again: LibreOffice reads our output
// with the same headers, footers, notes, text boxes, shape groups, sections and bookmarks. The
// LibreOffice parts are skipped where it is not installed.

#include "platform/rtf/rtf.h"
#include "platform/textformat/text_properties.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const QString &name) {
    QFile f(QStringLiteral(RU4_TEST_DATA_DIR "/fixtures/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool haveLibreOffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

// Converts files with soffice (a profile of its own); returns false when it failed.
bool convert(const ru4::test::TempFolder &tmp, const QStringList &inputs, const QString &filter) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
            QStringList{QStringLiteral("-env:UserInstallation=file://") + tmp.file(QStringLiteral("profile")),
                        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                        QStringLiteral("--outdir"), tmp.file(QStringLiteral("out"))} +
                inputs);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitCode() == 0;
}

QString read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Our save, read back and saved again, is written the same.
void expectSavedTheSameAgain(const QByteArray &saved) {
    QTextDocument again;
    ru4::rtf::load(&again, saved);
    EXPECT_EQ(ru4::rtf::save(&again), saved);
}

// Our saved RTF as LibreOffice reads it, in flat ODF; empty when it could not convert it.
QString officeXmlOf(const ru4::test::TempFolder &tmp, const QByteArray &saved) {
    const QString ours = tmp.write(QStringLiteral("ours.rtf"), saved);
    return convert(tmp, {ours}, QStringLiteral("fodt")) ? read(tmp.file(QStringLiteral("out/ours.fodt"))) : QString();
}

// The text of every element `tag` of the flat ODF document, tags taken out.
QString textOf(const QString &xml, const QString &tag) {
    QStringList parts;
    const QRegularExpression re(QLatin1Char('<') + tag + QStringLiteral("[ >](.*?)</") + tag + QLatin1Char('>'),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(xml); it.hasNext();)
        parts << it.next().captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return parts.join(u'|');
}

// What LibreOffice must find again in a document we saved.
void expectKept(const QString &xml, const char *name) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(textOf(xml, QStringLiteral("style:header")).contains(QStringLiteral("Hlavi\u010dka str\u00e1nky"))) << xml.toStdString();
    EXPECT_TRUE(textOf(xml, QStringLiteral("style:footer")).contains(QStringLiteral("Pati\u010dka str\u00e1nky")));
    EXPECT_TRUE(textOf(xml, QStringLiteral("text:note-body")).contains(QStringLiteral("Text pozn\u00e1mky pod \u010darou.")));
    EXPECT_TRUE(textOf(xml, QStringLiteral("draw:text-box")).contains(QStringLiteral("Text v r\u00e1me\u010dku")));
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<text:bookmark(-start)? text:name=\"znacka\""))));
    EXPECT_TRUE(xml.contains(QStringLiteral("fo:column-count=\"2\""))) << "the section with two columns";
    const QString body = textOf(xml, QStringLiteral("office:text"));
    EXPECT_TRUE(body.contains(QStringLiteral("Text ve dvou sloupc\u00edch."))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Odstavec s r\u00e1me\u010dkem.")));
}

TEST(RtfFidelityPeers, WordStyleDocumentSurvivesOurSave) {
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    ru4::test::TempFolder tmp;
    QTextDocument doc;
    ru4::rtf::load(&doc, fixture(QStringLiteral("word_fidelity.rtf")));
    const QString ours = tmp.write(QStringLiteral("ours.rtf"), ru4::rtf::save(&doc));
    ASSERT_TRUE(convert(tmp, {ours}, QStringLiteral("fodt")));
    const QString xml = read(tmp.file(QStringLiteral("out/ours.fodt")));
    expectKept(xml, "word style");
    EXPECT_TRUE(textOf(xml, QStringLiteral("office:text")).contains(QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587\u7ae0")));
    EXPECT_TRUE(textOf(xml, QStringLiteral("style:header")).contains(QStringLiteral("Druh\u00e1 hlavi\u010dka"))) << "the second section's header";
    // Raised text goes back as raised text: LibreOffice writes it as \up6 again.
    ASSERT_TRUE(convert(tmp, {ours}, QStringLiteral("rtf:Rich Text Format")));
    QFile rtf(tmp.file(QStringLiteral("out/ours.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    const QByteArray theirs = rtf.readAll();
    EXPECT_TRUE(theirs.contains("\\up6")) << theirs.constData();
    EXPECT_TRUE(theirs.contains("\\dn4")) << theirs.constData();
}

TEST(RtfFidelityPeers, LibreOfficeDocumentSurvivesOurSave) {
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    ru4::test::TempFolder tmp;
    // LibreOffice writes the RTF from a small ODF document.
    const QString source = tmp.write(QStringLiteral("lo.fodt"), fixture(QStringLiteral("libreoffice_fidelity.fodt")));
    ASSERT_TRUE(convert(tmp, {source}, QStringLiteral("rtf:Rich Text Format")));
    QFile theirs(tmp.file(QStringLiteral("out/lo.rtf")));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    QTextDocument doc;
    ru4::rtf::load(&doc, theirs.readAll());
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Text pozn\u00e1mky pod \u010darou."))) << doc.toPlainText().toStdString();
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Text v r\u00e1me\u010dku"))) << doc.toPlainText().toStdString();
    const QByteArray saved = ru4::rtf::save(&doc);
    EXPECT_TRUE(saved.contains("\\up6")) << saved.constData();
    const QString ours = tmp.write(QStringLiteral("ours.rtf"), saved);
    ASSERT_TRUE(convert(tmp, {ours}, QStringLiteral("fodt")));
    expectKept(read(tmp.file(QStringLiteral("out/ours.fodt"))), "libreoffice");
}

}  // namespace

// Section breaks right after a table, as word processors write them: straight after the row's
// end, and as a paragraph of its own after it.
TEST(RtfFidelityPeers, SectionBreaksRightAfterATableSurviveOurSave) {
    ru4::test::TempFolder tmp;
    QTextDocument doc;
    ru4::rtf::load(&doc, fixture(QStringLiteral("section_after_table.rtf")));
    const QByteArray saved = ru4::rtf::save(&doc);
    EXPECT_EQ(saved.count(QByteArrayLiteral("\\sect\r\n")) + saved.count(QByteArrayLiteral("\\sect ")), 2) << saved.constData();
    // Read back, the document is written the same again.
    expectSavedTheSameAgain(saved);
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString xml = officeXmlOf(tmp, saved);
    ASSERT_FALSE(xml.isEmpty()) << "LibreOffice could not read our save";
    // Three sections, each table between the section it ends and the next one (LibreOffice puts
    // tables beside its sections).
    QList<qsizetype> starts;
    for (qsizetype at = xml.indexOf(QStringLiteral("<text:section ")); at >= 0;
         at = xml.indexOf(QStringLiteral("<text:section "), at + 1))
        starts << at;
    ASSERT_EQ(starts.size(), 3) << xml.toStdString();
    const qsizetype first = xml.indexOf(QStringLiteral("Prvn\u00ed odd\u00edl")), a = xml.indexOf(QStringLiteral("Bu\u0148ka B1")),
                    second = xml.indexOf(QStringLiteral("Druh\u00fd odd\u00edl")), b = xml.indexOf(QStringLiteral("Bu\u0148ka B2")),
                    third = xml.indexOf(QStringLiteral("T\u0159et\u00ed odd\u00edl"));
    EXPECT_TRUE(starts[0] < first && first < a && a < starts[1] && starts[1] < second && second < b && b < starts[2] &&
                starts[2] < third)
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("fo:column-count=\"2\""))) << "the section in two columns";
}

// Two framed columns drawn as a group of shapes: the text of each shape is shown as a text box,
// and the group goes back as it came, its text once.
TEST(RtfFidelityPeers, TextOfGroupedShapesIsShownAndTheGroupKeptWhole) {
    ru4::test::TempFolder tmp;
    QTextDocument doc;
    ru4::rtf::load(&doc, fixture(QStringLiteral("shape_group.rtf")));
    QStringList boxes;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (!frame->frameFormat().hasProperty(ru4::text::KeptTextBoxProperty))
            continue;
        QTextCursor c(frame->firstCursorPosition());
        c.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
        boxes << c.selectedText().replace(QChar::ParagraphSeparator, u'|');
    }
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Lev\u00fd sloupec: d\u016fle\u017eit\u00e9 ozn\u00e1men\u00ed.|Druh\u00fd odstavec vlevo."),
                                  QStringLiteral("Prav\u00fd sloupec s pokra\u010dov\u00e1n\u00edm.")}));
    const QTextCursor bold = doc.find(QStringLiteral("d\u016fle\u017eit\u00e9"));
    ASSERT_FALSE(bold.isNull());
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.charFormat().foreground().color(), QColor(192, 0, 0));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("n\u00e1hrada"))) << "the result for readers without shapes";
    const QByteArray saved = ru4::rtf::save(&doc);
    EXPECT_EQ(saved.count("\\shpgrp"), 1) << saved.constData();
    EXPECT_EQ(saved.count("Prav\\'fd sloupec"), 1) << saved.constData();
    EXPECT_EQ(saved.count("\\shptxt"), 2);
    expectSavedTheSameAgain(saved);
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString xml = officeXmlOf(tmp, saved);
    ASSERT_FALSE(xml.isEmpty()) << "LibreOffice could not read our save";
    const QString group = textOf(xml, QStringLiteral("draw:g"));
    EXPECT_TRUE(group.contains(QStringLiteral("Lev\u00fd sloupec"))) << xml.toStdString();
    EXPECT_TRUE(group.contains(QStringLiteral("Prav\u00fd sloupec s pokra\u010dov\u00e1n\u00edm.")));
    EXPECT_EQ(xml.count(QStringLiteral("<draw:custom-shape")), 2);
}

// Fields whose result is empty: an equation shows its text, a drop-down its chosen entry, a check
// box its state; form fields, data fields and other fields go back with their instructions.
TEST(RtfFidelityPeers, EquationsAndFormFieldsAreShownAndKept) {
    ru4::test::TempFolder tmp;
    QTextDocument doc;
    ru4::rtf::load(&doc, fixture(QStringLiteral("form_fields.rtf")));
    EXPECT_EQ(doc.toPlainText().split(u'\n'),
              QStringList({QStringLiteral("Zlomek 1/2 a posun a\u00b4 konec."), QStringLiteral("Jm\u00e9no: Jan"),
                           QStringLiteral("Volba: Ano"), QStringLiteral("Spojen\u00ed: \u00abPrijmeni\u00bb"),
                           QStringLiteral("Souhlas: \u2612 a odkaz ."), QStringLiteral("Objekt: \ufffc")}));
    const QByteArray saved = ru4::rtf::save(&doc);
    for (const char *kept : {"{EQ \\\\f(1,2)}", "\\\\o(a,\\\\s\\\\up8(", "FORMTEXT {\\*\\formfield{", "{\\*\\ffdeftext Jan}",
                             "FORMDROPDOWN {\\*\\formfield{", "{\\*\\ffl Ano}{\\*\\ffl Ne}", "FORMCHECKBOX {\\*\\formfield{",
                             "\\ffres1", "MERGEFIELD Prijmeni {\\*\\datafield 0000}", "{\\field{\\*\\fldinst { REF Znacka \\\\h }}"}) {
        EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.constData();
    }
    // An object shown as a grey box is the field's result: the field is written once.
    EXPECT_EQ(saved.count("EMBED Package"), 1) << saved.constData();
    expectSavedTheSameAgain(saved);
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString xml = officeXmlOf(tmp, saved);
    ASSERT_FALSE(xml.isEmpty()) << "LibreOffice could not read our save";
    for (const char *seen : {"field:type=\"vnd.oasis.opendocument.field.FORMTEXT\"",
                             "field:type=\"vnd.oasis.opendocument.field.FORMDROPDOWN\"",
                             "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"Ne\"/>",
                             "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\"",
                             "<field:param field:name=\"Checkbox_Checked\" field:value=\"true\"/>",
                             "text:ref-name=\"Znacka\"", "text:column-name=\"Prijmeni\""}) {
        EXPECT_TRUE(xml.contains(QLatin1String(seen))) << seen;
    }
}
