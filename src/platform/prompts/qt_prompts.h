/*
 * Declares the Prompts implementation that puts each question to the user through a real dialog.
 * It overrides every question Prompts declares here, including the two questions with button texts
 * that ScriptedPrompts leaves alone.
 */
#pragma once
#include "platform/prompts/prompts.h"

namespace ru4 {

// The real dialogs, Qt's own.
class QtPrompts : public Prompts {
public:
    // The caption is taken by value and moved in. It is kept for the object's whole lifetime.
    explicit QtPrompts(QString caption) : caption_(std::move(caption)) {}
    void showMessage(QWidget *parent, const QString &text) override;
    MessageAnswer messageBox(QWidget *parent, const QString &title, const QString &text, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<FileDialogResult> openFile(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<FileDialogResult> saveFile(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &title, const QString &initial) override;
    std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;
    bool printDialog(QWidget *parent, QPrinter &printer) override;
    bool pageSetupDialog(QWidget *parent, QPrinter &printer) override;
    // ScriptedPrompts does not override these two questions, so under test they get whatever
    // Prompts itself does.
    MessageAnswer askYesNoCancel(QWidget *parent, const QString &title, const QString &text,
                                 const QStringList &buttonTexts) override;
    MessageAnswer askYesCancel(QWidget *parent, const QString &title, const QString &text,
                               const QStringList &buttonTexts) override;

private:
    // One helper for both file questions, with `save` telling which kind is meant; it writes
    // nothing to caption_.
    std::optional<FileDialogResult> fileDialog(QWidget *parent, const FileDialogRequest &request, bool save);
    QString caption_;
};

}  // namespace ru4
