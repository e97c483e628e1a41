#include "documents/document_files.h"

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QWidget>

namespace ru4 {

DocumentFiles::DocumentFiles(Workspace &workspace) : ws_(workspace) {
    saveDialog1_.filter = QString::fromLatin1(kSaveFilter);
    saveDialog1_.defaultExtension = QStringLiteral("ru4");
    saveDialog5_.filter = QString::fromLatin1(kSaveFilter);
    openDialog1_.filter = QString::fromLatin1(kOpenFilter);
    // The default extension follows the chosen type.
    for (FileDialogRequest *d : {&saveDialog1_, &saveDialog5_}) {
        d->typeChanged = [d](int type, const QString &) {
            d->defaultExtension = defaultExtensionOfType(d->filter, type);
            return QString();
        };
    }
}

void DocumentFiles::showErrorBox() {
    ws_.prompts().messageBox(ws_.window(), QStringLiteral("Error"), QStringLiteral("Error"), MessageIcon::Error,
                             MessageButtons::Ok);
}

// --- opening ----------------------------------------------------------------------------

bool DocumentFiles::loadByKind(const QString &path, Way way) {
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = tabs.editorOf(sheet);
    switch (kindOf(path)) {
    case DocumentKind::Compressed: {
        readCompressedDocument(*editor, path);
        const QString caption = compressedDocumentCaption(path);
        if (!caption.isEmpty())
            tabs.setCaption(sheet, caption);
        return true;
    }
    case DocumentKind::Bundle:
        if (way != Way::OpenCommand) {
            tabs.destroyActive();
            if (!ws_.hooks().openBundle)
                throw Error(QStringLiteral("Cannot open the bundle \"%1\" here.").arg(path));
            ws_.hooks().openBundle(path);
            return false;
        }
        break;  // the open command loads it as rich text
    case DocumentKind::RichView:
        // Rich view documents come through the hidden rich view; without it they cannot be
        // read, which is the error box's case.
        showErrorBox();
        return false;
    case DocumentKind::Rtf:
        break;
    case DocumentKind::PlainText:
        if (way != Way::OpenCommand)
            editor->setStreamFormat(StreamFormat::PlainText);
        break;
    }
    editor->loadFromFile(path);
    editor->setStreamFormat(StreamFormat::RichText);
    tabs.setCaption(sheet, path);
    return true;
}

void DocumentFiles::Otevrit1Click() {
    const auto chosen = ws_.prompts().openFile(ws_.window(), openDialog1_);
    if (!chosen)
        return;
    openDialog1_.fileName = chosen->fileName;
    openDialog1_.filterIndex = chosen->filterIndex;
    ProgressGauge &gauge = ws_.gauge();
    gauge.setMaximum(100);
    gauge.setProgress(0);
    gauge.show();
    click(ws_.window()->findChild<QAction *>(QStringLiteral("Noveokno1")));
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    if (chosen->filterIndex == 8) {
        RichEdit *editor = tabs.editorOf(sheet);
        editor->loadFromFile(chosen->fileName);
        tabs.setCaption(sheet, chosen->fileName);
    } else if (chosen->filterIndex >= 9) {
        showErrorBox();  // no office converter is installed
        return;
    } else if (!loadByKind(chosen->fileName, Way::OpenCommand)) {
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
        click(ws_.window()->findChild<QAction *>(QStringLiteral("Noveokno1")));
        DocumentTabs &tabs = ws_.tabs();
        QWidget *sheet = tabs.activeTab();
        tabs.setCaption(sheet, path);
        tabs.setSaved(sheet, true);
        if (kindOf(path) == DocumentKind::RichView) {
            showErrorBox();
            return;  // the remaining files are not opened; the gauge stays shown
        }
        loadByKind(path, Way::Dropped);
        ws_.updateCursorPos();
    }
    gauge.hide();
}

void DocumentFiles::openHandedOverPath(const QString &path) {
    click(ws_.window()->findChild<QAction *>(QStringLiteral("Noveokno1")));
    if (loadByKind(path, Way::HandedOver))
        ws_.tabs().setSaved(ws_.tabs().activeTab(), true);
}

// --- saving -------------------------------------------------------------------------------

void DocumentFiles::writeByKind(RichEdit &editor, const QString &path) {
    switch (kindOf(path)) {
    case DocumentKind::Compressed:
        if (upperExtension(path) == QLatin1String(".RU4")) {
            Ulozita(editor, path);
            return;
        }
        break;  // ".qv2" is written as plain text
    case DocumentKind::Rtf:
        editor.setStreamFormat(StreamFormat::RichText);
        writeFileSafely(path, editor.saveToStream());
        return;
    case DocumentKind::RichView:
        throw Error(QStringLiteral("Cannot write the rich view document \"%1\".").arg(path));
    default:
        break;
    }
    editor.setStreamFormat(StreamFormat::PlainText);
    writeFileSafely(path, editor.saveToStream());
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
    RichEdit *editor = tabs.editorOf(sheet);
    if (!sheet || !editor)
        return;
    if (!tabs.isSaved(sheet)) {
        if (!tabs.isUntitled(sheet)) {
            writeByKind(*editor, tabs.caption(sheet));
            tabs.setSaved(sheet, true);
        } else if (const auto chosen = runSaveDialog(saveDialog1_)) {
            writeByKind(*editor, chosen->fileName);
            tabs.setCaption(sheet, chosen->fileName);
            tabs.setSaved(sheet, true);
        }
    }
    tabs.setHighlighted(sheet, false);
}

void DocumentFiles::Ulozitjako1Click() {
    DocumentTabs &tabs = ws_.tabs();
    QWidget *sheet = tabs.activeTab();
    RichEdit *editor = tabs.editorOf(sheet);
    if (!sheet || !editor)
        return;
    const auto chosen = runSaveDialog(saveDialog1_);
    if (!chosen)
        return;
    writeByKind(*editor, chosen->fileName);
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
        showErrorBox();  // no office converter is installed
        return;
    }
    writeByKind(*editor, chosen->fileName);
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
    switch (kindOf(path)) {
    case DocumentKind::Compressed:
        if (upperExtension(path) == QLatin1String(".RU4")) {
            Ulozitb(*editor, path);
            return;
        }
        break;
    case DocumentKind::Rtf: {
        struct Restore {
            RichEdit &e;
            ~Restore() { e.setSelectionStreamMode(false); }
        } restore{*editor};
        editor->setSelectionStreamMode(true);
        editor->setStreamFormat(StreamFormat::RichText);
        writeFileSafely(path, editor->saveToStream());
        return;
    }
    case DocumentKind::RichView:
        throw Error(QStringLiteral("Cannot write the rich view document \"%1\".").arg(path));
    default:
        break;
    }
    writeFileSafely(path, codepage::toAnsi(editor->selText()));
}

}  // namespace ru4
