#include "platform/richedit/text_counts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

namespace ru4 {

// Run starts: a blank whose previous character (in the whole text with one blank per
// paragraph break) is not a blank. Summed over the text they give the number of blank runs R.
// With P and Q the trimmable prefix and suffix, the words are R - R(P) - R(Q) + 1.
struct TextCounts::Totals {
    qint64 runStarts = 0;  // sum over paragraphs of their own share (see BlockFigures)
};

namespace {

inline bool isLow(QChar c) { return c.unicode() <= 32 || c == QChar::LineSeparator; }

inline QChar normalized(QChar c) {
    // A line break inside a paragraph is a control character in the whole text.
    return c == QChar::LineSeparator ? QChar(0x0B) : c;
}

// A paragraph's share: run starts at its positions 1.., plus one for the paragraph break after
// it when its last character is not a blank. The first character and the break's special cases
// at the document's ends are settled when the totals are read.
class BlockFigures : public QTextBlockUserData {
public:
    BlockFigures(std::shared_ptr<TextCounts::Totals> totals, qint64 share)
        : totals_(std::move(totals)), share_(share) {
        totals_->runStarts += share_;
    }
    ~BlockFigures() override { totals_->runStarts -= share_; }
    void setShare(qint64 share) {
        totals_->runStarts += share - share_;
        share_ = share;
    }
    bool belongsTo(const TextCounts::Totals *t) const { return totals_.get() == t; }

private:
    std::shared_ptr<TextCounts::Totals> totals_;
    qint64 share_;
};

qint64 shareOf(const QString &text) {
    qint64 n = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] == u' ' && text[i - 1] != u' ')
            ++n;
    if (!text.isEmpty() && text.back() != u' ')
        ++n;
    return n;
}

void refresh(QTextBlock block, const std::shared_ptr<TextCounts::Totals> &totals) {
    const qint64 share = shareOf(block.text());
    auto *data = static_cast<BlockFigures *>(block.userData());
    if (data && data->belongsTo(totals.get()))
        data->setShare(share);
    else
        block.setUserData(new BlockFigures(totals, share));
}

}  // namespace

TextCounts::TextCounts(QTextDocument *document)
    : QObject(document), document_(document), totals_(std::make_shared<Totals>()) {
    // The document reports its changes only once it has a layout.
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &TextCounts::onContentsChange);
    rescanAll();
}

TextCounts::~TextCounts() {
    // The block data outlives nothing it points to: the totals are shared with it.
}

void TextCounts::rescanAll() {
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next())
        refresh(b, totals_);
}

void TextCounts::onContentsChange(int position, int /*removed*/, int added) {
    QTextBlock b = document_->findBlock(position);
    const QTextBlock last = document_->findBlock(position + added);
    // New paragraphs (a split) have no figures yet; changed ones need new figures.
    while (b.isValid()) {
        refresh(b, totals_);
        if (b == last)
            break;
        b = b.next();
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
