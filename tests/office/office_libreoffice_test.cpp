// The converters and the two office exports against a real LibreOffice: one helper and one
// warm office for the whole run (this program runs as one test). Skipped where LibreOffice or
// python3-uno is missing.
#include "office_fixture.h"

#include "office/libreoffice_converter.h"
#include "platform/richview/rich_view.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/progress_gauge.h"
#include "platform/error/error.h"
#include "support/test_servers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace ru4::test {
namespace {

using office::OfficeBridge;
using office::OfficeSetup;

// Holds the one bridge that every test in the run shares. SetUp fills it on first use and the
// global environment's TearDown resets it. FailedConversionsShowErrorAndKeepTheOldFile hands the
// exports a different bridge but leaves this pointer alone, so later tests still get the warm
// office.
std::shared_ptr<OfficeBridge> &shared() {
    static std::shared_ptr<OfficeBridge> bridge;
    return bridge;
}

// Called by every SetUp. Only the setup from the first available call builds the shared bridge;
// later calls only decide whether the test is skipped.
OfficeSetup testSetup() {
    OfficeSetup s = office::findOffice(QStringLiteral(RU4_SOURCE_DIR "/data"), QStringLiteral(RU4_TEST_OFFICE_DIR));
    // A private headless desktop office stands in for the user's; it ends with the helper.
    s.desktopHeadless = true;
    s.desktopProfile = QStringLiteral(RU4_TEST_OFFICE_DIR "/desktop-profile");
    return s;
}

// Resetting the shared pointer after the last test ends the helper inside the test run, rather
// than leaving it to static destruction at exit.
class OfficeEnvironment : public ::testing::Environment {
public:
    void TearDown() override { shared().reset(); }
};
// Registered at namespace scope so that it exists before the tests run. Google Test owns the
// environment; the pointer is kept only so that this initializer runs.
const auto *environment = ::testing::AddGlobalTestEnvironment(new OfficeEnvironment);

// Runs uno_probe.py under python3 in isolated mode with args and parses its standard output as one
// JSON object. A run longer than 120 s is killed and gives an empty object, so the callers' key
// lookups fail instead of hanging. A non-zero exit records a failure with the probe's stderr, but
// whatever it printed is still parsed. Output that is not a JSON object also gives an empty
// object.
QJsonObject probe(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-I"), QStringLiteral(RU4_TEST_DATA_DIR "/uno_probe.py")} + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        ADD_FAILURE() << "probe failed: " << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

QStringList strings(const QJsonValue &array) {
    QStringList list;
    for (const QJsonValue &v : array.toArray())
        list << (v.isString() ? v.toString()
                 : v.isBool() ? QString::fromLatin1(v.toBool() ? "true" : "false")
                              : QString::number(v.toDouble()));
    return list;
}

// Each test gets SetUp's skip check and the shared, already started conversion office before its
// body runs.
struct LibreOfficeTest : ::testing::Test, OfficeFixture {
    void SetUp() override {
        const OfficeSetup setup = testSetup();
        if (!setup.available())
            GTEST_SKIP() << setup.missingText().toStdString();
        // The warming conversion runs only once per run, in whichever test first finds the office
        // available.
        if (!shared()) {
            shared() = std::make_shared<OfficeBridge>(setup);
            // Starts the conversion office once, so that the file reads below find it.
            const QString rtf = dir.write("warm.rtf", "{\\rtf1\\ansi warm\\par}");
            shared()->convert(rtf, dir.file("warm.odt"));
        }
    }
    OfficeBridge &bridge() { return *shared(); }
    QString conversionPipe() { return bridge().setup().pipeName; }
    // The desktop office listens on the conversion pipe's name with "-desktop" appended. The
    // "docs" probe connects there to list the documents the exports opened.
    QString desktopPipe() { return bridge().setup().pipeName + QStringLiteral("-desktop"); }

    // Must come before any export click, so the exports work through the warm shared bridge.
    void startOffice() {
        startWithDocument();
        exports().useBridge(shared());
    }
    // Writes an RTF with a bold word and converts it to path with LibreOffice.
    void makeDocument(const QString &path, const QByteArray &rtfBody) {
        // The RTF header declares code page 1250, so the \'xx escapes in rtfBody are read through
        // that page. For example, \'e1 in OpeningADocxGivesATabNamedByTheFile becomes the á
        // expected in the editor.
        const QString rtf = dir.write("source.rtf", "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 " + rtfBody + "}");
        bridge().convert(rtf, path);
    }
    // Opens path in the conversion office through the probe's "read" command. The callers use the
    // "text" and "bold" entries of its JSON.
    QJsonObject readBack(const QString &path) { return probe({conversionPipe(), QStringLiteral("read"), path}); }
    // A hand-made document (make_documents.py).
    QString handMade(const QString &name, const QStringList &args) {
        const QString path = dir.file(name);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(RU4_TEST_DATA_DIR "/make_documents.py"), args.at(0), path} + args.mid(1));
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return path;
    }
    // The processes of the conversion office (its starter and the office itself).
    QList<qint64> conversionOffice() {
        QList<qint64> pids;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            // Non-numeric /proc entries convert to 0 and are passed over.
            if (pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly)) {
                const QByteArray line = cmdline.readAll();
                if (line.contains("soffice") && line.contains(("name=" + conversionPipe() + ";").toUtf8()))
                    pids << pid.toLongLong();
            }
        }
        return pids;
    }
};

