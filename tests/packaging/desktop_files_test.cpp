// The files that make the program a desktop application: the desktop entry, the AppStream
// file, the document kinds for shared-mime-info and the theme icons; and the Debian package
// that carries them, built, checked with lintian, installed and run.
#include "folder_snapshot.h"
#include "platform/associations/associations.h"
#include "platform/shell/shell.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using ru4::test::TempFolder;

namespace {

// Outcome of one child run: code stays -1 unless the process exits normally, so a crash or a kill
// never passes for a success.
struct Result {
    int code = -1;
    QString out;  // standard output and error together
};

// Runs a tool to its end and returns its exit code with its output. It waits up to limitMs (five
// minutes by default), kills a process that overruns, and the kill then shows as code -1.
Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
           int limitMs = 300000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(limitMs))
        p.kill();
    // A second wait is needed after a kill so the exit status and the remaining output are final
    // before they are read.
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A tool counts as present when it is found on PATH; the tests use this to skip a check or a whole
// test when the tool is not there.
bool have(const char *tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// Returns the value after the first line that begins with "key="; for example "Exec=ru4 %f" with
// key Exec gives "ru4 %f". Groups are not told apart, and an absent key gives an empty string.
QString desktopKey(const QByteArray &entry, const QString &key) {
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

// The source and build folders of the packaging files, given at compile time.
const QString kSource = QStringLiteral(RU4_PACKAGING_SOURCE_DIR);
const QString kBuilt = QStringLiteral(RU4_PACKAGING_BINARY_DIR);

}  // namespace

TEST(DesktopFiles, EntryValidatesAndOffersTheProgramForEveryRegisteredKind) {
    TempFolder dir;
    const QByteArray entry = dir.read(kSource + "/ru4.desktop");
    ASSERT_FALSE(entry.isEmpty());
    // Run only where the validator is installed; the check passes only when it prints nothing, so
    // warnings fail it as well as errors.
    if (have("desktop-file-validate")) {
        const Result check = run("desktop-file-validate", {kSource + "/ru4.desktop"});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
        EXPECT_TRUE(check.out.trimmed().isEmpty()) << check.out.toStdString();
    }
    // The same media types the program registers for itself when it runs from a copied folder.
    QSet<QString> expected;
    // Set of every media type of every registered extension; an extension sharing a type with
    // another adds it once.
    for (const QString &extension : ru4::registeredExtensions())
        for (const QString &type : ru4::Associations::mimeTypesOf(extension))
            expected.insert(type);
    // SkipEmptyParts drops the empty piece left by the trailing ';' that desktop entries end lists
    // with.
    const QStringList listed = desktopKey(entry, "MimeType").split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), expected);
    // The set comparison hides repeats, so the sizes are compared too: "a;b;a;" gives the set
    // {a,b} but three entries.
    EXPECT_EQ(listed.size(), expected.size()) << "a type listed twice";
    EXPECT_EQ(desktopKey(entry, "Exec"), "ru4 %f");
    EXPECT_EQ(desktopKey(entry, "Icon"), "ru4");
}

