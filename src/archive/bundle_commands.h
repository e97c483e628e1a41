#pragma once
// The tab bundle commands of the File menu: save the files of all tabs as one bundle, and open
// the files of a bundle (also for bundles dropped or handed over).

#include "documents/subsystems.h"
#include "archive/backup_file.h"

#include <QStringList>

namespace ru4 {

class Workspace;

class BundleCommands : public Subsystem {
public:
    explicit BundleCommands(Workspace &ws);

    void Ulozitslozkyjakojedensoubor1Click();
    void Otevritslozkyzjednohosouboru1Click();
    void Otevritc(const QString &bundlePath);
    void BackupFile1Progress(int percent);

    TBackupFile &BackupFile1() { return backupFile_; }
    const QStringList &ListBox1() const { return list_; }

    // The folder a bundle unpacks into: beside it, named after it without ".qvz", or, where
    // that name is unsafe or taken by something that is not a folder, its name and "_files".
    // Empty when neither can be used.
    static QString targetFolderOf(const QString &bundlePath);
    // Whether an unpacked file is a document this window opens itself.
    static bool opensInWindow(const QString &path);

private:
    class Running {
    public:
        explicit Running(BundleCommands &c);
        ~Running();

    private:
        BundleCommands &c_;
    };

    Workspace &ws_;
    TBackupFile backupFile_;
    QStringList list_;  // the scratch list of paths, empty between commands
};

}  // namespace ru4
