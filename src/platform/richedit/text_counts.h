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
// paragraphs it touched, and a removed paragraph takes its share out of the totals. A change of
// many paragraphs (a load) reads their text a window of some thousand characters at a time
// instead of one string per paragraph.

#include <QObject>
#include <QStringView>

#include <vector>

class QTextDocument;

namespace ru4 {

class TextCounts : public QObject {
    Q_OBJECT
public:
    explicit TextCounts(QTextDocument *document);
    ~TextCounts() override;

    qint64 characters() const;
    qint64 words() const;

    // The figures of text on its way into the document, counted as it passes: a plain load
    // feeds its text to a tally and hands the tally over with endLoad, instead of having every
    // paragraph read back from the document.
    class Tally {
    public:
        void add(QStringView text);  // LF, U+2029 and the frame marks end a paragraph, as in the document

    private:
        friend class TextCounts;
        std::vector<int> shares_;
        int share_ = 0;
        qsizetype length_ = 0;
        bool blank_ = false;
    };
    // Between the two, changes are not followed; endLoad gives every paragraph of the document
    // its share from the tally (or, should the tally not fit the document, reads them all).
    void beginLoad();
    void endLoad(Tally tally);

    // The same word count computed on a plain string (whole text with CR LF breaks); the
    // reference for the incremental one and for callers that hold a text, not a document.
    static qint64 wordsOf(const QString &wholeText);

    struct Totals;

private:
    void onContentsChange(int position, int removed, int added);
    void rescanAll();
    void refresh(int from, int to);  // the paragraphs that meet positions from..to

    QTextDocument *document_;
    Totals *totals_;  // shared with the block data, which may outlive this object
    bool loading_ = false;
};

}  // namespace ru4
