// A copy of the program in a folder its user cannot write to, run for real: it must find its
// shipped files there and write everything else under the user's XDG folders. ProgramRun as root,
// the copy runs as the user "nobody", since write bits do not stop root.
#include "app/main_window.h"
#include "documents/app_paths.h"
#include "folder_snapshot.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using ru4::test::TempFolder;

namespace {

constexpr uid_t kNobody = 65534;

bool asRoot() { return ::geteuid() == 0; }

struct ProgramRun {
    int code = -1;
    QStringList lines;
    QString err;
    QString line(const QString &prefix) const {
        for (const QString &l : lines)
            if (l.startsWith(prefix + u' '))
                return l.mid(prefix.size() + 1);
        return QStringLiteral("<none>");
    }
};

// The program folder, the user's home and a work folder, readable by the user that runs the copy.
struct ReadOnlyCopy {
    TempFolder root;
    QString program = root.file("program");
    QString home = root.file("home");
    QString work = root.file("work");

    ReadOnlyCopy() {
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        QDir().mkpath(program);
        QDir().mkpath(work);
        QDir().mkpath(home + "/runtime");
        // The program and the files the build lays out beside it.
        copyTree(QStringLiteral(RU4_BUILD_DIR "/bin"), program);
        QFile::copy(QStringLiteral(INSTALLED_HELPER_PATH), program + "/ru4-window");
        // Word lists to copy on first use, where the build ships none yet.
        writeIfMissing(program + "/pravopis/cz.dic", "QV\r\n");
        writeIfMissing(program + "/cz.dic", "QV\r\n");
        ::chmod(QFile::encodeName(home + "/runtime").constData(), 0700);
        if (asRoot())
            chownTree(home, kNobody);
    }
    ~ReadOnlyCopy() { setWritable(program, true); }

