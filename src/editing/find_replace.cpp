/*
 * Finds and replaces text in a rich editor. Pure functions do the matching on strings and
 * documents, a non-modal FindDialog collects the text and options, and EditorSearch ties both
 * dialogs to one editor. searchPattern first turns typed text into the document's own break
 * characters, so that matches can be made against raw document text. EditorSearch lives as a named
 * child of its editor, creates each dialog on first use, turns their button signals into search,
 * replace and replaceAll, and remembers the dialog last used so that findNext can repeat its
 * search. After a hit, the dialog is moved off the matched text when it covers it.
 */
#include "editing/find_replace.h"

#include "i18n/language.h"

#include "platform/richedit/rich_edit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ru4 {

namespace {

Qt::CaseSensitivity sensitivity(const FindOptions &o) { return o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive; }

// The text a replacement puts into the document, with its breaks as the document holds them.
QString replacementPattern(const QString &text) { return searchPattern(text); }

QTextCharFormat formatOfCharAt(QTextDocument *doc, int pos) {
    QTextCursor c(doc);
    c.setPosition(pos + 1);  // the format reported is the one of the character before
    return c.charFormat();
}

// Replaces the text between start and end; the new text takes the format of the first
// replaced character. A paragraph break in text becomes a paragraph break.
void replaceRange(QTextCursor &c, int start, int end, const QString &text) {
    // The format is read before the cursor moves; an empty replacement just removes the range and
    // needs no format.
    const QTextCharFormat format = formatOfCharAt(c.document(), start);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text, format);  // U+2029 and U+2028 become a paragraph and a line break
}

}  // namespace

QString searchPattern(const QString &findText) {
    QString p = findText;
    // The pair is replaced first, so that "a\r\nb" becomes a, one paragraph separator, b (three
    // units) and not two breaks.
    p.replace(QLatin1String("\r\n"), QString(QChar::ParagraphSeparator));
    p.replace(QLatin1Char('\r'), QChar::ParagraphSeparator);
    p.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    // U+000B, the vertical tab, becomes a line break inside a paragraph.
    p.replace(QChar(0x0B), QChar::LineSeparator);
    return p;
}

// Marks count as word characters, so a combining accent never makes a word boundary.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }

// Downward, this finds the first match that starts at or after from; upward, the last match that
// ends at or before from. A match rejected by the whole-word test is skipped by one unit only, so
// overlapping candidates are still tried.
TextMatch findInText(QStringView text, QStringView pattern, qsizetype from, const FindOptions &options) {
    const qsizetype len = pattern.size();
    if (len == 0 || len > text.size())
        return {};
    const Qt::CaseSensitivity cs = sensitivity(options);
    auto wholeWordAt = [&](qsizetype start) {
        const qsizetype end = start + len;
        return !(start > 0 && isWordChar(text[start - 1])) && !(end < text.size() && isWordChar(text[end]));
    };
    if (options.down) {
        qsizetype pos = qMax<qsizetype>(0, from);
        while (pos <= text.size() - len) {
            const qsizetype idx = text.indexOf(pattern, pos, cs);
            if (idx < 0)
                return {};
            if (!options.wholeWord || wholeWordAt(idx))
                return {idx, len};
            pos = idx + 1;
        }
        return {};
    }
    // Example: text "abcabc", pattern "bc", from 4: last is 2, so lastIndexOf finds 1, a match
    // ending at 3. A from smaller than the pattern's length makes last negative, which gives no
    // match.
    qsizetype last = qMin(from, text.size()) - len;
    while (last >= 0) {
        const qsizetype idx = text.lastIndexOf(pattern, last, cs);
        if (idx < 0)
            return {};
        if (!options.wholeWord || wholeWordAt(idx))
            return {idx, len};
        last = idx - 1;
    }
    return {};
}

QString rawTextOf(const QTextDocument &document, qsizetype from, qsizetype to) {
    QString out;
    from = qMax<qsizetype>(0, from);
    // The clamp keeps the reading inside the document, whatever range the caller passes.
    to = qMin<qsizetype>(to, document.characterCount() - 1);  // the last break is no text
    if (to <= from)
        return out;
    out.reserve(to - from);
    // The paragraphs tile the document: each one's text, then its break (U+2029, or a frame's
    // mark where a table begins or ends).
    for (QTextBlock b = document.findBlock(int(from)); b.isValid() && b.position() < to; b = b.next()) {
        const qsizetype start = b.position();
        const QString text = b.text();
        const qsizetype a = qMax(from, start) - start;
        const qsizetype e = qMin(to, start + text.size()) - start;
        if (e > a)
            out += QStringView(text).sliced(a, e - a);
        const qsizetype mark = start + b.length() - 1;
        if (mark >= from && mark < to)
            out += document.characterAt(int(mark));
    }
    return out;
}