TEST_F(LibreOfficeTest, OfficeSuiteExportTwiceReusesOneServiceManagerAndMakesTwoPlainDocuments) {
    startOffice();
    appendLines({QStringLiteral("První řádek"), QStringLiteral("druhý řádek")});
    makeBold(QStringLiteral("První"));
    QTextCharFormat red;
    red.setForeground(Qt::red);
    editor()->document()->find(QStringLiteral("druhý")).mergeCharFormat(red);
    ASSERT_TRUE(click(item("DoOpenOffice1")));
    const QString first = editor()->document()->toPlainText();
    appendLines({QStringLiteral("třetí")});
    ASSERT_TRUE(click(item("DoOpenOffice1")));
    const QString second = editor()->document()->toPlainText();
    ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
    // Two exports reuse one service manager, but each opens its own office document.
    EXPECT_EQ(exports().serviceManagerCreations(), 1);
    EXPECT_EQ(exports().officeDocuments(), 2);

    const QJsonArray documents = probe({desktopPipe(), QStringLiteral("docs")}).value(QStringLiteral("documents")).toArray();
    int matched = 0;
    for (const QJsonValue &v : documents) {
        const QJsonObject d = v.toObject();
        const QString text = d.value(QStringLiteral("text")).toString();
        // The office text ends each document with a paragraph break, hence the appended newline.
        // Documents left open by other tests match neither text and are skipped.
        if (text != first + u'\n' && text != second + u'\n')
            continue;
        ++matched;
        // Plain black, unshadowed text: none of the editor's bold or colour arrives.
        EXPECT_EQ(strings(d.value(QStringLiteral("colours"))), QStringList{QStringLiteral("0")});
        EXPECT_EQ(strings(d.value(QStringLiteral("shadowed"))), QStringList{QStringLiteral("false")});
        EXPECT_TRUE(d.value(QStringLiteral("bold")).toArray().isEmpty());
    }
    // Exactly two must match, one per export. On failure the whole list is printed.
    EXPECT_EQ(matched, 2) << QJsonDocument(documents).toJson().toStdString();
    // The editor is left as it was.
    EXPECT_EQ(editor()->document()->toPlainText(), second);
}

TEST_F(LibreOfficeTest, WriterExportCarriesTheFormattingAndTheEditorCountsAsChanged) {
    startOffice();
    appendLines({QStringLiteral("Writer dostane tučné slovo"), QStringLiteral("a druhý odstavec")});
    makeBold(QStringLiteral("tučné"));
    const QString text = editor()->document()->toPlainText();
    // The tab is marked saved and the editor unmodified first, so the isModified check below can
    // only be met by the export itself.
    tabs().setSaved(tabs().activeTab(), true);
    editor()->setModified(false);
    ASSERT_TRUE(click(item("Dowordu1")));
    ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
    EXPECT_EQ(editor()->document()->toPlainText(), text);
    EXPECT_TRUE(editor()->isModified());
    QTextCursor bold = editor()->document()->find(QStringLiteral("tučné"));
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);

    const QJsonArray documents = probe({desktopPipe(), QStringLiteral("docs")}).value(QStringLiteral("documents")).toArray();
    bool found = false;
    for (const QJsonValue &v : documents) {
        const QJsonObject d = v.toObject();
        // Trimmed because the Writer document's text carries a trailing break that the editor's
        // text lacks.
        if (d.value(QStringLiteral("text")).toString().trimmed() == text) {
            found = true;
            EXPECT_EQ(strings(d.value(QStringLiteral("bold"))), QStringList{QStringLiteral("tučné")});
        }
    }
    EXPECT_TRUE(found) << QJsonDocument(documents).toJson().toStdString();
}

