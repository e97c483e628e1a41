#pragma once
// Paste special: the forms of the clipboard's content that the editor can paste, a dialog to
// choose one, and the paste of the chosen form over the selection.

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QListWidget;
class QLabel;
class QMimeData;

namespace ru4 {

class RichEdit;

enum class PasteForm { RichText, RichTextWithoutObjects, UnformattedText, Bitmap };

// The forms data holds, in the order the dialog lists them.
QList<PasteForm> pasteForms(const QMimeData &data);
QString pasteFormName(PasteForm form);    // "Rich Text Format", ...
QString pasteFormResult(PasteForm form);  // what the paste puts into the document

// Pastes form of data over the editor's selection as one undoable step.
void pasteAs(RichEdit &editor, const QMimeData &data, PasteForm form);

// Chooses a form; no answer when cancelled.
using PasteChooser = std::function<std::optional<PasteForm>(QWidget *parent, const QList<PasteForm> &forms)>;

// The dialog the program shows (modal): the forms in a list, the chosen form's result below.
class PasteSpecialDialog : public QDialog {
    Q_OBJECT
public:
    PasteSpecialDialog(const QList<PasteForm> &forms, QWidget *parent);
    std::optional<PasteForm> chosen() const;
    void choose(int row);

    static std::optional<PasteForm> ask(QWidget *parent, const QList<PasteForm> &forms);

private:
    QList<PasteForm> forms_;
    QListWidget *list_ = nullptr;
    QLabel *result_ = nullptr;
};

}  // namespace ru4