// Searches the document in windows read through rawTextOf, so the whole text is never copied at
// once.
TextMatch findInDocument(const QTextDocument &document, QStringView pattern, qsizetype from,
                         const FindOptions &options, qsizetype window) {
    const qsizetype size = document.characterCount() - 1;
    const qsizetype len = pattern.size();
    if (len == 0 || len > size)
        return {};
    // At least four pattern lengths, so that each upward step moves end back by at least 3 * len +
    // 1 and the loop always progresses.
    window = qMax(window, 4 * len);
    // Each window is read with one character more on each side, so that the whole-word test
    // sees what stands beside a match; a match that touches the edge of what was read is taken
    // only where the edge is the text's own.
    if (options.down) {
        for (qsizetype start = qMax<qsizetype>(0, from); start <= size - len; start += window) {
            const qsizetype lo = qMax<qsizetype>(0, start - 1);
            const qsizetype hi = qMin(size, start + window + len);
            const TextMatch m = findInText(rawTextOf(document, lo, hi), pattern, start - lo, options);
            if (!m.found()) {
                if (hi == size)
                    return {};
                continue;
            }
            // A match found at or after start + window may end exactly at hi, where the character
            // after it was not read. It is left for the next window, which reads it again with its
            // neighbour. Example: window 100, len 3, from 0, a longer text: the first read is [0,
            // 103); a match at 100 is rejected here and found again in [99, 203).
            if (lo + m.start < start + window || hi == size)
                return {lo + m.start, len};
        }
        return {};
    }
    qsizetype end = qMin(from, size);  // matches end at or before this
    while (end >= len) {
        const qsizetype lo = qMax<qsizetype>(0, end - window - 1);
        const qsizetype hi = qMin(size, end + 1);
        const TextMatch m = findInText(rawTextOf(document, lo, hi), pattern, end - lo, options);
        // A match at index 0 of the read text had no left neighbour read, unless lo is the text's
        // own start.
        if (m.found() && (m.start > 0 || lo == 0))
            return {lo + m.start, len};
        if (lo == 0)
            return {};
        // Example: window 100, len 3, end 500: the read is [399, 501). A match at 399 is rejected,
        // and the next read [301, 403) sees it at index 98, with the character before it.
        end = lo + len;  // a match that starts at lo or before, read again with what precedes it
    }
    return {};
}

// Returns the non-overlapping matches that a replace-all would replace, in positions of the
// unchanged text: ascending downward, descending upward. replaceAll depends on that order.
std::vector<TextMatch> replaceAllMatches(QStringView text, QStringView pattern, QStringView replacement,
                                         qsizetype from, const FindOptions &options) {
    std::vector<TextMatch> out;
    const qsizetype len = pattern.size();
    if (len == 0 || len > text.size())
        return out;
    const Qt::CaseSensitivity cs = sensitivity(options);
    // After a replacement the text beside the next match may be the replacement itself: the
    // whole-word test then looks at the replacement's edge (or, when it is empty, at what stood
    // beside the replaced match).
    bool haveEdge = false;
    qsizetype edgePos = -1;
    bool edgeWord = false;
    if (options.down) {
        qsizetype pos = qMax<qsizetype>(0, from);
        while (pos <= text.size() - len) {
            const qsizetype idx = text.indexOf(pattern, pos, cs);
            if (idx < 0)
                break;
            const qsizetype end = idx + len;
            // When this match starts where the previous replaced match ended, the character before
            // it will be the replacement's last one, not text[idx - 1].
            const bool before = (haveEdge && idx == edgePos) ? edgeWord : (idx > 0 && isWordChar(text[idx - 1]));
            if (options.wholeWord && (before || (end < text.size() && isWordChar(text[end])))) {
                pos = idx + 1;
                continue;
            }
            out.push_back({idx, len});
            haveEdge = true;
            edgePos = end;
            edgeWord = replacement.isEmpty() ? before : isWordChar(replacement.back());
            // Continuing at end keeps matches from overlapping a text already chosen for
            // replacement.
            pos = end;
        }
        return out;
    }
    qsizetype last = qMin(from, text.size()) - len;
    while (last >= 0) {
        const qsizetype idx = text.lastIndexOf(pattern, last, cs);
        if (idx < 0)
            break;
        const qsizetype end = idx + len;
        const bool after = (haveEdge && end == edgePos) ? edgeWord : (end < text.size() && isWordChar(text[end]));
        if (options.wholeWord && (after || (idx > 0 && isWordChar(text[idx - 1])))) {
            last = idx - 1;
            continue;
        }
        out.push_back({idx, len});
        haveEdge = true;
        edgePos = idx;
        edgeWord = replacement.isEmpty() ? after : isWordChar(replacement.front());
        // The next match must start at or before idx - len, so it ends at or before idx and cannot
        // overlap this one.
        last = idx - len;
    }
    return out;
}

