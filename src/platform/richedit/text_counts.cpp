#include "platform/richedit/text_counts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ru4 {

// Run starts: a blank whose previous character (in the whole text with one blank per
// paragraph break) is not a blank. Summed over the text they give the number of blank runs R.
// With P and Q the trimmable prefix and suffix, the words are R - R(P) - R(Q) + 1.
//
// The totals belong to the TextCounts and to every paragraph's figures together: the document
// deletes its paragraphs (and their figures) after its child objects, so the last of them to go
// deletes the totals. One thread only, as the document.
struct TextCounts::Totals {
    qint64 runStarts = 0;  // sum over paragraphs of their own share (see BlockFigures)
    qint64 holders = 0;    // paragraph figures that point here
    bool orphaned = false; // the TextCounts is gone
    void release() {
        if (orphaned && holders == 0)
            delete this;
    }
};

namespace {

inline bool isLow(QChar c) { return c.unicode() <= 32 || c == QChar::LineSeparator; }

inline QChar normalized(QChar c) {
    // A line break inside a paragraph is a control character in the whole text.
    return c == QChar::LineSeparator ? QChar(0x0B) : c;
}

// A paragraph's share: run starts at its positions 1.., plus one for the paragraph break after
// it when its last character is not a blank. The first character and the break's special cases
// at the document's ends are settled when the totals are read. Kept small: every paragraph of
// the document has one.
class BlockFigures : public QTextBlockUserData {
public:
    BlockFigures(TextCounts::Totals *totals, int share) : totals_(totals), share_(share) {
        ++totals_->holders;
        totals_->runStarts += share_;
    }
    ~BlockFigures() override {
        totals_->runStarts -= share_;
        --totals_->holders;
        totals_->release();
    }
    void setShare(int share) {
        totals_->runStarts += share - share_;
        share_ = share;
    }
    bool belongsTo(const TextCounts::Totals *t) const { return totals_ == t; }

private:
    TextCounts::Totals *totals_;
    int share_;
};

int shareOf(QStringView text) {
    int n = 0;
    const QChar *p = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 1; i < size; ++i)
        if (p[i] == u' ' && p[i - 1] != u' ')
            ++n;
    if (size > 0 && p[size - 1] != u' ')
        ++n;
    return n;
}

void setShare(QTextBlock block, TextCounts::Totals *totals, int share) {
    auto *data = static_cast<BlockFigures *>(block.userData());
    if (data && data->belongsTo(totals))
        data->setShare(share);
    else
        block.setUserData(new BlockFigures(totals, share));
}

// The raw text of a large change is read this many characters at a time (a window small
// enough to be taken from and given back to the heap, instead of fresh pages each time).
constexpr int kWindow = 1 << 14;

}  // namespace

TextCounts::TextCounts(QTextDocument *document)
    : QObject(document), document_(document), totals_(new Totals) {
    // The document reports its changes only once it has a layout.
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &TextCounts::onContentsChange);
    rescanAll();
}

TextCounts::~TextCounts() {
    totals_->orphaned = true;
    totals_->release();
}

void TextCounts::Tally::add(QStringView text) {
    // A paragraph's share as shareOf counts it, one character at a time.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case QChar::ParagraphSeparator:
        case 0xFDD0:  // beginning and end of a frame
        case 0xFDD1:
            shares_.push_back(share_ + (length_ > 0 && !blank_ ? 1 : 0));
            share_ = 0;
            length_ = 0;
            blank_ = false;
            continue;
        case u' ':
            if (length_ > 0 && !blank_)
                ++share_;
            blank_ = true;
            break;
        default:
            blank_ = false;
            break;
        }
        ++length_;
    }
}

void TextCounts::beginLoad() { loading_ = true; }

void TextCounts::endLoad(Tally tally) {
    loading_ = false;
    tally.shares_.push_back(tally.share_ + (tally.length_ > 0 && !tally.blank_ ? 1 : 0));  // the last paragraph
    if (qsizetype(tally.shares_.size()) != document_->blockCount()) {
        rescanAll();
        return;
    }
    auto share = tally.shares_.cbegin();
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next())
        setShare(b, totals_, *share++);
}

void TextCounts::rescanAll() { refresh(0, document_->characterCount() - 1); }

void TextCounts::onContentsChange(int position, int /*removed*/, int added) {
    if (!loading_)
        refresh(position, position + added);
}

