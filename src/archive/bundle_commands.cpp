#include "archive/bundle_commands.h"

#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "i18n/message_table.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"
#include "archive/archive_names.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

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
    backupFile_.OnProgress = [this](TBackupFile &, const QString &, int percent, bool &) {
        BackupFile1Progress(percent);
    };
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
    gauge.setVisible(percent < 100);
    if (percent < 100)
        gauge.setProgress(percent);
}

void BundleCommands::Ulozitslozkyjakojedensoubor1Click() {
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
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    QString child = name.size() > 4 ? name.left(name.size() - 4) : QString();
    // The folder is always a child of the bundle's own folder: a name that would point
    // elsewhere (empty, ".", "..") or that is taken by something other than a folder (a link
    // included) gives way to the bundle's file name followed by "_files".
    const auto usable = [&folder](const QString &candidate) {
        if (candidate.isEmpty() || candidate == u"." || candidate == u".." || candidate.contains(u'/'))
            return false;
        const QFileInfo existing(folder + u'/' + candidate);
        return !existing.exists() && !existing.isSymLink() ? true : existing.isDir() && !existing.isSymLink();
    };
    if (!usable(child)) {
        child = name + QStringLiteral("_files");
        if (!usable(child))
            return {};
    }
    return folder + u'/' + child;
}

bool BundleCommands::opensInWindow(const QString &path) {
    // The program's own document kinds; a bundle inside a bundle is not unpacked in turn.
    return isRegisteredKind(path) && QFileInfo(path).suffix().compare(u"qvz", Qt::CaseInsensitive) != 0;
}

void BundleCommands::Otevritc(const QString &bundlePath) {
    const Running running(*this);

    const QString target = targetFolderOf(bundlePath);
    if (target.isEmpty() || !backupFile_.RestoreFiles(bundlePath, target)) {
        ws_.prompts().showMessage(ws_.window(), ws_.messages().text(15));
        return;
    }
    // The bundle's own list names the files in their order; only files that this unpack wrote
    // into the target folder are taken, each once.
    QSet<QString> restored;
    for (const QString &path : backupFile_.RestoredFiles())
        restored.insert(QDir::cleanPath(path));
    QStringList info;
    QString title;
    backupFile_.ReadArchiveInfo(bundlePath, &info, title);
    QSet<QString> taken;
    QStringList toOpen, notOpened;
    for (const QString &line : info) {
        const QString stored = line.section(u'\t', 0, 0);
        const QString path = QDir::cleanPath(target + u'/' + archive::fileNamePart(stored));
        if (!restored.contains(path) || taken.contains(path))
            continue;
        taken.insert(path);
        list_ << path;
        (opensInWindow(path) ? toOpen : notOpened) << path;
    }
    // Documents open in this window; anything else (programs, scripts, other kinds) is only
    // named: a bundle from elsewhere never starts anything by being opened.
    DocumentFiles *files = DocumentFiles::of(ws_);
    for (const QString &path : toOpen) {
        if (files)
            files->openHandedOverPath(path);
    }
    if (!notOpened.isEmpty()) {
        ws_.prompts().messageBox(
            ws_.window(), ws_.caption(),
            QStringLiteral("These files were unpacked but not opened:\n\n%1").arg(notOpened.join(u'\n')),
            MessageIcon::Information, MessageButtons::Ok);
    }
}

}  // namespace ru4
