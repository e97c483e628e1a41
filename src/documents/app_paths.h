#pragma once
// The program's folder: settings, language files, word lists, icons and "info.txt" live beside
// the executable. Every class reaches that folder through this object; tests point it at a
// temporary folder.

#include <QString>

namespace ru4 {

class AppPaths {
public:
    explicit AppPaths(QString programDir) : dir_(std::move(programDir)) {}
    static AppPaths beside(const QString &executablePath);

    const QString &programDir() const { return dir_; }
    QString settingsFile() const { return file(QStringLiteral("RU4nastaveni.ini")); }
    QString languageDir() const { return file(QStringLiteral("jazyky")); }
    QString languageFile(const QString &name) const { return dir_ + QStringLiteral("/jazyky/") + name; }
    QString iconDir() const { return file(QStringLiteral("icon")); }
    // The spelling checker's word lists ("pravopis/<code>.dic") and the word check's own list.
    QString spellingDir() const { return file(QStringLiteral("pravopis")); }
    QString wordCheckFile() const { return file(QStringLiteral("cz.dic")); }
    QString file(const QString &name) const { return dir_ + u'/' + name; }

private:
    QString dir_;
};

}  // namespace ru4
