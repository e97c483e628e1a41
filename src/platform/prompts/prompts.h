#pragma once
// Every modal question the program asks goes through Prompts: message boxes, file dialogs
// with their type index, font and colour dialogs. The program uses QtPrompts; tests install
// ScriptedPrompts, which answers from a script and records what was shown.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace ru4 {

// A file dialog request. The filter is a list of "description|pattern" pairs joined by '|'
// ("Text|*.txt|All|*.*"); filterIndex counts the pairs from 1.
struct FileDialogRequest {
    QString title;
    QString filter;
    int filterIndex = 1;
    QString fileName;
    QString initialDir;
    QString defaultExtension;
    bool multiSelect = false;
    // Called when the user picks another type in a save dialog (the type-change event); it may
    // return a new file name to show, or an empty string to keep the current one.
    std::function<QString(int filterIndex, const QString &fileName)> typeChanged;
};

struct FileDialogResult {
    QString fileName;       // the chosen file (the first one with multiSelect)
    QStringList fileNames;  // every chosen file
    int filterIndex = 1;    // the type chosen when the dialog closed
};

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A plain message box with the program's caption as title and an OK button.
    virtual void showMessage(QWidget *parent, const QString &text) = 0;
    // A message box with a title, an icon and a choice of buttons.
    virtual MessageAnswer messageBox(QWidget *parent, const QString &title, const QString &text,
                                     MessageIcon icon = MessageIcon::None,
                                     MessageButtons buttons = MessageButtons::Ok) = 0;

    virtual std::optional<FileDialogResult> openFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual std::optional<FileDialogResult> saveFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual std::optional<QString> chooseFolder(QWidget *parent, const QString &title, const QString &initial) = 0;

    struct FontChoice {
        QFont font;
        QColor color;
    };
    virtual std::optional<FontChoice> chooseFont(QWidget *parent, const FontChoice &initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;
    // The print dialog and the page set-up dialog work on the printer they are given; true when
    // the user accepted.
    virtual bool printDialog(QWidget *parent, QPrinter &printer) = 0;
    virtual bool pageSetupDialog(QWidget *parent, QPrinter &printer) = 0;

    // A question with three buttons whose texts the caller gives (in the order yes, no,
    // cancel: "Save", "Don't save", "Cancel"); closing the box is the cancel answer.
    virtual MessageAnswer askYesNoCancel(QWidget *parent, const QString &title, const QString &text,
                                         const QStringList &buttonTexts) {
        (void)buttonTexts;
        return messageBox(parent, title, text, MessageIcon::Question, MessageButtons::YesNoCancel);
    }

    // A question with two buttons whose texts the caller gives (in the order yes, cancel);
    // closing the box is the cancel answer. Answers Yes or Cancel.
    virtual MessageAnswer askYesCancel(QWidget *parent, const QString &title, const QString &text,
                                       const QStringList &buttonTexts) {
        (void)buttonTexts;
        const MessageAnswer a = messageBox(parent, title, text, MessageIcon::Question, MessageButtons::OkCancel);
        return a == MessageAnswer::Ok || a == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::Cancel;
    }

    // The program's own character font dialog, which chooseFont shows in place of the
    // platform's (the platform's font dialog knows no text colour).
    using FontDialog = std::function<std::optional<FontChoice>(QWidget *parent, const FontChoice &initial)>;
    void setFontDialog(FontDialog dialog) { fontDialog_ = std::move(dialog); }
    const FontDialog &fontDialog() const { return fontDialog_; }

private:
    FontDialog fontDialog_;
};

// Splits a "description|pattern|..." filter into Qt's name filters ("description (pattern)").
QStringList qtNameFilters(const QString &filter);

}  // namespace ru4
