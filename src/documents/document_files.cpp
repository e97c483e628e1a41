#include "documents/document_files.h"

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "documents/document_tabs.h"
#include "documents/encoding_question.h"
#include "documents/file_encoding.h"
#include "documents/subsystems.h"
#include "documents/text_loading.h"
#include "documents/workspace.h"
#include "platform/codepage/plain_text.h"
#include "platform/error/error.h"
#include "platform/richedit/labelled_text.h"
#include "platform/richedit/rich_edit.h"
#include "platform/richview/office_converter.h"
#include "platform/richview/rich_view.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"
#include "platform/shell/long_path.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ru4 {

namespace {

QHash<Workspace *, DocumentFiles *> &instances() {
    static QHash<Workspace *, DocumentFiles *> map;
    return map;
}

// The Konvert1 commands join every main window.
SubsystemRegistration encodingCommands(100, "re-encoding", [](Workspace &ws) { return makeEncodingCommands(ws); });

// Puts the editor's stream format and mode back as they were, also when a step fails.
struct StreamStateGuard {
    RichEdit &editor;
    StreamFormat format = editor.streamFormat();
    bool selectionMode = editor.selectionStreamMode();
    ~StreamStateGuard() {
        editor.setStreamFormat(format);
        editor.setSelectionStreamMode(selectionMode);
    }
};

// Set on a tab opened through a converter: the path it was imported from.
constexpr char kConvertedFromProperty[] = "ru4ConvertedFrom";

}  // namespace

DocumentFiles::DocumentFiles(Workspace &workspace) : DocumentFiles(workspace, std::make_unique<NoOfficeConverter>()) {}

DocumentFiles::DocumentFiles(Workspace &workspace, std::unique_ptr<OfficeConverter> converter)
    : ws_(workspace), richView_(std::make_unique<RichViewEdit>()) {
    saveDialog1_.filter = QString::fromLatin1(kSaveFilter);
    saveDialog1_.defaultExtension = QStringLiteral("ru4");
    // The default extension follows the type chosen in the running dialog.
    for (FileDialogRequest *d : {&saveDialog1_, &saveDialog5_}) {
        d->typeChanged = [d](int type, const QString &) {
            d->defaultExtension = defaultExtensionOfType(d->filter, type);
            return QString();
        };
    }
    setConverter(converter ? std::move(converter) : std::make_unique<NoOfficeConverter>());
    instances().insert(&workspace, this);
}

DocumentFiles::~DocumentFiles() { instances().remove(&ws_); }

DocumentFiles *DocumentFiles::of(Workspace &workspace) { return instances().value(&workspace, nullptr); }

void DocumentFiles::setConverter(std::unique_ptr<OfficeConverter> converter) {
    converter_ = std::move(converter);
    converter_->onProgress = [this](int percent) { ws_.gauge().setProgress(percent); };
    applyConverterFilters();
}

void DocumentFiles::applyConverterFilters() {
    openDialog1_.filter = appendFilter(QString::fromLatin1(kOpenFilter), converter_->importFilter());
    saveDialog5_.filter = appendFilter(QString::fromLatin1(kSaveFilter), converter_->exportFilter());
}

void DocumentFiles::showErrorBox() {
    ws_.prompts().messageBox(ws_.window(), QStringLiteral("Error"), QStringLiteral("Error"), MessageIcon::Error,
                             MessageButtons::Ok);
}

void DocumentFiles::newTab() { click(ws_.item(QStringLiteral("Noveokno1"))); }

void DocumentFiles::copySelection(RichEdit &editor) {
    // Also an empty selection replaces the clipboard (with an empty document), so that a later
    // paste never brings back what the clipboard held before.
    QGuiApplication::clipboard()->setMimeData(rtf::mimeDataFor(editor.textCursor()));
}

// --- opening ----------------------------------------------------------------------------

bool DocumentFiles::importRichView(RichEdit &editor, const QString &path) {
    RichViewEdit &view = *richView_;
    view.Clear();
    view.setDefaultUnicodeStyle(false);
    if (!view.LoadRVF(path)) {
        showErrorBox();
        return false;
    }
    view.Format();
    view.SelectAll();
    view.CopyDef();
    editor.paste();
    editor.markLoaded();  // a load is no step to undo
    return true;
}