// --- the dialog ------------------------------------------------------------------------------

FindDialog::FindDialog(Kind kind, QWidget *parent) : QDialog(parent), kind_(kind) {
    const bool replacing = kind == Kind::Replace;
    setObjectName(replacing ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    // Non-modal, so the user can keep editing and the dialog can be moved off each match.
    setModal(false);

    auto *grid = new QGridLayout;
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(QStringLiteral("FindText"));
    auto *findLabel = new QLabel(this);
    findLabel->setObjectName(QStringLiteral("FindLabel"));
    findLabel->setBuddy(findEdit_);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit_, 0, 1);
    if (replacing) {
        replaceEdit_ = new QLineEdit(this);
        replaceEdit_->setObjectName(QStringLiteral("ReplaceText"));
        auto *replaceLabel = new QLabel(this);
        replaceLabel->setObjectName(QStringLiteral("ReplaceLabel"));
        replaceLabel->setBuddy(replaceEdit_);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(replaceEdit_, 1, 1);
    }

    wholeWord_ = new QCheckBox(this);
    wholeWord_->setObjectName(QStringLiteral("WholeWord"));
    matchCase_ = new QCheckBox(this);
    matchCase_->setObjectName(QStringLiteral("MatchCase"));
    auto *checks = new QVBoxLayout;
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);

    // The replace dialog always searches downward.
    up_ = new QRadioButton(this);
    up_->setObjectName(QStringLiteral("Up"));
    down_ = new QRadioButton(this);
    down_->setObjectName(QStringLiteral("Down"));
    down_->setChecked(true);
    auto *direction = new QGroupBox(this);
    direction->setObjectName(QStringLiteral("Direction"));
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    // Hidden for replace, because options() forces a downward search there whatever the radio
    // buttons say.
    direction->setVisible(!replacing);

    auto *options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(direction);

    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    left->addStretch();

    findNext_ = new QPushButton(this);
    findNext_->setObjectName(QStringLiteral("FindNext"));
    // The default button, so Enter in either field runs Find next.
    findNext_->setDefault(true);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNext_);
    if (replacing) {
        replace_ = new QPushButton(this);
        replace_->setObjectName(QStringLiteral("Replace"));
        replaceAll_ = new QPushButton(this);
        replaceAll_->setObjectName(QStringLiteral("ReplaceAll"));
        buttons->addWidget(replace_);
        buttons->addWidget(replaceAll_);
        connect(replace_, &QPushButton::clicked, this, &FindDialog::replaceRequested);
        connect(replaceAll_, &QPushButton::clicked, this, &FindDialog::replaceAllRequested);
    }
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::findNextRequested);
    // The buttons stay disabled while the find text is empty, which matches the early returns of
    // search, replace and replaceAll.
    connect(findEdit_, &QLineEdit::textChanged, this, &FindDialog::updateButtons);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    // A null source is passed through to applyWindowTexts for the initial texts.
    applyTexts(nullptr);
    updateButtons();
}

void FindDialog::applyTexts(const IniFile *source) {
    i18n::applyWindowTexts(this, i18n::TextWindow::SearchDialogs, source);
}

QString FindDialog::findText() const { return findEdit_->text(); }

void FindDialog::setFindText(const QString &text) {
    // A one-line field: a selection's breaks stay in the text as they are.
    findEdit_->setText(text);
}

// The find dialog has no replace field and gives an empty string.
QString FindDialog::replaceText() const { return replaceEdit_ ? replaceEdit_->text() : QString(); }

