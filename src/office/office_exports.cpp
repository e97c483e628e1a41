#include "office/office_exports.h"

#include "documents/app_paths.h"
#include "documents/compressed_document.h"
#include "documents/document_files.h"
#include "documents/document_kinds.h"
#include "documents/export_folder.h"
#include "documents/workspace.h"
#include "office/document_export.h"
#include "office/libreoffice_converter.h"
#include "office/office_bridge.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"
#include "platform/ui/progress_gauge.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonObject>
#include <QMimeData>
#include <QStandardPaths>
#include <QTextDocument>

namespace ru4::office {

namespace {

SubsystemRegistration registration(650, "office exports", [](Workspace &ws) { return std::make_unique<OfficeExports>(ws); });

QHash<Workspace *, OfficeExports *> &instances() {
    static QHash<Workspace *, OfficeExports *> map;
    return map;
}

// The name with the extension of the dialog's chosen type added when it has none.
QString withDefaultExtension(const QString &name, const QString &extension) {
    if (extension.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + u'.' + extension;
}

}  // namespace

OfficeExports::OfficeExports(Workspace &ws) : ws_(ws) {
    instances().insert(&ws, this);
    saveDialog4_.filter = QStringLiteral("JPG|*.jpg;*.jpeg|BMP|*.bmp");
    saveDialog4_.defaultExtension = QStringLiteral("jpg");
    // SaveDialog4TypeChange: the default extension follows the chosen type.
    saveDialog4_.typeChanged = [this](int type, const QString &) {
        saveDialog4_.defaultExtension = defaultExtensionOfType(saveDialog4_.filter, type);
        return QString();
    };
    htmlDialog_.title = QStringLiteral("Where to save exported HTML?");
    htmlDialog_.filter = QStringLiteral("HTML documents|*.html;*.htm");
    htmlDialog_.defaultExtension = QStringLiteral("html");

    ws.connectItem("DoBMP1", this, &OfficeExports::DoBMP1Click);
    ws.connectItem("DoHTML1", this, &OfficeExports::DoHTML1Click);
    ws.connectItem("Dowordu1", this, &OfficeExports::Dowordu1Click);
    ws.connectItem("DoOpenOffice1", this, &OfficeExports::DoOpenOffice1Click);

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/ru4");
    useBridge(std::make_shared<OfficeBridge>(findOffice(ws.paths().programDir(), cache)));
}

void OfficeExports::formCreate() {
    // The bounds of a conversion, once the settings are read.
    if (bridge_)
        readOfficeLimits(bridge_->setup(), ws_.settings());
}

OfficeExports::~OfficeExports() { instances().remove(&ws_); }

OfficeExports *OfficeExports::of(Workspace &ws) { return instances().value(&ws, nullptr); }

void OfficeExports::useBridge(std::shared_ptr<OfficeBridge> bridge) {
    bridge_ = std::move(bridge);
    DocumentFiles *files = DocumentFiles::of(ws_);
    if (!files)
        return;
    // Without LibreOffice and python3-uno the converter lists stay empty.
    if (bridge_->setup().available())
        files->setConverter(std::make_unique<LibreOfficeConverter>(bridge_));
    else
        files->setConverter(std::make_unique<NoOfficeConverter>());
    files->converter().onProgress = [this](int percent) { MyConversionProgress(percent); };
}

void OfficeExports::MyConversionProgress(int percent) {
    ProgressGauge &gauge = ws_.gauge();
    gauge.setProgress(percent);  // the colour turns from green at 0 % to red at 100 %
    gauge.repaint();
}

// --- bitmap ----------------------------------------------------------------------------------

void OfficeExports::DoBMP1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    saveDialog4_.initialDir = exportStartFolder(ws_);  // where the last picture went wins
    const auto chosen = ws_.prompts().saveFile(ws_.window(), saveDialog4_);
    if (!chosen)
        return;
    saveDialog4_.filterIndex = chosen->filterIndex;
    const PictureFormat typeFormat = chosen->filterIndex == 2 ? PictureFormat::Bmp : PictureFormat::Jpeg;
    // A name typed without extension gets the dialog's default extension, which follows the
    // chosen type ("jpg" as the dialog starts, "bmp" after picking BMP).
    QString extension = defaultExtensionOfType(saveDialog4_.filter, chosen->filterIndex);
    if (extension.compare(saveDialog4_.defaultExtension, Qt::CaseInsensitive) == 0)
        extension = saveDialog4_.defaultExtension;
    const QString path = withDefaultExtension(chosen->fileName, extension);
    saveDialog4_.fileName = path;
    jvImage1_ = renderEditorTop(*editor);  // kept until the next bitmap export
    // The file holds the format its name asks for (JPEG under .jpg/.jpeg, BMP under .bmp), so
    // that viewers accept it; other names get the chosen type's format.
    writePicture(jvImage1_, path, pictureFormatFor(path, typeFormat));
}

// --- HTML ------------------------------------------------------------------------------------

void OfficeExports::DoHTML1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    htmlDialog_.fileName.clear();
    htmlDialog_.initialDir = exportStartFolder(ws_);  // the document's folder, never the program's
    const auto chosen = ws_.prompts().saveFile(ws_.window(), htmlDialog_);
    if (!chosen)
        return;
    const QString path = withDefaultExtension(chosen->fileName, htmlDialog_.defaultExtension);
    {
        // The editor's notifications stay quiet while its text is read.
        const QSignalBlocker quiet(editor);
        writeFileSafely(path, documentToHtml(*editor->document()));
    }
    Q_EMIT editor->change();  // RichEditChange: the modified mark and the undo button
}

// --- the desktop's word processor and office suite -------------------------------------------

void OfficeExports::requireDesktopOffice() const {
    const OfficeSetup &setup = bridge_->setup();
    if (!setup.available())
        throw Error(setup.missingText());
    if (!setup.desktopHeadless && !setup.canShowWindows)
        throw Error(ErrorKey::OfficeNoWindow);
}

void OfficeExports::Dowordu1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // Before the editor is touched: a missing office ends the command here.
    requireDesktopOffice();
    editor->selectAllText();
    editor->copy();
    // Writer opens the copied document as a new untitled one, with its formatting.
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QByteArray content = copied ? rtf::rtfOf(*copied) : QByteArray();
    if (content.isEmpty())
        content = rtf::save(editor->document());
    const QString rtfPath = QDir(AppPaths::temporaryDir()).filePath(QStringLiteral("writer-export.rtf"));
    writeFileSafely(rtfPath, content);
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{rtfPath};
    const QJsonObject answer = bridge_->request({{QStringLiteral("op"), QStringLiteral("writerRtf")},
                                                 {QStringLiteral("rtf"), rtfPath}});
    managerCreations_ = answer.value(QStringLiteral("managers")).toInt(managerCreations_);
    // The editor's content is replaced by its own copy and counts as changed.
    editor->paste();
}

void OfficeExports::Connect() {
    // The helper creates the service manager at the first export and keeps it for the run.
    requireDesktopOffice();
}

void OfficeExports::CreateDocumentAndInsertText(const QString &text) {
    const QJsonObject answer = bridge_->request({{QStringLiteral("op"), QStringLiteral("officeText")},
                                                 {QStringLiteral("text"), text}});
    managerCreations_ = answer.value(QStringLiteral("managers")).toInt(managerCreations_);
    ++officeDocuments_;
}

void OfficeExports::DoOpenOffice1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    Connect();
    // The plain text of every line, without formatting; it travels over the helper's pipe.
    CreateDocumentAndInsertText(editor->document()->toPlainText());
}

}  // namespace ru4::office
