/*
 * Implements Prompts with Qt's standard modal dialogs. Each method builds a dialog on the stack,
 * runs it with exec and maps Qt's result onto the program's answer enums, a bool, or an empty
 * optional when the user cancels. Message boxes show their text as plain text. Open and save share
 * one file dialog routine that turns a FileDialogRequest into Qt settings, passes type changes to
 * the request's callback while the dialog runs, and reports the chosen files with a one-based
 * filter index. Font choice uses the program's own font dialog when one is installed.
 */
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include "platform/prompts/qt_prompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ru4 {

// The title is the stored caption_, not one the caller gives.
void QtPrompts::showMessage(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, caption_, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // texts name files and come from language files
    box.exec();
}

MessageAnswer QtPrompts::messageBox(QWidget *parent, const QString &title, const QString &text, MessageIcon icon,
                                    MessageButtons buttons) {
    QMessageBox::Icon qi = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::Information: qi = QMessageBox::Information; break;
    case MessageIcon::Warning: qi = QMessageBox::Warning; break;
    case MessageIcon::Error: qi = QMessageBox::Critical; break;
    case MessageIcon::Question: qi = QMessageBox::Question; break;
    case MessageIcon::None: break;
    }
    QMessageBox::StandardButtons qb = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok: qb = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: qb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: qb = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(qi, title, text, qb, parent);
    box.setTextFormat(Qt::PlainText);
    // Any result other than Yes, No or Cancel, including Ok, maps to Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

// Relabels the buttons: buttonTexts[0..2] rename Yes, No and Cancel in that order, and empty or
// missing entries keep Qt's label.
MessageAnswer QtPrompts::askYesNoCancel(QWidget *parent, const QString &title, const QString &text,
                                        const QStringList &buttonTexts) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    const QMessageBox::StandardButton order[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    for (int i = 0; i < 3 && i < buttonTexts.size(); ++i)
        if (!buttonTexts[i].isEmpty())
            box.button(order[i])->setText(buttonTexts[i]);
    // Enter picks Yes, and Escape or closing the box picks Cancel, which the default case below
    // also returns.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Cancel;
    }
}

// Same relabelling with two buttons; any result but Yes, including closing the box, gives Cancel.
MessageAnswer QtPrompts::askYesCancel(QWidget *parent, const QString &title, const QString &text,
                                      const QStringList &buttonTexts) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    const QMessageBox::StandardButton order[] = {QMessageBox::Yes, QMessageBox::Cancel};
    for (int i = 0; i < 2 && i < buttonTexts.size(); ++i)
        if (!buttonTexts[i].isEmpty())
            box.button(order[i])->setText(buttonTexts[i]);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::Cancel;
}

// Shared by openFile and saveFile; save selects the accept mode and allows a name that does not
// exist yet.
std::optional<FileDialogResult> QtPrompts::fileDialog(QWidget *parent, const FileDialogRequest &request, bool save) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open requires existing files, and more than one only with multiSelect.
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    const QStringList filters = qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex is one-based; with filters [Text, All], 2 selects "All (*.*)", and out-of-range
    // values leave Qt's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    // An absolute fileName overrides initialDir; only its last part goes in the name box, so
    // "/tmp/a.txt" opens /tmp showing "a.txt".
    if (!request.fileName.isEmpty()) {
        const QFileInfo fi(request.fileName);
        if (fi.isAbsolute())
            dialog.setDirectory(fi.absolutePath());
        dialog.selectFile(fi.fileName());
    }
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (request.typeChanged) {
        // The lambda captures dialog, filters and request by reference, which holds because it can
        // only run inside exec below. A filter text not in the list gives index 0.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &f) {
            const int index = static_cast<int>(filters.indexOf(f)) + 1;
            const QStringList sel = dialog.selectedFiles();
            // The current name is passed as empty when nothing is selected yet.
            const QString renamed = request.typeChanged(index, sel.isEmpty() ? QString() : sel.first());
            // The handler may have changed the request's default extension for the new type.
            dialog.setDefaultSuffix(request.defaultExtension);
            if (!renamed.isEmpty())
                dialog.selectFile(QFileInfo(renamed).fileName());
        });
    }
    // Cancelling and accepting with no selection both give no result.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    FileDialogResult r;
    r.fileNames = dialog.selectedFiles();
    r.fileName = r.fileNames.first();
    // indexOf returns -1 when the selected filter text is not in the list; that becomes 0 and
    // falls back to the requested index.
    r.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (r.filterIndex < 1)
        r.filterIndex = request.filterIndex;
    return r;
}

std::optional<FileDialogResult> QtPrompts::openFile(QWidget *parent, const FileDialogRequest &request) {
    return fileDialog(parent, request, false);
}

std::optional<FileDialogResult> QtPrompts::saveFile(QWidget *parent, const FileDialogRequest &request) {
    return fileDialog(parent, request, true);
}

std::optional<QString> QtPrompts::chooseFolder(QWidget *parent, const QString &title, const QString &initial) {
    // An empty path means the user cancelled.
    const QString dir = QFileDialog::getExistingDirectory(parent, title, initial);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<Prompts::FontChoice> QtPrompts::chooseFont(QWidget *parent, const FontChoice &initial) {
    // The installed dialog's answer, nullopt included, is returned unchanged; the Qt fallback
    // keeps the initial colour because it cannot choose one.
    if (fontDialog())
        return fontDialog()(parent, initial);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial.font, parent);
    if (!ok)
        return std::nullopt;
    FontChoice c{font, initial.color};
    return c;
}

bool QtPrompts::printDialog(QWidget *parent, QPrinter &printer) {
    // The dialog writes the user's settings into the given printer.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrompts::pageSetupDialog(QWidget *parent, QPrinter &printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QColor> QtPrompts::chooseColor(QWidget *parent, const QColor &initial) {
    // getColor returns an invalid colour when the user cancels.
    const QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

}  // namespace ru4
