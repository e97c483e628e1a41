#pragma once
// Prompts for tests: every question takes the next scripted answer of its kind (or a
// cancellation when none is left) and is recorded, so a test can read what the user saw.

#include "platform/prompts/prompts.h"

#include <QList>
#include <deque>

namespace ru4 {

class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString kind;   // "message", "box", "open", "save", "folder", "font", "color", "print", "pagesetup"
        QString title;
        QString text;   // message text, or the file name the dialog was opened with
        FileDialogRequest request;
    };

    // Answers, consumed in order per kind.
    void answerFile(std::optional<FileDialogResult> answer) { files_.push_back(std::move(answer)); }
    void answerFile(const QString &fileName, int filterIndex = 1) {
        files_.push_back(FileDialogResult{fileName, {fileName}, filterIndex});
    }
    void answerBox(MessageAnswer answer) { boxes_.push_back(answer); }
    void answerFolder(std::optional<QString> folder) { folders_.push_back(std::move(folder)); }
    void answerFont(std::optional<FontChoice> font) { fonts_.push_back({std::move(font), false}); }
    // The font question is answered by the program's own font dialog (set with setFontDialog),
    // which the test drives itself.
    void answerFontByDialog() { fonts_.push_back({std::nullopt, true}); }
    void answerColor(std::optional<QColor> color) { colors_.push_back(std::move(color)); }
    // A print or page set-up dialog's answer: what the user set on the printer, then whether
    // the dialog was accepted. Without an answer the dialog is cancelled.
    using PrinterAnswer = std::function<bool(QPrinter &)>;
    void answerPrint(PrinterAnswer answer) { printAnswers_.push_back(std::move(answer)); }
    void answerPageSetup(PrinterAnswer answer) { pageSetupAnswers_.push_back(std::move(answer)); }

    const QList<Shown> &shown() const { return shown_; }
    QStringList messages() const;  // texts of every message and message box, in order
    void clear() { shown_.clear(); }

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

private:
    QList<Shown> shown_;
    std::deque<std::optional<FileDialogResult>> files_;
    std::deque<MessageAnswer> boxes_;
    std::deque<std::optional<QString>> folders_;
    struct FontAnswer {
        std::optional<FontChoice> choice;
        bool byDialog = false;
    };
    std::deque<FontAnswer> fonts_;
    std::deque<std::optional<QColor>> colors_;
    std::deque<PrinterAnswer> printAnswers_;
    std::deque<PrinterAnswer> pageSetupAnswers_;
};

}  // namespace ru4