TEST_F(LibreOfficeTest, OpeningADocxGivesATabNamedByTheFile) {
    startOffice();
    const QString docx = dir.file("Dopis.docx");
    makeDocument(docx, "V\\'e1\\'9een\\'fd pane, {\\b d\\'eckujeme}.\\par Druh\\'fd\\par");
    ASSERT_TRUE(QFile::exists(docx));
    const int tabsBefore = tabs().count();
    prompts.answerFile(docx, 10);  // the second converter type: Word
    ASSERT_TRUE(click(item("Otevrit1")));
    ASSERT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
    ASSERT_EQ(tabs().count(), tabsBefore + 1);
    // The new tab is captioned with the full path of the opened file and counts as saved.
    EXPECT_EQ(tabs().caption(tabs().activeTab()), docx);
    EXPECT_TRUE(tabs().isSaved(tabs().activeTab()));
    EXPECT_EQ(editor()->document()->toPlainText(), QStringLiteral("Vážený pane, děkujeme.\nDruhý"));
    EXPECT_EQ(editor()->document()->find(QStringLiteral("děkujeme")).charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(editor()->document()->find(QStringLiteral("Vážený")).charFormat().fontWeight(), QFont::Normal);
    ProgressGauge *gauge = form->findChild<ProgressGauge *>(QStringLiteral("Gauge1"));
    // The conversion's progress gauge must not stay on screen once the document is open.
    EXPECT_FALSE(gauge->isVisible());
}

TEST_F(LibreOfficeTest, SavingThroughTheConvertersKeepsTextAndBold) {
    startOffice();
    appendLines({QStringLiteral("Uložené slovo zůstane"), QStringLiteral("tučné")});
    makeBold(QStringLiteral("slovo"));
    const QString caption = tabs().caption(tabs().activeTab());
    const struct {
        const char *name;
        int type;
        const char *magic;
    } cases[] = {{"kopie.doc", 24, "\xD0\xCF\x11\xE0"}, {"kopie.docx", 25, "PK"}, {"kopie.odt", 26, "PK"}};
    for (const auto &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        prompts.answerFile(path, c.type);
        ASSERT_TRUE(click(item("Ulozitjestejinam1")));
        ASSERT_TRUE(prompts.messages().isEmpty()) << c.name << prompts.messages().join(u'\n').toStdString();
        ASSERT_TRUE(dir.read(QString::fromLatin1(c.name)).startsWith(c.magic)) << c.name;
        const QJsonObject back = readBack(path);
        EXPECT_EQ(back.value(QStringLiteral("text")).toString(), QStringLiteral("Uložené slovo zůstane\ntučné")) << c.name;
        EXPECT_EQ(strings(back.value(QStringLiteral("bold"))), QStringList{QStringLiteral("slovo")}) << c.name;
    }
    // Saving a copy leaves the tab's caption untouched.
    EXPECT_EQ(tabs().caption(tabs().activeTab()), caption);
    // Nothing of the temporary files is left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".kopie")), QStringList());
}

TEST_F(LibreOfficeTest, FailedConversionsShowErrorAndKeepTheOldFile) {
    startOffice();
    // A damaged Word file: the error box, the new tab stays untitled.
    const QString damaged = dir.write("poskozeny.docx", QByteArray("PK\x03\x04", 4) + QByteArray(2000, '\x01'));
    prompts.answerFile(damaged, 10);
    ASSERT_TRUE(click(item("Otevrit1")));
    ASSERT_EQ(prompts.messages(), QStringList{QStringLiteral("Error")});
    EXPECT_TRUE(tabs().isUntitled(tabs().activeTab()));

    // An export whose office cannot start leaves the existing file as it was.
    OfficeSetup broken = bridge().setup();
    // /bin/false fails at once, and the suffixed pipe name keeps this bridge from reaching the
    // running conversion office.
    broken.soffice = QStringLiteral("/bin/false");
    broken.pipeName += QStringLiteral("-broken");
    // Only the exports get the broken bridge; shared() keeps the working one for the tests that
    // follow.
    exports().useBridge(std::make_shared<OfficeBridge>(broken));
    const QString old = dir.write("stary.docx", "old content");
    appendLines({QStringLiteral("novy text")});
    // Cleared so that the "Error" from the damaged file does not satisfy the next check.
    prompts.clear();
    prompts.answerFile(old, 25);
    ASSERT_TRUE(click(item("Ulozitjestejinam1")));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Error")});
    EXPECT_EQ(dir.read("stary.docx"), QByteArray("old content"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".stary")), QStringList());
}

