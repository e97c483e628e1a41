#pragma once
// Find and replace in an editor.
//
// Each editor owns at most one find dialog and one replace dialog (non-modal, created on first
// use, destroyed with the editor) and remembers the dialog that searched last with a non-empty
// search text, for find next. A dialog keeps its texts and options between uses.
//
// A search runs downward from the end of the selection to the end of the text, or upward from
// the start of the selection towards the beginning; it never wraps around. A paragraph break in
// the search text (CR LF, as a selection's text holds it) matches a paragraph break.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class QTextDocument;

namespace ru4 {

class RichEdit;

struct FindOptions {
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// A match in a text: start and length; start -1 when there is none.
struct TextMatch {
    qsizetype start = -1;
    qsizetype length = 0;
    bool found() const { return start >= 0; }
    qsizetype end() const { return start + length; }
};

// The search text as it stands in a document's raw text (paragraph breaks as U+2029, line
// breaks inside a paragraph as U+2028).
QString searchPattern(const QString &findText);

// True for the characters that make up words for the whole-word option.
bool isWordChar(QChar c);

// One search in text (a document's raw text) for pattern: downward the match starts at or after
// from; upward it ends at or before from. With the whole-word option the characters on both
// sides of a match must not be word characters.
TextMatch findInText(QStringView text, QStringView pattern, qsizetype from, const FindOptions &options);

// findInText over a document's raw text, read a window of about `window` characters at a time
// from `from` onward (downward) or backward (upward), so that a match near the caret costs no
// copy of the whole text.
TextMatch findInDocument(const QTextDocument &document, QStringView pattern, qsizetype from,
                         const FindOptions &options, qsizetype window = qsizetype(1) << 20);

// The document's raw text (positions as in the document) from `from` up to `to`.
QString rawTextOf(const QTextDocument &document, qsizetype from, qsizetype to);

// Every match that replacing each and searching on from its end (downward) or its start
// (upward) would meet, in the order they are met.
std::vector<TextMatch> replaceAllMatches(QStringView text, QStringView pattern, QStringView replacement,
                                         qsizetype from, const FindOptions &options);

class IniFile;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Find, Replace };
    FindDialog(Kind kind, QWidget *parent);

    Kind kind() const { return kind_; }
    // The dialog's texts from the language file (nullptr: the built-in Czech ones).
    void applyTexts(const IniFile *languageSource);
    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    void setReplaceText(const QString &text);
    FindOptions options() const;
    void setOptions(const FindOptions &options);

    QPushButton *findNextButton() const { return findNext_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *replaceAllButton() const { return replaceAll_; }

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    void updateButtons();

    Kind kind_;
    QLineEdit *findEdit_ = nullptr;
    QLineEdit *replaceEdit_ = nullptr;
    QCheckBox *matchCase_ = nullptr;
    QCheckBox *wholeWord_ = nullptr;
    QRadioButton *up_ = nullptr;
    QRadioButton *down_ = nullptr;
    QPushButton *findNext_ = nullptr;
    QPushButton *replace_ = nullptr;
    QPushButton *replaceAll_ = nullptr;
};

// The search state of one editor: a child of the editor, so it ends with it.
class EditorSearch : public QObject {
    Q_OBJECT
public:
    using NotFound = std::function<void(RichEdit &editor, const QString &text)>;

    // The editor's search state, made on first use.
    static EditorSearch &of(RichEdit &editor, const NotFound &notFound);
    // The editor's search state, or nullptr when it never searched nor opened a dialog.
    static EditorSearch *existing(const RichEdit &editor);

    RichEdit &editor() const { return editor_; }
    // The dialogs, created on first use (a new one takes the other dialog's search text).
    FindDialog &findDialog();
    FindDialog &replaceDialog();
    FindDialog *findDialogIfAny() const { return find_; }
    FindDialog *replaceDialogIfAny() const { return replace_; }
    FindDialog *remembered() const { return remembered_; }

    // Find Next of a dialog: selects and shows the match (moving the dialog off it when asked)
    // or reports the text as not found. Returns whether it found one.
    bool search(FindDialog &dialog, bool moveDialog);
    // Replace of a dialog: replaces a selection that equals the search text, then searches.
    bool replace(FindDialog &dialog);
    // Replace All of a dialog from the current position, as one undoable step with the
    // editor's screen updates suspended. Returns the number of replacements.
    qsizetype replaceAll(FindDialog &dialog);
    // Find next with the remembered dialog; nothing without one.
    bool findNext();

    // Moves dialog off the editor's text between start and end when it covers it.
    static void moveOff(QWidget &dialog, RichEdit &editor, int start, int end);

private:
    EditorSearch(RichEdit &editor, NotFound notFound);
    FindDialog &makeDialog(FindDialog::Kind kind);
    void remember(FindDialog &dialog);

    RichEdit &editor_;
    NotFound notFound_;
    QPointer<FindDialog> find_;
    QPointer<FindDialog> replace_;
    QPointer<FindDialog> remembered_;
};

}  // namespace ru4