DocumentFiles::Loaded DocumentFiles::loadByKind(const QString &path, Way way) {
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = tabs.editorOf(sheet);
    if (!editor)
        throw Error(ErrorKey::NoTabToOpen, path);
    bool plain = false;
    switch (kindOf(path)) {
    case DocumentKind::Compressed: {
        readCompressedDocument(*editor, path);
        const QString caption = compressedDocumentCaption(path);
        if (!caption.isEmpty())
            tabs.setCaption(sheet, caption);
        return Loaded::Yes;
    }
    case DocumentKind::Bundle:
        if (way != Way::OpenCommand) {
            tabs.destroyActive();
            if (!ws_.hooks().openBundle)
                throw Error(ErrorKey::CannotOpenBundleHere, path);
            ws_.hooks().openBundle(path);
            return Loaded::Bundle;
        }
        break;  // the open command loads it as rich text
    case DocumentKind::RichView:
        if (!importRichView(*editor, path))
            return Loaded::Failed;
        tabs.setCaption(sheet, path);
        return Loaded::Yes;
    case DocumentKind::Rtf:
        break;
    case DocumentKind::PlainText:
        plain = way != Way::OpenCommand;
        break;
    }
    loadTextFile(*editor, path, plain ? StreamFormat::PlainText : StreamFormat::RichText);
    tabs.setCaption(sheet, path);
    return Loaded::Yes;
}

void DocumentFiles::Otevrit1Click() {
    const auto chosen = ws_.prompts().openFile(ws_.window(), openDialog1_);
    if (!chosen)
        return;
    openDialog1_.fileName = chosen->fileName;
    openDialog1_.filterIndex = chosen->filterIndex;
    const QString path = chosen->fileName;
    ProgressGauge &gauge = ws_.gauge();
    gauge.setMaximum(100);
    gauge.setProgress(0);
    gauge.show();
    newTab();
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = tabs.editorOf(sheet);
    if (!editor)
        return;
    // A file of one of the program's own kinds opens as that kind, whatever type the dialog
    // was left at (a converter type chosen for the last file included).
    const bool ownKind = kindOf(path) != DocumentKind::PlainText;
    if (chosen->filterIndex == 8 && !ownKind) {
        loadTextFile(*editor, path, StreamFormat::RichText);
        tabs.setCaption(sheet, path);
    } else if (chosen->filterIndex >= 9 && !ownKind) {
        RichViewEdit &view = *richView_;
        view.Clear();
        view.Format();
        view.Clear();
        if (!converter_->importFile(view, path, chosen->filterIndex - 9)) {
            showErrorBox();
            return;  // the new tab stays untitled and the gauge stays shown
        }
        view.Format();
        view.SelectAll();
        view.CopyDef();
        editor->clearAll();
        editor->paste();
        // The import is a load, not an edit: nothing to undo, the caret at the start.
        editor->markLoaded();
        // The tab keeps the file's own name; saving it goes back through the converter, or
        // asks for a name where the converter cannot write that kind.
        tabs.setCaption(sheet, path);
        sheet->setProperty(kConvertedFromProperty, path);
    } else if (loadByKind(path, Way::OpenCommand) != Loaded::Yes) {
        return;
    }
    tabs.setSaved(tabs.activeTab(), true);
    gauge.hide();
    ws_.updateCursorPos();
}

void DocumentFiles::dropFiles(const QStringList &paths) {
    ProgressGauge &gauge = ws_.gauge();
    gauge.setMaximum(100);
    gauge.setProgress(0);
    gauge.show();
    for (const QString &path : paths) {
        newTab();
        DocumentTabs &tabs = ws_.tabs();
        QWidget *sheet = tabs.activeTab();
        if (!sheet)
            return;
        tabs.setCaption(sheet, path);
        tabs.setSaved(sheet, true);
        const QPointer<QWidget> guard(sheet);
        Loaded loaded = Loaded::Failed;
        try {
            loaded = loadByKind(path, Way::Dropped);
        } catch (...) {
            // What the failed load left in the tab is no change of the user's.
            if (guard)
                tabs.setSaved(guard, true);
            throw;
        }
        if (loaded == Loaded::Failed)
            return;  // the remaining files are not opened; the gauge stays shown
        if (loaded == Loaded::Yes)
            tabs.setSaved(sheet, true);  // after the load, which changed the document
        ws_.updateCursorPos();
    }
    gauge.hide();
}