TEST_F(LibreOfficeTest, HtmlExportOpensInLibreOfficeWithTheSameText) {
    startOffice();
    // Angle brackets, an ampersand, quotes and an empty paragraph must all survive HTML escaping
    // and come back as the same plain text.
    appendLines({QStringLiteral("Nadpis stránky"), QStringLiteral("Text s <značkami> & \"uvozovkami\""), QString(),
                 QStringLiteral("Konec")});
    makeBold(QStringLiteral("stránky"));
    prompts.answerFile(dir.file("export.html"), 1);
    ASSERT_TRUE(click(item("DoHTML1")));
    const QJsonObject back = readBack(dir.file("export.html"));
    EXPECT_EQ(back.value(QStringLiteral("text")).toString(), editor()->document()->toPlainText());
    EXPECT_EQ(strings(back.value(QStringLiteral("bold"))), QStringList{QStringLiteral("stránky")});
}

TEST_F(LibreOfficeTest, Ru4toolConvertReadsAndWritesWordDocuments) {
    const QString in = dir.write("vstup.rtf", "{\\rtf1\\ansi\\ansicpg1250 N\\'e1stroj {\\b p\\'f8ev\\'e1d\\'ed}\\par}");
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool's own conversion profile, kept between runs of the tests.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(RU4_TEST_OFFICE_DIR "/tool-cache"));
    tool.setProcessEnvironment(env);
    // One QProcess is reused for both runs. Each run gets up to 300 s, since the tool may have to
    // start its own office.
    auto run = [&](const QString &from, const QString &to) {
        tool.start(QStringLiteral(RU4TOOL_PATH), {QStringLiteral("convert"), from, to});
        EXPECT_TRUE(tool.waitForFinished(300000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    run(in, dir.file("vystup.docx"));
    const QJsonObject back = readBack(dir.file("vystup.docx"));
    EXPECT_EQ(back.value(QStringLiteral("text")).toString(), QStringLiteral("Nástroj převádí"));
    EXPECT_EQ(strings(back.value(QStringLiteral("bold"))), QStringList{QStringLiteral("převádí")});
    // The round trip goes RTF to DOCX and back to RTF; the result must still load with the bold
    // word.
    run(dir.file("vystup.docx"), dir.file("zpet.rtf"));
    QTextDocument document;
    rtf::load(&document, dir.read("zpet.rtf"));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Nástroj převádí"));
    EXPECT_EQ(document.find(QStringLiteral("převádí")).charFormat().fontWeight(), QFont::Bold);
}

TEST_F(LibreOfficeTest, LinkedPicturesAreNeitherFetchedNorEmbeddedButKeptAsLinks) {
    HttpTestServer server;
    const QByteArray picture = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
    server.reply(QStringLiteral("/pic.png"), picture);
    const QString secret = dir.write("secret.png", picture);
    const QString web = server.url().toString() + QStringLiteral("/pic.png");
    const QString disk = QUrl::fromLocalFile(secret).toString();
    const struct {
        const char *kind;
        QString url;
    } cases[] = {{"linked-odt", web}, {"linked-docx", web}, {"linked-odt", disk}, {"linked-docx", disk}};
    int n = 0;
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        // n is used for the source and then incremented, so the RTF target takes the next number.
        // The first case converts linked0.odt into linked1.rtf, and the second converts
        // linked1.docx into linked2.rtf. The extension is the part of the kind after its dash.
        const QString source = handMade(QStringLiteral("linked%1.%2").arg(n++).arg(kind.section(u'-', 1)), {kind, c.url});
        const QString rtfPath = dir.file(QStringLiteral("linked%1.rtf").arg(n));
        bridge().convert(source, rtfPath);
        const QByteArray rtf = dir.read(QFileInfo(rtfPath).fileName());
        // No \pict group means no picture data was embedded. The HYPERLINK field keeps the URL,
        // and the loaded text shows it in brackets.
        EXPECT_FALSE(rtf.contains("\\pict")) << c.kind << " " << c.url.toStdString();
        EXPECT_TRUE(rtf.contains("HYPERLINK \"" + c.url.toUtf8() + "\"")) << c.kind << " " << c.url.toStdString();
        QTextDocument document;
        rtf::load(&document, rtf);
        EXPECT_TRUE(document.toPlainText().contains(u'[' + c.url + u']')) << document.toPlainText().toStdString();
    }
    // An empty request log shows that the converter never fetched a web picture.
    EXPECT_TRUE(server.requests().isEmpty()) << server.paths().join(u',').toStdString();
    // A picture inside the document is still converted as a picture.
    bridge().convert(handMade(QStringLiteral("embedded.odt"), {QStringLiteral("embedded-odt")}), dir.file("embedded.rtf"));
    EXPECT_TRUE(dir.read("embedded.rtf").contains("\\pict"));
}

TEST_F(LibreOfficeTest, ArchivesThatInflateBeyondTheBoundAreRefusedBeforeTheOfficeSeesThem) {
    // setup() hands back the shared bridge's settings by reference, so the lowered 2 MB bound
    // affects later tests unless it is restored below.
    const qint64 bound = bridge().setup().maxInflatedBytes;
    EXPECT_EQ(bound, 256LL * 1024 * 1024);
    bridge().setup().maxInflatedBytes = 2 * 1024 * 1024;
    const struct {
        const char *name;
        QStringList args;
        bool refused;
    } cases[] = {
        {"small.docx", {"inflating-docx", "1"}, false},
        {"large.docx", {"inflating-docx", "5"}, true},
        {"lying.docx", {"inflating-docx", "5", "stated"}, true},  // its headers claim 1000 bytes
    };
    for (const auto &c : cases) {
        const QString source = handMade(QString::fromLatin1(c.name), c.args);
        QString error;
        try {
            bridge().convert(source, dir.file("inflated.rtf"));
        } catch (const Error &e) {
            error = e.message();
        }
        if (c.refused)
            EXPECT_TRUE(error.contains("inflates to more than 2 MB")) << c.name << ": " << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
    }
    // Restored only after the loop. An Error from convert is caught inside the loop, so the
    // restore is reached for each refused case.
    bridge().setup().maxInflatedBytes = bound;
    // The conversion office runs with its address space bounded.
    bool limited = false;
    for (const qint64 pid : conversionOffice()) {
        QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
        if (limits.open(QIODevice::ReadOnly))
            for (const QByteArray &line : limits.readAll().split('\n'))
                if (line.startsWith("Max address space"))
                    limited = limited || line.simplified().split(' ').value(3) == QByteArray::number(bridge().setup().memoryBytes);
    }
    EXPECT_TRUE(limited);
}

TEST_F(LibreOfficeTest, AStoppedOfficeEndsTheConversionAtItsDeadlineAndStartsAfresh) {
    const QString source = dir.write("deadline.rtf", "{\\rtf1\\ansi\\ansicpg1250 Lh\\'f9ta\\par}");
    bridge().convert(source, dir.file("before.odt"));
    const QList<qint64> office = conversionOffice();
    ASSERT_FALSE(office.isEmpty());
    // SIGSTOP freezes the starter and the office without ending them, so only the bridge's
    // deadline can end the conversion.
    for (const qint64 pid : office)
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
    const double seconds = bridge().setup().conversionSeconds;
    bridge().setup().conversionSeconds = 3;
    // The window goes on meanwhile.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Ticks every 200 ms while convert waits. More than five ticks in the roughly 3 s wait shows
    // that the event loop kept running.
    timer.start(200);
    QString error;
    try {
        bridge().convert(source, dir.file("stopped.odt"));
    } catch (const Error &e) {
        error = e.message();
    }
    timer.stop();
    // Restored before the checks, so a failing expectation still leaves the normal deadline for
    // later tests.
    bridge().setup().conversionSeconds = seconds;
    EXPECT_TRUE(error.contains("took longer than 3 s")) << error.toStdString();
    EXPECT_GT(ticks, 5);
    // The target may be absent or empty, but it must not have content.
    EXPECT_FALSE(QFile::exists(dir.file("stopped.odt")) && QFileInfo(dir.file("stopped.odt")).size() > 0);
    // The stopped office is gone; the next conversion starts a new one.
    for (const qint64 pid : office)
        EXPECT_FALSE(conversionOffice().contains(pid)) << pid;
    // The stopped processes must be gone and the next conversion must start a fresh office that
    // reads the text back correctly.
    bridge().convert(source, dir.file("after.odt"));
    EXPECT_EQ(readBack(dir.file("after.odt")).value(QStringLiteral("text")).toString(), QStringLiteral("Lhůta"));
}

}  // namespace
}  // namespace ru4::test