void TextCounts::refresh(int from, int to) {
    // New paragraphs (a split) have no figures yet; changed ones need new figures.
    QTextBlock b = document_->findBlock(from);
    const QTextBlock last = document_->findBlock(to);
    if (to - from < kWindow) {
        for (; b.isValid(); b = b.next()) {
            setShare(b, totals_, shareOf(b.text()));
            if (b == last)
                break;
        }
        return;
    }
    // A window of the raw text holds many paragraphs: their shares are read from it in place.
    const int documentEnd = document_->characterCount() - 1;
    QTextCursor reader(document_);
    QString window;
    int windowStart = 0;
    int windowEnd = -1;
    for (; b.isValid(); b = b.next()) {
        const int start = b.position();
        const int end = start + b.length() - 1;  // the paragraph's text, without its break
        if (end > windowEnd) {
            windowStart = start;
            windowEnd = qMin(documentEnd, qMax(end, start + kWindow));
            reader.setPosition(windowStart);
            reader.setPosition(windowEnd, QTextCursor::KeepAnchor);
            // A selection that meets a table grows to whole cells; such text is read per paragraph.
            if (reader.selectionStart() == windowStart && reader.selectionEnd() == windowEnd)
                window = reader.selectedText();
            else
                windowEnd = -1;
        }
        setShare(b, totals_,
                 windowEnd >= end ? shareOf(QStringView(window).sliced(start - windowStart, end - start))
                                  : shareOf(b.text()));
        if (b == last)
            break;
    }
}

qint64 TextCounts::characters() const { return qMax(0, document_->characterCount() - 1); }

qint64 TextCounts::words() const {
    const QTextBlock first = document_->firstBlock();
    const QTextBlock lastBlock = document_->lastBlock();
    qint64 runs = totals_->runStarts;
    // The last paragraph has no break after it.
    const QString lastText = lastBlock.text();
    if (!lastText.isEmpty() && lastText.back() != u' ')
        --runs;
    // The first character of a paragraph follows a break (a blank), so it never starts a run,
    // except at the very start of the text.
    const QString firstText = first.text();
    if (!firstText.isEmpty() && firstText.front() == u' ')
        ++runs;
    if (firstText.isEmpty() && first != lastBlock)
        ++runs;  // the break after an empty first paragraph is the text's first character

    // Runs inside the trimmable prefix: walk forward over low characters.
    qint64 prefixRuns = 0;
    bool prevBlank = false;
    bool foundCore = false;
    for (QTextBlock b = first; b.isValid() && !foundCore; b = b.next()) {
        const QString t = b.text();
        for (const QChar c0 : t) {
            const QChar c = normalized(c0);
            if (!isLow(c)) {
                foundCore = true;
                break;
            }
            if (c == u' ' && !prevBlank)
                ++prefixRuns;
            prevBlank = c == u' ';
        }
        if (!foundCore && b != lastBlock) {  // the paragraph break is a blank
            if (!prevBlank)
                ++prefixRuns;
            prevBlank = true;
        }
    }
    if (!foundCore)
        return 0;

    // Runs inside the trimmable suffix: walk backward; count a run where it starts, i.e. where
    // a blank has a non-blank (or the core) before it.
    qint64 suffixRuns = 0;
    bool inRun = false;
    bool reachedCore = false;
    for (QTextBlock b = lastBlock; b.isValid() && !reachedCore; b = b.previous()) {
        const QString t = b.text();
        if (b != lastBlock) {  // the break after this paragraph
            inRun = true;
        }
        for (qsizetype i = t.size() - 1; i >= 0; --i) {
            const QChar c = normalized(t[i]);
            if (!isLow(c)) {
                reachedCore = true;
                break;
            }
            if (c == u' ') {
                inRun = true;
            } else {
                if (inRun)
                    ++suffixRuns;
                inRun = false;
            }
        }
    }
    if (inRun)
        ++suffixRuns;  // the run that touches the core starts right after it
    return runs - prefixRuns - suffixRuns + 1;
}

qint64 TextCounts::wordsOf(const QString &wholeText) {
    QString t = wholeText;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    qsizetype b = 0, e = t.size();
    while (b < e && t[b].unicode() <= 32)
        ++b;
    while (e > b && t[e - 1].unicode() <= 32)
        --e;
    if (b == e)
        return 0;
    qint64 count = 0;
    bool gap = false;
    for (qsizetype i = b; i <= e; ++i) {
        const bool blank = i == e || t[i] == u' ';
        if (blank && !gap) {
            ++count;
            gap = true;
        } else if (!blank) {
            gap = false;
        }
    }
    return count;
}

}  // namespace ru4
