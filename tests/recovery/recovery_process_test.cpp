// The program itself, started as a user starts it on a private X server: typed text survives
// SIGKILL (the next start offers it and restores it) and SIGTERM (the copies are written
// before the program goes). ru4tool recover lists and extracts what the program left.
#include "app/main_window_fixture.h"
#include "recovery/recovery_subsystem.h"
#include "recovery/recovery_window.h"
#include "support/run_tool.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace ru4::recovery {
namespace {

using test::TempFolder;

QStringList copyFiles(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.ru4r")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A private X server, the program copied into a folder of its own (so that it runs portable
// there, with its own settings and recovery folder) and xdotool to type into it.
struct ProgramUnderX {
    TempFolder dir;
    QProcess server;
    QProcess program;
    QString display;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    bool startServer() {
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp")});
        if (!server.waitForStarted(10000))
            return false;
        while (!server.canReadLine() && server.waitForReadyRead(30000)) {
        }
        const QByteArray number = server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(number);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // A runtime folder of its own: no running copy elsewhere is asked to open anything.
        QDir().mkpath(dir.file("run"));
        QFile::setPermissions(dir.file("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file("run"));
        env.insert(QStringLiteral("HOME"), dir.path());
        return true;
    }
    QString programDir() const { return dir.file("program"); }
    bool installProgram() {
        QDir().mkpath(programDir());
        return QFile::copy(QStringLiteral(RU4_PROGRAM_PATH), programDir() + QStringLiteral("/ru4")) &&
               QFile::setPermissions(programDir() + QStringLiteral("/ru4"),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString xdotool(const QStringList &args) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Starts the program and waits for its window; returns the window's id.
    QString startProgram() {
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(programDir());
        program.start(programDir() + QStringLiteral("/ru4"), {});
        if (!program.waitForStarted(10000))
            return {};
        QElapsedTimer t;
        t.start();
        QString id;
        while (id.isEmpty() && t.elapsed() < 30000) {
            id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^RU4")})
                     .section(u'\n', 0, 0);
            if (id.isEmpty())
                QThread::msleep(200);
        }
        // Let it finish its start-up before keys come.
        QThread::msleep(1000);
        return id;
    }
    void typeInNewDocument(const QString &window, const QString &text) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("ctrl+n")});
        QThread::msleep(500);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    ~ProgramUnderX() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(10000)) {
                server.kill();
                server.waitForFinished(5000);
            }
        }
    }
};

#define START_PROGRAM(p, window)                                                         \
    ProgramUnderX p;                                                                     \
    if (!p.startServer())                                                                \
        GTEST_SKIP() << "Xvfb cannot be started";                                        \
    ASSERT_TRUE(p.installProgram());                                                     \
    const QString window = p.startProgram();                                             \
    ASSERT_FALSE(window.isEmpty()) << p.program.readAllStandardError().toStdString();

TEST(RecoveryProcess, TypedTextSurvivesSigkillAndIsRestoredAtTheNextStart) {
    START_PROGRAM(p, window);
    const QString typed = QStringLiteral("Zachrante tento text 42");
    p.typeInNewDocument(window, typed);
    QThread::msleep(3000);  // 3 s after the last keystroke
    ::kill(pid_t(p.program.processId()), SIGKILL);
    ASSERT_TRUE(p.program.waitForFinished(10000));
    const QString recovery = p.programDir() + QStringLiteral("/recovery");
    ASSERT_EQ(copyFiles(recovery).size(), 1);

    // ru4tool sees an unsaved copy that nobody owns, and extracts it as a compressed document.
    const test::ToolRun listed = test::runTool(QStringLiteral(RU4TOOL_PATH),
                                               {QStringLiteral("recover"), QStringLiteral("--list"), QStringLiteral("--folder"), recovery},
                                               p.dir.path());
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("\trich\tunsaved\t("))) << listed.out.toStdString();
    const test::ToolRun extracted =
        test::runTool(QStringLiteral(RU4TOOL_PATH),
                      {QStringLiteral("recover"), QStringLiteral("--extract"), p.dir.file("out"), QStringLiteral("--folder"), recovery},
                      p.dir.path());
    EXPECT_EQ(extracted.code, 0) << extracted.err.toStdString();
    const QStringList out = QDir(p.dir.file("out")).entryList(QDir::Files);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0].endsWith(QLatin1String(".ru4")));

    // The next start: the recovery window lists it, and Restore gives the typed text.
    ScriptedPrompts prompts;
    TForm1 form(TForm1::Options{AppPaths(p.programDir()), &prompts, nullptr, {}});
    form.FormCreate();
    RecoveryWindow *offered = RecoverySubsystem::of(form)->recoveryWindow();
    ASSERT_NE(offered, nullptr);
    ASSERT_EQ(offered->list()->topLevelItemCount(), 1);
    offered->RestoreClick();
    ASSERT_EQ(form.tabs().count(), 1);
    EXPECT_EQ(form.activeEditor()->document()->toPlainText(), typed);
    EXPECT_FALSE(form.tabs().isSaved(form.tabs().activeTab()));
}

TEST(RecoveryProcess, SigtermWritesTheCopiesBeforeTheProgramGoes) {
    START_PROGRAM(p, window);
    const QString typed = QStringLiteral("Konec sezeni");
    p.typeInNewDocument(window, typed);
    // At once: no pause has passed, the copy is written because the session ends.
    p.program.terminate();
    ASSERT_TRUE(p.program.waitForFinished(20000));
    EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit);
    const QStringList copies = copyFiles(p.programDir() + QStringLiteral("/recovery"));
    ASSERT_EQ(copies.size(), 1);
    QTextDocument doc;
    const Copy copy = readCopy(copies[0]);
    RichEdit editor;
    RecoveryWindow::loadCopy(editor, copy);
    EXPECT_EQ(editor.document()->toPlainText(), typed);
}

}  // namespace
}  // namespace ru4::recovery
