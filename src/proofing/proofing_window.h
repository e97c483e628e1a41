#pragma once
// What the spelling checker TForm9 and the word check TForm4 share: a tool window over the
// main window with its own check state, word list, progress bar Gauge1 and edit box Edit1,
// reading the active document straight from its editor.

#include "proofing/word_list.h"
#include "proofing/word_walk.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ru4 {

class RichEdit;
class Workspace;

namespace proofing {

class ProofingWindow : public QWidget {
    Q_OBJECT
public:
    ProofingWindow(Workspace &ws, QWidget *parent);

    CheckState &state() { return state_; }
    const WordList &wordList() const { return list_; }
    const QString &wordListPath() const { return listPath_; }

    QProgressBar *Gauge1 = nullptr;
    QLineEdit *Edit1 = nullptr;

    // Shown from the main window's menu beside the text (placeToolWindow), brought up anew.
    void showAtMainWindow();

protected:
    virtual bool known(QStringView word) = 0;

    RichEdit *editor() const;
    // The proofing length from the active editor (0 without one).
    qint64 recordProofingLength();
    void setButtonsEnabled(bool enabled);
    // Gauge1 with a maximum and a value in characters.
    void setGauge(qint64 maximum, qint64 value);
    // Walks the active document from the check position to limit until an unknown word. The
    // last word the walk took is left selected in the editor. True when it stopped at one.
    bool walkToUnknownWord(qint64 limit);
    // Walks to limit and calls add(word) for every unknown word; the list is written at least
    // once a second and at the end. The last word taken is left selected.
    void addEveryUnknownWord(qint64 limit, const std::function<QString(QStringView)> &asStored);
    // Puts word into the list and notes that the file needs writing.
    void addToList(const QString &word);
    // Writes the list when it changed since the last write (throws ru4::Error).
    void writeList();
    // Replaces the editor's selection with the text of Edit1 and selects the replacement.
    void replaceWord();

    Workspace &ws_;
    CheckState state_;
    WordList list_;
    QString listPath_;
    QList<QPushButton *> buttons_;
    bool listChanged_ = false;

private:
    void progress(qint64 value);
    void showProgress();
    void selectLastWord(RichEdit *editor);

    int gaugeShift_ = 0;
    qint64 gaugeMaximum_ = 0;
    qint64 progressValue_ = 0;  // position + word length before the word taken last
    unsigned progressCount_ = 0;
    QElapsedTimer progressTimer_;
};

}  // namespace proofing
}  // namespace ru4