void FindDialog::setReplaceText(const QString &text) {
    if (replaceEdit_)
        replaceEdit_->setText(text);
}

FindOptions FindDialog::options() const {
    FindOptions o;
    o.down = kind_ == Kind::Replace || down_->isChecked();
    o.matchCase = matchCase_->isChecked();
    o.wholeWord = wholeWord_->isChecked();
    return o;
}

void FindDialog::setOptions(const FindOptions &options) {
    (options.down ? down_ : up_)->setChecked(true);
    matchCase_->setChecked(options.matchCase);
    wholeWord_->setChecked(options.wholeWord);
}

void FindDialog::updateButtons() {
    const bool any = !findEdit_->text().isEmpty();
    findNext_->setEnabled(any);
    if (replace_) {
        replace_->setEnabled(any);
        replaceAll_->setEnabled(any);
    }
}

// --- an editor's search state ------------------------------------------------------------

EditorSearch::EditorSearch(RichEdit &editor, NotFound notFound)
    : QObject(&editor), editor_(editor), notFound_(std::move(notFound)) {
    // The object name is what existing() looks for among the editor's direct children; the search
    // object is destroyed together with its editor.
    setObjectName(QStringLiteral("EditorSearch"));
}

EditorSearch &EditorSearch::of(RichEdit &editor, const NotFound &notFound) {
    if (EditorSearch *s = existing(editor))
        return *s;
    // notFound is used only when the object is created; an existing search keeps the callback it
    // was made with.
    return *new EditorSearch(editor, notFound);
}

EditorSearch *EditorSearch::existing(const RichEdit &editor) {
    return editor.findChild<EditorSearch *>(QStringLiteral("EditorSearch"), Qt::FindDirectChildrenOnly);
}

FindDialog &EditorSearch::makeDialog(FindDialog::Kind kind) {
    // The dialog is parented to the editor, and its connections are made with this as context, so
    // they end when the search object is destroyed.
    auto *d = new FindDialog(kind, &editor_);
    connect(d, &FindDialog::findNextRequested, this, [this, d] { search(*d, true); });
    connect(d, &FindDialog::replaceRequested, this, [this, d] { replace(*d); });
    connect(d, &FindDialog::replaceAllRequested, this, [this, d] { replaceAll(*d); });
    return *d;
}

FindDialog &EditorSearch::findDialog() {
    if (!find_) {
        find_ = &makeDialog(FindDialog::Kind::Find);
        // The find text is copied from the other dialog only when this one is first created; after
        // that the two fields are edited separately.
        if (replace_)
            find_->setFindText(replace_->findText());
    }
    return *find_;
}

FindDialog &EditorSearch::replaceDialog() {
    if (!replace_) {
        replace_ = &makeDialog(FindDialog::Kind::Replace);
        if (find_)
            replace_->setFindText(find_->findText());
    }
    return *replace_;
}

// findNext repeats the search of whichever dialog ran last.
void EditorSearch::remember(FindDialog &dialog) { remembered_ = &dialog; }

bool EditorSearch::search(FindDialog &dialog, bool moveDialog) {
    const QString text = dialog.findText();
    if (text.isEmpty())
        return false;
    remember(dialog);
    const FindOptions options = dialog.options();
    const QTextCursor current = editor_.textCursor();
    // Downward starts after the current selection, so a match already selected is skipped;
    // example: a selection at 10-13 searches from 13. Upward starts before the selection.
    const qsizetype from = options.down ? current.selectionEnd() : current.selectionStart();
    const TextMatch m = findInDocument(*editor_.document(), searchPattern(text), from, options);
    if (!m.found()) {
        if (notFound_)
            notFound_(editor_, text);
        return false;
    }
    QTextCursor c = editor_.textCursor();
    c.setPosition(int(m.start));
    c.setPosition(int(m.end()), QTextCursor::KeepAnchor);
    editor_.setTextCursor(c);
    editor_.ensureCursorVisible();
    if (moveDialog)
        moveOff(dialog, editor_, int(m.start), int(m.end()));
    return true;
}

