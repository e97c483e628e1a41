// File associations written into a temporary XDG tree.
#include "platform/associations/associations.h"
#include "platform/shell/shell.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using ru4::Associations;
using ru4::XdgFolders;
using ru4::test::TempFolder;

namespace {

// A throwaway XDG layout. The data and config folders under a temporary folder serve as data home
// and config home, and the runner records each database tool call as one line instead of starting
// it.
struct Tree {
    TempFolder dir;
    XdgFolders folders{dir.file("data"), dir.file("config")};
    QStringList ran;  // the database tools asked for
    Associations::Runner recorder() {
        return [this](const QString &program, const QStringList &args) { ran << program + u' ' + args.join(u' '); };
    }
    QString iconFile() const { return QStringLiteral(RU4_SOURCE_DIR "/data/icon/1.ico"); }
    // The default program path holds a space, so every registration made with it exercises Exec
    // quoting.
    Associations make(const QString &program = QStringLiteral("/opt/ru4 apps/ru4")) {
        return Associations({QStringLiteral("RU4 0.873"), program, iconFile()}, folders, recorder());
    }
    // Every registered extension is handled first, then one notify follows. That is the batch
    // whose tool runs the tests count.
    void registerAll(Associations &a) {
        for (const QString &e : ru4::registeredExtensions())
            a.regkon(e);
        a.notify();
    }
    // A missing or unreadable file reads as an empty string, so checks on it fail instead of
    // stopping the test.
    QString text(const QString &path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// Collects the non-blank lines of one [group] section. Each header line turns collecting on or
// off, and lines before the first header belong to no group. For "[A]\nx=1\n\n[B]\ny=2" and group
// A it returns {"x=1"}.
QStringList entryLines(const QString &text, const QString &group) {
    QStringList out;
    bool in = false;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'['))
            in = line == u'[' + group + u']';
        else if (in && !line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

}  // namespace

TEST(Associations, DesktopEntryMimePackageAndIconAsWritten) {
    Tree t;
    Associations a = t.make();
    t.registerAll(a);

    const QString entry = t.text(t.folders.dataHome + "/applications/ru4.desktop");
    const QStringList lines = entryLines(entry, "Desktop Entry");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=RU4 0.873"));
    // The path is quoted because of its space, and %f hands over one file.
    EXPECT_TRUE(lines.contains("Exec=\"/opt/ru4 apps/ru4\" %f")) << entry.toStdString();
    EXPECT_TRUE(lines.contains("Icon=ru4-document"));
    EXPECT_TRUE(lines.contains(
        "MimeType=application/x-ru4;application/x-qv2;application/x-qvz;application/rtf;text/rtf;text/plain;"
        "text/x-nfo;text/x-log;application/x-aportisdoc;text/html;application/xhtml+xml;application/x-php;"
        "application/javascript;text/javascript;application/xml;text/xml;"))
        << entry.toStdString();

    const QString package = t.text(t.folders.dataHome + "/mime/packages/ru4.xml");
    for (const char *kind : {"ru4", "qv2", "qvz"}) {
        const QString block = QStringLiteral("<mime-type type=\"application/x-%1\">\n"
                                             "        <comment>RU4 0.873</comment>\n"
                                             "        <icon name=\"ru4-document\"/>\n"
                                             "        <glob pattern=\"*.%1\"/>\n"
                                             "    </mime-type>")
                                  .arg(kind);
        EXPECT_TRUE(package.contains(block)) << package.toStdString();
    }
    // Only the three own kinds are declared as types; text/plain and the other shared kinds appear
    // in MimeType only.
    EXPECT_EQ(package.count("<mime-type "), 3) << "only the program's own kinds get types";

    const QImage icon(t.folders.dataHome + "/icons/hicolor/48x48/mimetypes/ru4-document.png");
    EXPECT_EQ(icon.size(), QSize(48, 48));

    // One batch, one refresh of each database.
    EXPECT_EQ(t.ran, QStringList({"update-mime-database " + t.folders.dataHome + "/mime",
                                  "update-desktop-database " + t.folders.dataHome + "/applications"}));
}

TEST(Associations, DefaultOnlyForOwnKindsAndTheUsersChoicesKept) {
    Tree t;
    t.dir.write("config/mimeapps.list",
                "# mine\n"
                "[Default Applications]\n"
                "text/plain=org.gnome.gedit.desktop;\n"
                "application/x-ru4=other.desktop;\n"
                "\n"
                "[Added Associations]\n"
                "text/plain=org.gnome.gedit.desktop;vim.desktop;\n"
                "\n"
                "[Removed Associations]\n"
                "image/png=ru4.desktop;\n");
    Associations a = t.make();
    t.registerAll(a);
    const QString list = t.text(t.folders.configHome + "/mimeapps.list");
    EXPECT_TRUE(list.startsWith("# mine\n"));
    // Defaults are set only for the program's own kinds. text/plain stays with the user's choice,
    // application/x-ru4 gets ru4.desktop put in front of other.desktop, and the other two own
    // kinds get new lines.
    EXPECT_EQ(entryLines(list, "Default Applications"),
              QStringList({"text/plain=org.gnome.gedit.desktop;", "application/x-ru4=ru4.desktop;other.desktop;",
                           "application/x-qv2=ru4.desktop;", "application/x-qvz=ru4.desktop;"}));
    const QStringList added = entryLines(list, "Added Associations");
    // In Added Associations, ru4.desktop is appended after the user's own entries, and shared
    // kinds such as text/html get new lines.
    EXPECT_TRUE(added.contains("text/plain=org.gnome.gedit.desktop;vim.desktop;ru4.desktop;"));
    EXPECT_TRUE(added.contains("application/x-ru4=ru4.desktop;"));
    EXPECT_TRUE(added.contains("text/html=ru4.desktop;"));
    EXPECT_TRUE(added.contains("application/x-php=ru4.desktop;"));
    // The user's removal for image/png is kept as it was.
    EXPECT_EQ(entryLines(list, "Removed Associations"), QStringList({"image/png=ru4.desktop;"}));

    // Registering again (the next start) changes nothing and refreshes nothing.
    t.ran.clear();
    Associations again = t.make();
    // Empty globs2 and mimeinfo.cache stand where the tools, which the recorder never ran, would
    // have left their databases.
    t.dir.write("data/mime/globs2", "");
    t.dir.write("data/applications/mimeinfo.cache", "");
    t.registerAll(again);
    EXPECT_EQ(t.text(t.folders.configHome + "/mimeapps.list"), list);
    EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString();
}

TEST(Associations, DesktopDatabaseToolsReadWhatWasWritten) {
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "shared-mime-info is not installed";
    Tree t;
    // Here the runner really starts the tools, so the test reads the databases they build.
    Associations a({QStringLiteral("RU4 0.873"), QStringLiteral("/usr/bin/ru4"), t.iconFile()}, t.folders,
                   [](const QString &program, const QStringList &args) { QProcess::execute(program, args); });
    a.regkon(".QVZ");
    a.regkon(".TXT");
    a.notify();
    const QString globs = t.text(t.folders.dataHome + "/mime/globs2");
    // Only .QVZ and .TXT were registered, yet the ru4 glob and the qv2 icon are present: the
    // package declares all three own kinds whatever extension is registered.
    EXPECT_TRUE(globs.contains("application/x-ru4:*.ru4")) << globs.toStdString();
    EXPECT_TRUE(globs.contains("application/x-qvz:*.qvz"));
    EXPECT_TRUE(t.text(t.folders.dataHome + "/mime/icons").contains("application/x-qv2:ru4-document"));
}

TEST(Associations, ExecArgumentsAreQuotedForTheDesktop) {
    struct Case {
        const char *path;
        const char *exec;
    };
    // Worked case: a $ gets one backslash from Exec quoting, and the desktop file's string
    // escaping doubles that backslash, giving two. A backslash goes from 1 to 2 to 4 the same way.
    // A % is doubled even unquoted, and a single quote only forces the double quotes.
    const Case cases[] = {
        {"/usr/bin/ru4", "/usr/bin/ru4"},
        {"/opt/my apps/ru4", "\"/opt/my apps/ru4\""},
        {"/opt/100%/ru4", "/opt/100%%/ru4"},
        {"/opt/a$b/ru4", "\"/opt/a\\\\$b/ru4\""},
        {"/opt/a\"b/ru4", "\"/opt/a\\\\\"b/ru4\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/it's", "\"/opt/it's\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ru4::desktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(Associations, KindsWithoutATypeOfTheirOwn) {
    // Mixed case, as in .Diz, still maps to text/plain, while .rvf maps to no type.
    EXPECT_TRUE(Associations::mimeTypesOf(".rvf").isEmpty());
    EXPECT_EQ(Associations::mimeTypesOf(".Diz"), QStringList({"text/plain"}));
    // Among the registered extensions, only .RU4, .QV2 and .QVZ count as the program's own.
    for (const QString &e : ru4::registeredExtensions())
        EXPECT_EQ(Associations::isOwnKind(e), e == ".RU4" || e == ".QV2" || e == ".QVZ") << e.toStdString();
}
