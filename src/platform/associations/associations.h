#pragma once
// File associations on a freedesktop desktop: a desktop entry for the program, a shared-mime-info
// package for the program's own kinds (.ru4, .qv2, .qvz) with their icon, and the user's
// mimeapps.list. The program becomes the default opener of its own kinds only; for the other
// kinds it registers it is offered as an opener, and the user's default stays as it was.
// Writes that fail are skipped without a message.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace ru4 {

// The user's XDG folders, from XDG_DATA_HOME and XDG_CONFIG_HOME (or their defaults).
struct XdgFolders {
    QString dataHome;
    QString configHome;
    static XdgFolders fromEnvironment();
};

struct ProgramIdentity {
    QString caption;      // the desktop entry's name, "RU4 0.873"
    QString programFile;  // full path of the program, started with the document's path
    QString iconFile;     // the icon of the program's document kinds (any format Qt reads)
};

class Associations {
public:
    // Runs a desktop database tool; by default started detached when it is installed.
    using Runner = std::function<void(const QString &program, const QStringList &arguments)>;

    explicit Associations(ProgramIdentity program, XdgFolders folders = XdgFolders::fromEnvironment(),
                          Runner runner = {});

    // Registers the program as the opener of one extension (with its dot, any letter case).
    void regkon(const QString &extension);
    // Tells the desktop that associations changed: refreshes the databases touched since the
    // last call.
    void notify();

    // The media types a desktop gives to files of extension; empty when it knows none.
    static QStringList mimeTypesOf(const QString &extension);
    // The program's own kinds, of which it is the default opener.
    static bool isOwnKind(const QString &extension);
    // The largest picture of an icon file (a regular file of at most 16 MB); a null image with
    // the reason in problem when there is none.
    static QImage readIcon(const QString &path, QString *problem = nullptr);

    static constexpr const char *kDesktopFileName = "ru4.desktop";
    static constexpr const char *kIconName = "ru4-document";

    QString desktopEntryPath() const;
    QString mimePackagePath() const;
    QString mimeAppsPath() const;
    QString iconPath() const;

private:
    void writeDesktopEntry(const QStringList &addedTypes);
    void writeMimePackage();
    void writeIcon();
    void writeMimeApps(const QStringList &types, bool asDefault);

    ProgramIdentity program_;
    XdgFolders folders_;
    Runner runner_;
    bool desktopChanged_ = false;
    bool mimeChanged_ = false;
    bool iconChanged_ = false;
};

// Quotes one argument for a desktop entry's Exec key (both the key's quoting and the desktop
// file's string escapes).
QString desktopExecArgument(const QString &argument);

// A desktop entry's string value with its escapes (\\, \n, \t, \r), so that a line break in it
// cannot start a key of its own.
QString desktopStringValue(const QString &text);

}  // namespace ru4