void DocumentFiles::openHandedOverPath(const QString &path) {
    // A path that names no file opens no tab; the error names what is missing.
    const QString file = handedOverFile(path);
    newTab();
    if (loadByKind(file, Way::HandedOver) == Loaded::Yes)
        ws_.tabs().setSaved(ws_.tabs().activeTab(), true);
}

QString DocumentFiles::handedOverFile(const QString &path) {
    // The long-path form marks a path it could not find; the mark is no part of the name.
    QString file = path;
    const QLatin1String mark(kDirectoryNotFound);
    if (!QFileInfo::exists(file) && file.endsWith(mark))
        file.chop(mark.size());
    const QFileInfo info(file);
    if (info.exists())
        return file;
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw Error(ErrorKey::FolderMissing, QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder));
    throw Error(ErrorKey::FileMissing, QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder));
}

// --- saving -------------------------------------------------------------------------------

int DocumentFiles::converterExportFormat(const QString &path) const {
    if (kindOf(path) != DocumentKind::PlainText || saveFilterIndexFor(path) != 23)
        return -1;  // one of the program's own kinds
    const QString extension = upperExtension(path);
    if (extension.isEmpty())
        return -1;
    const QStringList parts = converter_->exportFilter().split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        for (const QString &pattern : parts[i].split(u';'))
            if (pattern.trimmed().mid(1).toUpper() == extension)
                return static_cast<int>(i / 2);
    return -1;
}

void DocumentFiles::exportThroughConverter(RichEdit &editor, const QString &path, int format) {
    RichViewEdit &view = *richView_;
    const int start = editor.selStart();
    view.Clear();
    editor.selectAllText();
    copySelection(editor);
    view.Paste();
    editor.setSelStart(start);
    const bool written = converter_->exportFile(view, path, format);
    view.Clear();
    if (!written)
        throw Error(ErrorKey::OfficeWriteFailed, QDir::toNativeSeparators(path));
}

bool DocumentFiles::needsNameToSave(const QWidget *sheet) const {
    const QString from = sheet->property(kConvertedFromProperty).toString();
    return !from.isEmpty() && from == ws_.tabs().caption(sheet) && converterExportFormat(from) < 0;
}

bool DocumentFiles::writeByKind(RichEdit &editor, const QString &path) {
    // A name of a kind only the office converter writes (a document opened through it, kept
    // under its own name) goes back through the converter, never as plain text over it.
    if (const int format = converterExportFormat(path); format >= 0) {
        exportThroughConverter(editor, path, format);
        return true;
    }
    StreamStateGuard keep{editor};
    switch (kindOf(path)) {
    case DocumentKind::Compressed:
        if (upperExtension(path) == QLatin1String(".RU4")) {
            Ulozita(editor, path);
            return true;
        }
        break;  // ".qv2" is written as plain text
    case DocumentKind::Rtf:
        editor.setStreamFormat(StreamFormat::RichText);
        editor.setSelectionStreamMode(false);
        writeFileSafely(path, editor.saveToStream());
        return true;
    case DocumentKind::RichView: {
        RichViewEdit &view = *richView_;
        view.Clear();
        const int start = editor.selStart();
        editor.selectAllText();
        copySelection(editor);
        editor.setSelStart(start);
        view.Paste();
        view.SaveRVF(path);
        return true;
    }
    default:
        break;
    }
    return writePlainText(editor, path, toLabelledText(*editor.document()));
}

