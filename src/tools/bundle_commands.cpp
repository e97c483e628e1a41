/*
 * Saves the files of all open tabs into one compressed .qvz bundle and restores a bundle into a
 * folder beside it, opening each restored file. Both commands use one TBackupFile configured in
 * the constructor, whose progress, error and question callbacks use the main window's gauge and
 * prompts. A Running object around each command shows the gauge and clears list_ on entry and on
 * exit, early returns included. Other code can open a bundle through the workspace hook
 * openBundle, which calls Otevritc.
 */
#include "tools/bundle_commands.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "i18n/message_table.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"
#include "tools/archive_names.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

namespace ru4 {

namespace {
SubsystemRegistration registration(700, "tab bundle commands",
                                   [](Workspace &ws) { return std::make_unique<BundleCommands>(ws); });
}  // namespace

BundleCommands::BundleCommands(Workspace &ws) : ws_(ws) {
    backupFile_.setCompressionLevel(TCompressionLevel::clMax);
    backupFile_.setRestoreMode(TRestoreMode::rmAll);
    backupFile_.setSaveFileID(true);
    backupFile_.setRestoreFullPath(false);
    // Progress reaches the gauge through BackupFile1Progress; the cancel flag is left untouched.
    backupFile_.OnProgress = [this](TBackupFile &, const QString &, int percent, bool &) {
        BackupFile1Progress(percent);
    };
    // Lets the window repaint during long work while user input events stay queued.
    backupFile_.ProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    backupFile_.ShowError = [this](const QString &text) {
        ws_.prompts().messageBox(ws_.window(), ws_.caption(), text, MessageIcon::Error, MessageButtons::Ok);
    };
    backupFile_.AskOkCancel = [this](const QString &text) {
        return ws_.prompts().messageBox(ws_.window(), ws_.caption(), text, MessageIcon::Question,
                                        MessageButtons::OkCancel) == MessageAnswer::Ok;
    };
    ws.connectItem("Ulozitslozkyjakojedensoubor1", this, &BundleCommands::Ulozitslozkyjakojedensoubor1Click);
    ws.connectItem("Otevritslozkyzjednohosouboru1", this, &BundleCommands::Otevritslozkyzjednohosouboru1Click);
    ws.hooks().openBundle = [this](const QString &path) { Otevritc(path); };
}

// While a bundle command runs, Gauge1 is shown and ListBox1 is in use; both are cleared again
// however the command ends.
BundleCommands::Running::Running(BundleCommands &c) : c_(c) {
    c_.list_.clear();
    c_.ws_.gauge().show();
}

BundleCommands::Running::~Running() {
    c_.list_.clear();
    c_.ws_.gauge().hide();
}

void BundleCommands::BackupFile1Progress(int percent) {
    ProgressGauge &gauge = ws_.gauge();
    // At 100 percent or more the gauge is hidden and its value is left as it was.
    gauge.setVisible(percent < 100);
    if (percent < 100)
        gauge.setProgress(percent);
}

void BundleCommands::Ulozitslozkyjakojedensoubor1Click() {
    // The range is set before Running shows the gauge, so the gauge appears empty on a 0 to 100
    // scale.
    ws_.gauge().setMaximum(100);
    ws_.gauge().setProgress(0);
    const Running running(*this);

    DocumentTabs &tabs = ws_.tabs();
    for (int i = 0; i < tabs.count(); ++i)
        list_ << tabs.caption(tabs.tab(i));

    FileDialogRequest request;
    request.filter = QStringLiteral("QVZIP|*.qvz");
    request.defaultExtension = QStringLiteral("qvz");
    const auto chosen = ws_.prompts().saveFile(ws_.window(), request);
    if (!chosen)
        return;
    // Only captions that name an existing file are specifications of files; an untitled tab's
    // plain word names nothing.
    QStringList specs;
    // A tab whose caption names no existing file is left out, so specs may be empty.
    for (const QString &caption : list_)
        if (QFileInfo(caption).isFile())
            specs << caption;
    if (backupFile_.BackupFiles(specs, chosen->fileName))
        ws_.prompts().showMessage(ws_.window(), QString::number(backupFile_.SavedPercent()) + QStringLiteral(" %"));
    else
        ws_.prompts().showMessage(ws_.window(), ws_.messages().text(16));
}

void BundleCommands::Otevritslozkyzjednohosouboru1Click() {
    FileDialogRequest request;
    request.filter = QStringLiteral("QVZIP|*.qvz");
    const auto chosen = ws_.prompts().openFile(ws_.window(), request);
    if (chosen)
        Otevritc(chosen->fileName);
}

QString BundleCommands::targetFolderOf(const QString &bundlePath) {
    const QFileInfo info(bundlePath);
    const QString name = info.fileName();
    // Strips the last four characters as the extension: "/data/kniha.qvz" gives "/data/kniha"; a
    // name of four characters or fewer gives an empty folder, so the target becomes the bundle's
    // own folder followed by a slash.
    const QString folder = name.size() > 4 ? name.left(name.size() - 4) : QString();
    return info.absolutePath() + u'/' + folder;
}

void BundleCommands::Otevritc(const QString &bundlePath) {
    const Running running(*this);

    const QString target = targetFolderOf(bundlePath);
    if (!backupFile_.RestoreFiles(bundlePath, target)) {
        ws_.prompts().showMessage(ws_.window(), ws_.messages().text(15));
        return;
    }
    QStringList info;
    QString title;
    // Full paths are not restored, so only the file-name part of each line's first tab-separated
    // field is joined to the target folder.
    backupFile_.ReadArchiveInfo(bundlePath, &info, title);
    for (const QString &line : info) {
        const QString stored = line.section(u'\t', 0, 0);
        const QString path = target + u'/' + archive::fileNamePart(stored);
        list_ << path;
        ws_.shell().open(path);
    }
}

}  // namespace ru4