    static void copyTree(const QString &from, const QString &to) {
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString target = to + info.filePath().mid(from.size());
            if (info.isDir())
                QDir().mkpath(target);
            else
                QFile::copy(info.filePath(), target);
        }
    }
    static void writeIfMissing(const QString &path, const QByteArray &bytes) {
        if (QFileInfo::exists(path))
            return;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    static void chownTree(const QString &path, uid_t owner) {
        if (::chown(QFile::encodeName(path).constData(), owner, owner) != 0)
            ADD_FAILURE() << "chown " << path.toStdString();
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (::chown(QFile::encodeName(it.next()).constData(), owner, owner) != 0)
                ADD_FAILURE() << "chown " << it.filePath().toStdString();
    }
    // Write bits off (read and execute kept) or back on, for the folder and all it holds.
    static void setWritable(const QString &path, bool writable) {
        QStringList all{path};
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        for (const QString &p : all) {
            struct stat st {};
            if (::stat(QFile::encodeName(p).constData(), &st) != 0)
                continue;
            const mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
            ::chmod(QFile::encodeName(p).constData(), (mode & 07777) | S_IRUSR | S_IRGRP | S_IROTH);
        }
    }

    // Runs a program of the copy as its user, with the home's XDG folders and no display.
    ProgramRun run(const QString &program, const QStringList &args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work);
        if (asRoot()) {
            p.setChildProcessModifier([] {
                // Between fork and exec: only system calls.
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(97);
            });
        }
        p.start(program, args);
        p.waitForFinished(60000);
        ProgramRun r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QByteArray read(const QString &path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

TEST(ReadOnlyProgramFolder, ProgramWritesOnlyUnderTheXdgHomeAndLeavesItsFolderAsItWas) {
    ReadOnlyCopy copy;
    const QString document = copy.work + "/letter.txt";
    const QString german = copy.work + "/de.ini";
    ReadOnlyCopy::writeIfMissing(document, "Dear reader");
    ReadOnlyCopy::writeIfMissing(german, "[NASTAVENI]\nsoubor=Datei\n");
    ReadOnlyCopy::setWritable(copy.program, false);
    const QMap<QString, QString> before = ru4::test::folderSnapshot(copy.program);
    ASSERT_FALSE(before.isEmpty());

    const ProgramRun first = copy.run(copy.program + "/ru4-window",
                               {"--add-language", german, "--open", document, "--add-word", "pridane"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString() << first.lines.join('\n').toStdString();
    EXPECT_EQ(first.line("mode"), "installed");
    EXPECT_EQ(first.line("settings"), copy.home + "/config/ru4/RU4nastaveni.ini");
    EXPECT_EQ(first.line("messages"), "0") << first.lines.join('\n').toStdString();
    EXPECT_FALSE(first.lines.join('\n').contains("error")) << first.lines.join('\n').toStdString();

    const QByteArray settings = copy.read(copy.home + "/config/ru4/RU4nastaveni.ini");
    EXPECT_TRUE(settings.contains("jazyk=de.ini")) << settings.constData();
    EXPECT_TRUE(settings.contains("panel0=" + QFile::encodeName(document))) << settings.constData();
    EXPECT_TRUE(copy.read(copy.home + "/data/ru4/jazyky/de.ini").contains("soubor=Datei"));
    EXPECT_TRUE(copy.read(copy.home + "/data/ru4/pravopis/cz.dic").endsWith("pridane\r\n"));
    EXPECT_TRUE(copy.read(copy.home + "/data/ru4/cz.dic").endsWith("pridane\r\n"));
    // No per-user associations: the package's desktop files carry them.
    EXPECT_FALSE(QFileInfo::exists(copy.home + "/data/applications/ru4.desktop"));
    EXPECT_FALSE(QFileInfo::exists(copy.home + "/config/mimeapps.list"));

    // The next start restores the session and the added language.
    const ProgramRun second = copy.run(copy.program + "/ru4-window", {});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(second.line("tabs"), "1");
    EXPECT_EQ(second.line("language"), "de.ini");

    // The program itself: information without a window, the user's folders named.
    const ProgramRun version = copy.run(copy.program + "/ru4", {"--version"});
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_EQ(version.lines, QStringList{"ru4 " RU4_VERSION});
    const ProgramRun help = copy.run(copy.program + "/ru4", {"--help"});
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_EQ(help.line("Settings:"), copy.home + "/config/ru4/RU4nastaveni.ini");
    EXPECT_EQ(help.line("Files RU4 writes:"), copy.home + "/data/ru4");
    EXPECT_EQ(copy.run(copy.program + "/ru4tool", {"--version"}).lines, QStringList{"ru4tool " RU4_VERSION});

    EXPECT_EQ(ru4::test::folderSnapshot(copy.program), before);
}

TEST(ReadOnlyProgramFolder, TheSameCopyWritableIsPortable) {
    ReadOnlyCopy copy;
    if (asRoot())
        ReadOnlyCopy::chownTree(copy.program, kNobody);
    const ProgramRun run = copy.run(copy.program + "/ru4-window", {});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.line("mode"), "portable");
    EXPECT_EQ(run.line("settings"), copy.program + "/RU4nastaveni.ini");
    EXPECT_TRUE(QFileInfo::exists(copy.program + "/RU4nastaveni.ini"));
    EXPECT_FALSE(QFileInfo::exists(copy.home + "/config/ru4"));
    const ProgramRun help = copy.run(copy.program + "/ru4", {"--help"});
    EXPECT_EQ(help.line("Settings:"), copy.program + "/RU4nastaveni.ini");
}

TEST(CommandLine, VersionAndHelpAnswerWithoutWindowOrRunningCopy) {
    // In the build folder, with no display and a runtime folder that must stay empty: no
    // single-instance lock or socket is made.
    TempFolder runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    struct Case {
        QString program;
        QStringList args;
        QString firstLine;
    };
    const Case cases[] = {
        {RU4_PROGRAM_PATH, {"--version"}, "ru4 " RU4_VERSION},
        {RU4_PROGRAM_PATH, {"--help"}, "Usage: ru4 [FILE]"},
        {RU4_PROGRAM_PATH, {"-h"}, "Usage: ru4 [FILE]"},
        {RU4TOOL_PATH, {"--version"}, "ru4tool " RU4_VERSION},
    };
    for (const Case &c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(c.program, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0), c.firstLine);
    }
    // The version the package and the AppStream file carry is the one the window's caption shows.
    EXPECT_EQ(QString::fromLatin1(ru4::kProgramCaption), "RU4 " RU4_VERSION);
    EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}