TEST(DesktopFiles, AppStreamFileValidatesAndDescribesThisVersion) {
    TempFolder dir;
    const QByteArray metainfo = dir.read(RU4_METAINFO_FILE);
    ASSERT_FALSE(metainfo.isEmpty());
    // RU4_VERSION is a string literal, so it joins the pattern at compile time.
    EXPECT_TRUE(metainfo.contains("<release version=\"" RU4_VERSION "\""));
    EXPECT_TRUE(metainfo.contains("<launchable type=\"desktop-id\">ru4.desktop</launchable>"));
    EXPECT_TRUE(QRegularExpression("<screenshot type=\"default\">\\s*<caption>[^<]+</caption>\\s*<image>https://[^<]+\\.png</image>")
                    .match(QString::fromUtf8(metainfo))
                    .hasMatch());
    // The content checks above run everywhere; only the validator's own check is skipped.
    if (!have("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is not installed";
    const Result check = run("appstreamcli", {"validate", "--no-net", "--pedantic", RU4_METAINFO_FILE});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

TEST(DesktopFiles, MimePackageGivesTheOwnKindsTheirTypesAndIcon) {
    if (!have("update-mime-database"))
        GTEST_SKIP() << "shared-mime-info is not installed";
    TempFolder dir;
    // A private database tree, so the system's MIME database is neither read nor changed.
    QDir().mkpath(dir.file("mime/packages"));
    ASSERT_TRUE(QFile::copy(kSource + "/ru4-mime.xml", dir.file("mime/packages/ru4.xml")));
    const Result update = run("update-mime-database", {dir.file("mime")});
    ASSERT_EQ(update.code, 0) << update.out.toStdString();
    const QString globs = QString::fromUtf8(dir.read("mime/globs2"));
    // The two icon files are joined, so the icon counts as found in either of them.
    const QString icons = QString::fromUtf8(dir.read("mime/generic-icons") + dir.read("mime/icons"));
    for (const char *extension : {".ru4", ".qv2", ".qvz"}) {
        const QStringList types = ru4::Associations::mimeTypesOf(extension);
        // Each of the program's own extensions must map to exactly one type; the globs2 lines then
        // read "weight:type:glob", hence the ':' before the type.
        ASSERT_EQ(types.size(), 1) << extension;
        EXPECT_TRUE(globs.contains(":" + types[0] + ":*" + extension)) << extension << "\n" << globs.toStdString();
        EXPECT_TRUE(icons.contains(types[0] + ":ru4-document")) << extension;
    }
}

TEST(DesktopFiles, ThemeIconsAtEverySizeTheirFoldersName) {
    // Each size is checked in both the apps and the mimetypes folder; an image that fails to load
    // stops the test.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        for (const char *icon : {"apps/ru4.png", "mimetypes/ru4-document.png"}) {
            const QString path = kBuilt + QStringLiteral("/hicolor/%1x%1/").arg(size) + icon;
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
            // Drawn, not blank: the middle of every icon is covered.
            EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 0) << path.toStdString();
        }
    }
}

