#pragma once
// The walk through a document, word by word, that both checkers share.
//
// A document is its editor's raw text: one character per paragraph break, so an index into it
// is a selection position of the editor. The walk starts at the check position, skips to the
// next start letter and takes the continuation letters after it. Past the last word the step
// yields an empty word of length 1 at the end of the text, and the position still moves on by
// one: the check ends when the position reaches the proofing length, which counts every
// paragraph break twice.

#include <QString>
#include <QStringView>

namespace ru4::proofing {

// What one step selects: the selection start and length in the editor. The word itself is the
// part of that range inside the text (empty at or past its end).
struct WordSpan {
    qint64 start = 0;
    qint64 length = 0;
};

// One step from position (position >= 0).
WordSpan nextWord(QStringView text, qint64 position);

inline QStringView wordText(QStringView text, WordSpan span) {
    if (span.start >= text.size())
        return {};
    return text.mid(span.start, qMin(span.length, text.size() - span.start));
}

// Where a checker stands between commands.
struct CheckState {
    qint64 position = 0;    // where the search for the next word begins
    qint64 wordLength = 0;  // length of the word selected last
    WordSpan selection;     // what the last step selected

    void reset() {
        position = 0;
        wordLength = 0;
    }

    // Takes one step and moves the position past the word.
    QStringView step(QStringView text) {
        selection = nextWord(text, position);
        wordLength = selection.length;
        position = selection.start + selection.length;
        return wordText(text, selection);
    }
};

// Steps until a word that known(word) rejects, or until the position reaches limit. Returns
// true when it stopped at such a word (state.selection holds it). progress(value) is called
// after every known word with position + word length.
template <class Known, class Progress>
bool walkToUnknown(QStringView text, CheckState &state, qint64 limit, Known &&known, Progress &&progress) {
    while (state.position < limit) {
        const QStringView word = state.step(text);
        if (!known(word))
            return true;
        progress(state.position + state.wordLength);
    }
    return false;
}

}  // namespace ru4::proofing
