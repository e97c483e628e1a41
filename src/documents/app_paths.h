#pragma once
// The program's folder: settings, language files, word lists, icons and "info.txt" live beside
// the executable. Every class reaches that folder through this object; tests point it at a
// temporary folder.
//
// Two modes:
// - portable: the folder beside the executable is writable (a build, a copied folder). Every
//   file, shipped or written, lives in that one folder.
// - installed: the folder is read-only (a package under /usr/lib/ru4, /opt/ru4) or carries the
//   marker file that the install rules put there. The shipped files are read from that folder;
//   what the program writes goes to the user's XDG folders: the settings file (with the session
//   list) to $XDG_CONFIG_HOME/ru4, added language files, word lists and every other written file
//   to $XDG_DATA_HOME/ru4. Shipped files the program changes (word lists) are copied there the
//   first time they are asked for.

#include <QString>

namespace ru4 {

class AppPaths {
public:
    enum class Mode { Portable, Installed };

    // The name of the marker file that makes a program folder installed even when it is
    // writable (as /usr/lib/ru4 is for root).
    static constexpr const char *kInstalledMarker = "installed";

    // A portable program folder.
    explicit AppPaths(QString programDir);
    // An installed program folder with the user's folders for settings and written files
    // (each created when a file to write in it is first asked for).
    static AppPaths installed(QString programDir, QString configDir, QString dataDir);
    // The folder of the executable, in the mode that folder calls for; the user's folders of
    // an installed program follow XDG_CONFIG_HOME and XDG_DATA_HOME.
    static AppPaths beside(const QString &executablePath);
    // Whether a program folder counts as installed: marked, or not writable by this user.
    static bool isInstalledFolder(const QString &programDir);

    Mode mode() const { return mode_; }
    bool isInstalled() const { return mode_ == Mode::Installed; }

    // The folder of the executable and of the shipped files.
    const QString &programDir() const { return dir_; }
    // The folder of the settings file.
    const QString &configDir() const { return configDir_; }
    // The folder of everything else the program writes (the program's folder when portable).
    const QString &userDir() const { return userDir_; }

    static constexpr const char *kSettingsFileName = "RU4nastaveni.ini";
    // The settings file; an installed program creates its folder.
    QString settingsFile() const;

    // Shipped language files.
    QString languageDir() const { return dir_ + QStringLiteral("/jazyky"); }
    // Where added language files go (the shipped folder when portable).
    QString userLanguageDir() const { return userDir_ + QStringLiteral("/jazyky"); }
    // The language file of that name: an added one first, then the shipped one.
    QString languageFile(const QString &name) const;
    // The path an added language file of that name is written to; an installed program
    // creates the folder for it.
    QString addedLanguageFile(const QString &name) const;

    QString iconDir() const { return dir_ + QStringLiteral("/icon"); }

    // The spelling checker's word lists ("pravopis"). When installed, the folder is created
    // and the shipped lists the user has no copy of yet are copied into it.
    QString spellingDir() const;
    // The word list of a language code: spellingDir() + "/" + code + ".dic".
    QString spellingFile(const QString &code) const;
    // The word check's list "cz.dic"; when installed, the shipped list is copied on first use.
    QString wordCheckFile() const;

    // A file of the program's folder by name. When installed: the user's copy if there is one,
    // else the shipped file if there is one, else the path in the user's folder (so a file
    // the program creates never lands beside the executable).
    QString file(const QString &name) const;
    // A file the program writes, in the user's folder (created when installed).
    QString writableFile(const QString &name) const;

    // A private folder (owner only) for this run's temporary files, removed when the program
    // ends. Never the program's folder. Throws ru4::Error when it cannot be made.
    static QString temporaryDir();

private:
    AppPaths(Mode mode, QString programDir, QString configDir, QString userDir);
    // Copies a shipped file to the user's folder unless the user has one; the copy is writable.
    static void copyOnFirstUse(const QString &shipped, const QString &target);

    Mode mode_;
    QString dir_, configDir_, userDir_;
};

}  // namespace ru4