TEST(DebianPackage, BuildsPassesLintianInstallsAndRuns) {
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
        if (!have(tool))
            GTEST_SKIP() << tool << " is not installed";
    TempFolder out;
    // The package is built from the build tree's CPack configuration into an empty folder, so only
    // this run's output is found.
    const Result cpack = run(RU4_CPACK_COMMAND, {"--config", RU4_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()});
    ASSERT_EQ(cpack.code, 0) << cpack.out.toStdString();
    // Exactly one package named for this version must come out; on failure the packager's log is
    // printed.
    const QStringList debs = QDir(out.path()).entryList({"ru4_" RU4_VERSION "_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << cpack.out.toStdString();
    const QString deb = out.file(debs.first());

    // Prints the control fields, on which the Depends and Recommends patterns below work line by
    // line.
    const QString control = run("dpkg-deb", {"--field", deb}).out;
    EXPECT_TRUE(control.contains("Package: ru4\n"));
    // Dependencies computed from the libraries; the office suite and dictionaries recommended.
    EXPECT_TRUE(QRegularExpression("^Depends: .*libqt6widgets6 \\(>= [^)]+\\)", QRegularExpression::MultilineOption)
                    .match(control)
                    .hasMatch())
        << control.toStdString();
    EXPECT_TRUE(QRegularExpression("^Recommends: .*libreoffice-writer.*hunspell-cs", QRegularExpression::MultilineOption)
                    .match(control)
                    .hasMatch())
        << control.toStdString();

    if (have("lintian")) {
        // Passes only when lintian exits 0 and prints no line beginning "E: ".
        const Result lintian = run("lintian", {"--fail-on", "error", deb});
        EXPECT_EQ(lintian.code, 0) << lintian.out.toStdString();
        EXPECT_FALSE(lintian.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)))
            << lintian.out.toStdString();
    }

    // Installed on this machine when it may be (root, and no ru4 package installed already);
    // otherwise unpacked into a folder of its own.
    const bool mayInstall = ::geteuid() == 0 && have("dpkg") &&
                            !run("dpkg-query", {"-W", "-f=${Status}", "ru4"}).out.contains("installed");
    // When installing, the root is empty, so root + "/usr/bin/ru4" names the system path;
    // otherwise it is the folder the package is unpacked into.
    QString root = out.file("root");
    if (mayInstall) {
        root.clear();
        Result install;
        // Another package tool may hold dpkg's lock for a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Retries only while the failure mentions the lock: up to 20 tries, 3 seconds apart;
            // any other failure stops at once.
            install = run("dpkg", {"-i", deb});
            if (install.code == 0 || !install.out.contains("lock"))
                break;
            QThread::sleep(3);
        }
        ASSERT_EQ(install.code, 0) << install.out.toStdString();
    } else {
        ASSERT_EQ(run("dpkg-deb", {"-x", deb, root}).code, 0);
    }
    // Purges the installed package on leaving the test, so a failed ASSERT below still removes it
    // from the machine.
    struct Removal {
        bool installed;
        ~Removal() {
            if (installed)
                run("dpkg", {"--purge", "ru4"});
        }
    } removal{mayInstall};

    TempFolder home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY the programs must answer without a display; the XDG variables keep their
    // writes inside a temporary home.
    env.remove("DISPLAY");
    env.insert("XDG_CONFIG_HOME", home.file("config"));
    env.insert("XDG_DATA_HOME", home.file("data"));
    const Result version = run(root + "/usr/bin/ru4", {"--version"}, env);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "ru4 " RU4_VERSION "\n");
    EXPECT_EQ(run(root + "/usr/bin/ru4tool", {"--version"}, env).out, "ru4tool " RU4_VERSION "\n");
    // The installed folder is marked: even root's copy writes to the user's folders.
    const Result help = run(root + "/usr/bin/ru4", {"--help"}, env);
    // The settings path under XDG_CONFIG_HOME shows the program chose installed mode.
    EXPECT_TRUE(help.out.contains("Settings: " + home.file("config/ru4/RU4nastaveni.ini"))) << help.out.toStdString();
    // Each shipped file is looked for under the install root, so the same list checks both an
    // installed and an unpacked package.
    for (const char *file : {"/usr/lib/ru4/installed", "/usr/lib/ru4/jazyky/cz.ini", "/usr/share/applications/ru4.desktop",
                             "/usr/share/mime/packages/ru4.xml", "/usr/share/icons/hicolor/48x48/apps/ru4.png",
                             "/usr/share/man/man1/ru4.1.gz", "/usr/share/man/man1/ru4tool.1.gz",
                             "/usr/share/man/man1/ru4-library.1.gz", "/usr/lib/systemd/system/ru4-library.service",
                             "/usr/share/doc/ru4/ru4-library/vsftpd-ru4-library.conf"})
        EXPECT_TRUE(QFileInfo::exists(root + file)) << file;
    // The library server is installed beside the program and answers without a display.
    const Result server = run(root + "/usr/bin/ru4-library", {"--help"}, env);
    EXPECT_EQ(server.code, 0);
    EXPECT_TRUE(server.out.contains("credit CODE +N|-N")) << server.out.toStdString();

    if (mayInstall) {
        // The package's triggers taught the system the program's own kinds.
        QFile globs(QStringLiteral("/usr/share/mime/globs2"));
        ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
        // This type only reaches the system database through the package's triggers.
        EXPECT_TRUE(globs.readAll().contains("application/x-ru4:*.ru4"));
        const Result purge = run("dpkg", {"--purge", "ru4"});
        // Cleared before the check, so the guard does not purge a second time.
        removal.installed = false;
        EXPECT_EQ(purge.code, 0) << purge.out.toStdString();
        // After the purge the program folder and the executable must both be gone.
        EXPECT_FALSE(QFileInfo::exists("/usr/lib/ru4"));
        EXPECT_FALSE(QFileInfo::exists("/usr/bin/ru4"));
    }
}