bool DocumentFiles::writePlainText(RichEdit &editor, const QString &path, const QString &text) {
    PlainTextFormat format = editor.plainTextFormat();
    if (!canEncode(text, format.charset)) {
        // Never a '?' in place of a character: the user chooses UTF-8, or nothing is written.
        if (!askWriteUtf8Instead(ws_))
            return false;
        format = PlainTextFormat{Charset::Utf8, false, format.lineBreak};
        editor.setPlainTextOrigin(format);
        ws_.updateCursorPos();  // the status bar names the new encoding
    }
    writeFileSafely(path, encodePlainText(text, format));
    return true;
}

std::optional<FileDialogResult> DocumentFiles::runSaveDialog(FileDialogRequest &dialog) {
    auto chosen = ws_.prompts().saveFile(ws_.window(), dialog);
    if (chosen) {
        dialog.fileName = chosen->fileName;
        dialog.filterIndex = chosen->filterIndex;
    }
    return chosen;
}

void DocumentFiles::presetSaveDialogFor(const QString &caption) {
    saveDialog1_.fileName = caption;
    saveDialog1_.filterIndex = saveFilterIndexFor(caption);
}

void DocumentFiles::Ulozit1Click() {
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = sheet ? tabs.editorOf(sheet) : nullptr;
    if (!sheet || !editor)
        return;
    if (!tabs.isSaved(sheet)) {
        if (!tabs.isUntitled(sheet) && !needsNameToSave(sheet)) {
            if (writeByKind(*editor, tabs.caption(sheet)))
                tabs.setSaved(sheet, true);
        } else {
            if (!tabs.isUntitled(sheet))
                presetSaveDialogFor(tabs.caption(sheet));
            if (const auto chosen = runSaveDialog(saveDialog1_)) {
                if (writeByKind(*editor, chosen->fileName)) {
                    tabs.setCaption(sheet, chosen->fileName);
                    tabs.setSaved(sheet, true);
                }
            }
        }
    }
    // The mark says whether the document is saved, as the status bar does.
    tabs.setHighlighted(sheet, !tabs.isSaved(sheet));
}

void DocumentFiles::Ulozitjako1Click() {
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = sheet ? tabs.editorOf(sheet) : nullptr;
    if (!sheet || !editor)
        return;
    const auto chosen = runSaveDialog(saveDialog1_);
    if (!chosen)
        return;
    if (!writeByKind(*editor, chosen->fileName))
        return;  // the user kept the document from being written
    tabs.setCaption(sheet, chosen->fileName);
    tabs.setSaved(sheet, true);
}

void DocumentFiles::Ulozitjestejinam1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    const auto chosen = runSaveDialog(saveDialog5_);
    if (!chosen)
        return;
    ProgressGauge &gauge = ws_.gauge();
    gauge.show();
    if (chosen->filterIndex >= 24) {
        RichViewEdit &view = *richView_;
        const int start = editor->selStart();
        view.Clear();
        editor->selectAllText();
        copySelection(*editor);
        view.Paste();
        editor->setSelStart(start);
        if (!converter_->exportFile(view, chosen->fileName, chosen->filterIndex - 24)) {
            showErrorBox();
            return;  // the gauge stays shown
        }
        view.Clear();
    } else {
        writeByKind(*editor, chosen->fileName);  // also when the user kept it from being written
    }
    gauge.hide();
}

void DocumentFiles::Ulozitoznacene1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    const auto chosen = runSaveDialog(saveDialog1_);
    if (!chosen)
        return;
    const QString path = chosen->fileName;
    StreamStateGuard keep{*editor};
    switch (kindOf(path)) {
    case DocumentKind::Compressed:
        if (upperExtension(path) == QLatin1String(".RU4")) {
            Ulozitb(*editor, path);
            return;
        }
        break;
    case DocumentKind::Rtf:
        editor->setSelectionStreamMode(true);
        editor->setStreamFormat(StreamFormat::RichText);
        writeFileSafely(path, editor->saveToStream());
        return;
    case DocumentKind::RichView: {
        RichViewEdit &view = *richView_;
        view.Clear();
        copySelection(*editor);
        view.Paste();
        view.SaveRVF(path);
        return;
    }
    default:
        break;
    }
    // The selected text with the document's line breaks between its lines and no break after
    // the last one, in the document's plain-text format.
    writePlainText(*editor, path, editor->selText());
}

}  // namespace ru4
