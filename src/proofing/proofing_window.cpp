/*
 * Holds what both proofing windows share: placing the window beside the main one, walking the
 * active editor's text from the saved check state up to a limit, and showing that walk on Gauge1.
 * walkToUnknownWord and addEveryUnknownWord each read the raw text once, advance state_, and leave
 * the last word selected through selectLastWord. setGauge has to run before a walk, because it
 * sets the scale shift and starts the timer that progress relies on. addToList only marks the list
 * as changed; writeList alone saves it.
 */
#include "proofing/proofing_window.h"

#include "documents/tool_window_place.h"
#include "documents/workspace.h"
#include "platform/richedit/rich_edit.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include <climits>

namespace ru4::proofing {

ProofingWindow::ProofingWindow(Workspace &ws, QWidget *parent)
    : QWidget(parent, Qt::Tool), ws_(ws) {
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(true);
    Gauge1->setRange(0, 0);
    Gauge1->setMaximum(1);
    Gauge1->setValue(0);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
}

void ProofingWindow::showAtMainWindow() {
    placeToolWindow(this, ws_);
    if (isVisible())
        hide();
    show();
    raise();
}

RichEdit *ProofingWindow::editor() const { return ws_.activeEditor(); }

qint64 ProofingWindow::recordProofingLength() {
    RichEdit *e = editor();
    ws_.setProofingLength(e ? e->textLength() : 0);
    return ws_.proofingLength();
}

void ProofingWindow::setButtonsEnabled(bool enabled) {
    // A disabled button would hand the keyboard on to the next control of the window (the code
    // box, where typing goes on); the word field takes it instead.
    if (!enabled) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        if (focused && buttons_.contains(focused))
            Edit1->setFocus(Qt::OtherFocusReason);
    }
    for (QPushButton *b : buttons_)
        b->setEnabled(enabled);
}

void ProofingWindow::setGauge(qint64 maximum, qint64 value) {
    // The bar counts in int; long documents are shown in coarser steps.
    gaugeMaximum_ = qMax<qint64>(maximum, 0);
    gaugeShift_ = 0;
    // Example: a maximum of 5,000,000,000 is above INT_MAX (2,147,483,647). One shift gives
    // 2,500,000,000, still too big, and two give 1,250,000,000, so gaugeShift_ is 2 and every
    // value is divided by 4.
    while ((gaugeMaximum_ >> gaugeShift_) > INT_MAX)
        ++gaugeShift_;
    Gauge1->setMaximum(static_cast<int>(gaugeMaximum_ >> gaugeShift_));
    progressValue_ = value;
    showProgress();
    progressCount_ = 0;
    progressTimer_.start();
}

void ProofingWindow::progress(qint64 value) {
    // The bar follows the walk about twenty times a second; it is painted at once, without
    // letting other events in while the walk runs.
    progressValue_ = value;
    // The clock is read only on every 1024th call, so most calls return at once; a repaint needs
    // both that count and 50 ms since the last one.
    if ((++progressCount_ & 1023) != 0 || progressTimer_.elapsed() < 50)
        return;
    progressTimer_.restart();
    showProgress();
    Gauge1->repaint();
}

void ProofingWindow::showProgress() {
    // The value is clamped to 0..gaugeMaximum_ before the shift, so a position past the recorded
    // length still fits the bar's int range.
    Gauge1->setValue(static_cast<int>(qBound<qint64>(0, progressValue_, gaugeMaximum_) >> gaugeShift_));
}

void ProofingWindow::selectLastWord(RichEdit *e) {
    e->setSelStart(static_cast<int>(qMin<qint64>(state_.selection.start, INT_MAX)));
    e->setSelLength(static_cast<int>(qMin<qint64>(state_.selection.length, INT_MAX)));
    // The word being looked at stays in sight.
    keepToolWindowOffSelection(this, ws_);
}

bool ProofingWindow::walkToUnknownWord(qint64 limit) {
    RichEdit *e = editor();
    if (!e || state_.position >= limit)
        return false;
    e->setFocus();
    const QString text = e->document()->toRawText();
    const bool found = walkToUnknown(
        text, state_, limit, [this](QStringView word) { return known(word); },
        [this](qint64 value) { progress(value); });
    selectLastWord(e);
    showProgress();
    return found;
}

void ProofingWindow::addToList(const QString &word) {
    list_.add(word);
    listChanged_ = true;
}

void ProofingWindow::writeList() {
    if (!listChanged_)
        return;
    list_.save(listPath_);
    // If save throws, this line is never reached, so the flag stays set and the next writeList
    // tries the save again.
    listChanged_ = false;
}

void ProofingWindow::addEveryUnknownWord(qint64 limit, const std::function<QString(QStringView)> &asStored) {
    RichEdit *e = editor();
    if (e && state_.position < limit) {
        e->setFocus();
        const QString text = e->document()->toRawText();
        QElapsedTimer lastWrite;
        lastWrite.start();
        // Unlike walkToUnknownWord this does not stop at an unknown word: each step takes one word
        // and moves position on, until position reaches limit.
        while (state_.position < limit) {
            const QStringView word = state_.step(text);
            if (!known(word)) {
                addToList(asStored(word));
                if (lastWrite.elapsed() >= 1000) {
                    writeList();
                    lastWrite.restart();
                }
            }
            progress(state_.position + state_.wordLength);
        }
        selectLastWord(e);
    }
    // This runs even when nothing was walked, so a word added just before the call is still saved.
    writeList();
}

void ProofingWindow::replaceWord() {
    RichEdit *e = editor();
    if (!e)
        return;
    const QString replacement = Edit1->text();
    e->replaceSelection(replacement);
    // The replaced word ends at position, so it starts wordLength before it. Example: position 12
    // after a 5-letter word gives start 7.
    const qint64 start = qMax<qint64>(0, state_.position - state_.wordLength);
    e->setSelStart(static_cast<int>(qMin<qint64>(start, INT_MAX)));
    e->setSelLength(static_cast<int>(replacement.size()));
    // The check position moves to just past the replacement, whatever its length. A 7-letter
    // replacement at 7 sets it to 14, so the next step starts behind the new word.
    state_.position = start + replacement.size();
}

}  // namespace ru4::proofing
