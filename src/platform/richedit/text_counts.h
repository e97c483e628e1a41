#pragma once
// Character and word counts of a document that follow its text as it changes, so that the
// status bar's counts cost the same after a keystroke in a large document as in a small one.
//
// The counts are those of the document's whole text with every paragraph break replaced by one
// blank:
// - characters: its length;
// - words: trim every character of code 32 or less from both ends; an empty rest has 0 words,
//   otherwise one word more than the number of runs of blanks inside it. Only the blank (32)
//   separates words; tabs and other control characters do not.
//
// Each paragraph keeps its own figures (in its block user data); a change recomputes only the
// paragraphs it touched, and a removed paragraph takes its share out of the totals.

#include <QObject>
#include <memory>

class QTextDocument;

namespace ru4 {

class TextCounts : public QObject {
    Q_OBJECT
public:
    explicit TextCounts(QTextDocument *document);
    ~TextCounts() override;

    qint64 characters() const;
    qint64 words() const;

    // The same word count computed on a plain string (whole text with CR LF breaks); the
    // reference for the incremental one and for callers that hold a text, not a document.
    static qint64 wordsOf(const QString &wholeText);

    struct Totals;

private:
    void onContentsChange(int position, int removed, int added);
    void rescanAll();

    QTextDocument *document_;
    std::shared_ptr<Totals> totals_;
};

}  // namespace ru4