bool EditorSearch::replace(FindDialog &dialog) {
    const QString text = dialog.findText();
    if (text.isEmpty())
        return false;
    remember(dialog);
    const FindOptions options = dialog.options();
    QTextCursor c = editor_.textCursor();
    // A replacement happens only when the selection equals the pattern under the chosen case rule;
    // selectedText gives paragraph breaks as U+2029, the same unit searchPattern uses. Otherwise
    // the call acts as a plain search.
    if (c.hasSelection() && QString::compare(c.selectedText(), searchPattern(text), sensitivity(options)) == 0) {
        const int start = c.selectionStart();
        replaceRange(c, start, c.selectionEnd(), replacementPattern(dialog.replaceText()));
        // Downward the search goes on after the new text; upward before it.
        if (!options.down)
            c.setPosition(start);
        editor_.setTextCursor(c);
    }
    // The search runs whether or not a replacement was made, and it selects the next match.
    return search(dialog, true);
}

qsizetype EditorSearch::replaceAll(FindDialog &dialog) {
    const QString text = dialog.findText();
    if (text.isEmpty())
        return 0;
    remember(dialog);
    const FindOptions options = dialog.options();
    const QString replacement = replacementPattern(dialog.replaceText());
    const QTextCursor current = editor_.textCursor();
    const qsizetype from = options.down ? current.selectionEnd() : current.selectionStart();
    QTextDocument *doc = editor_.document();
    // The matches are planned on one snapshot of the raw text before any edit is made.
    const std::vector<TextMatch> matches = [&] {
        const QString raw = doc->toRawText();
        return replaceAllMatches(raw, searchPattern(text), replacement, from, options);
    }();
    if (matches.empty()) {
        if (notFound_)
            notFound_(editor_, text);
        return 0;
    }

    // Repainting is held off while the replacements are made.
    editor_.setUpdatesEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();  // one step for undo
    // From the last position in the text to the first, so the earlier positions hold.
    if (options.down) {
        // Downward matches are in ascending order, so they are walked in reverse; upward matches
        // are already descending.
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            replaceRange(c, int(it->start), int(it->end()), replacement);
    } else {
        for (const TextMatch &m : matches)
            replaceRange(c, int(m.start), int(m.end()), replacement);
    }
    c.endEditBlock();

    // The caret ends after the last replacement made.
    const TextMatch &last = matches.back();
    const qsizetype shift = qsizetype(replacement.size()) - last.length;
    // Downward, the last match is the highest one, and every earlier replacement shifted it.
    // Example: "a" replaced by "xy" (shift 1), three matches, last at 20: it now starts at 22 and
    // the caret goes to 24. Upward, the last match is the lowest one, and nothing before it moved.
    const qsizetype lastStart = options.down ? last.start + shift * qsizetype(matches.size() - 1) : last.start;
    // A fresh cursor, so the editor ends with no selection.
    QTextCursor caret(doc);
    caret.setPosition(int(lastStart + replacement.size()));
    editor_.setTextCursor(caret);
    editor_.setUpdatesEnabled(true);
    editor_.ensureCursorVisible();
    moveOff(dialog, editor_, int(lastStart), int(lastStart + replacement.size()));
    return qsizetype(matches.size());
}

bool EditorSearch::findNext() {
    if (!remembered_ || remembered_->findText().isEmpty())
        return false;
    // Passes false, so this repeat does not move the dialog.
    return search(*remembered_, false);
}

void EditorSearch::moveOff(QWidget &dialog, RichEdit &editor, int start, int end) {
    // A hidden dialog is never moved.
    if (!dialog.isVisible())
        return;
    QTextCursor c(editor.document());
    c.setPosition(start);
    const QRect a = editor.cursorRect(c);
    c.setPosition(end);
    const QRect b = editor.cursorRect(c);
    // The union of the caret rectangles at both ends; for a match over two lines it spans both
    // lines.
    QRect text = a.united(b);
    text.moveTopLeft(editor.viewport()->mapToGlobal(text.topLeft()));
    const QRect frame = dialog.frameGeometry();
    // The dialog moves only when it covers the matched text.
    if (!frame.intersects(text))
        return;
    constexpr int gap = 8;
    const QRect screen = editor.screen() ? editor.screen()->availableGeometry() : QRect();
    int top = text.top() - gap - frame.height();
    // The dialog goes above the text unless that would pass the top of the available screen; then
    // it goes below. Without a screen it always goes above. Its horizontal position is kept.
    if (screen.isValid() && top < screen.top())
        top = text.bottom() + gap;
    dialog.move(frame.left(), top);
}

}  // namespace ru4
