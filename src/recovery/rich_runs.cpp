/*
 * RichRuns holds a frameless document as its formats by index, each paragraph's text and run
 * lengths, the pictures its formats name and the formats of its lists; build() replays them into a
 * new QTextDocument and plainText() joins the text. RunsTracker, a child of the document, keeps
 * such a paragraph list in step with contentsChange. It first reads the paragraphs in 4 ms timer
 * slices, then re-reads only the paragraphs each change touched, and drops the list for a fresh
 * read when a change spans more than 2000 paragraphs or cannot be mapped. length_ follows the
 * document's character count, so take() can check the list still matches before reusing it;
 * otherwise every paragraph is read at once.
 */
#include "recovery/rich_runs.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QUrl>

#include <set>

namespace ru4::recovery {

namespace {
// A change that touches more paragraphs than this is read again at the next copy instead of
// at once (a load, replace all): the change itself stays as cheap as it was.
constexpr int kMostParagraphsFollowed = 2000;
// How long one slice of the reading ahead may keep the interface thread.
constexpr int kSliceMs = 4;
}  // namespace

// Any child frame of the root frame (a table, for one) rules this way out.
bool RichRuns::canTake(const QTextDocument &document) { return document.rootFrame()->childFrames().isEmpty(); }

// One run per fragment, so the run lengths add up to the paragraph's text length, which has no
// paragraph end.
RichRuns::Paragraph RichRuns::paragraphOf(const QTextBlock &b) {
    Paragraph p;
    p.blockFormat = b.blockFormatIndex();
    p.charFormat = b.charFormatIndex();
    p.text = b.text();
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        p.runs.push_back({f.charFormatIndex(), f.length()});
    }
    return p;
}

// Without the paragraph's end; callers add 1 for each end.
qsizetype RichRuns::lengthOf(const Paragraph &paragraph) { return paragraph.text.size(); }

std::shared_ptr<RichRuns> RichRuns::take(const QTextDocument &document) {
    QVector<Paragraph> paragraphs;
    paragraphs.reserve(document.blockCount());
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        paragraphs.push_back(paragraphOf(b));
    return takeWith(document, std::move(paragraphs));
}

std::shared_ptr<RichRuns> RichRuns::takeWith(const QTextDocument &document, QVector<Paragraph> paragraphs) {
    auto r = std::make_shared<RichRuns>();
    // Paragraphs and runs hold indices into this vector, the document's own numbering of its
    // formats.
    r->formats = document.allFormats();
    r->defaultFont = document.defaultFont();
    r->rootFormat = document.rootFrame()->frameFormat();
    r->paragraphs = std::move(paragraphs);
    // Pictures and lists by the formats that name them: there are few formats, however long
    // the document is. A picture no run uses any more costs nothing in the copy.
    std::set<int> listObjects;
    for (const QTextFormat &f : r->formats) {
        if (f.isImageFormat()) {
            const QString name = f.toImageFormat().name();
            // Names seen before are looked up once, and formats without a name are passed over.
            if (name.isEmpty() || r->pictures.contains(name))
                continue;
            QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
            // A pixmap belongs to the interface thread; the writer gets an image.
            if (picture.typeId() == QMetaType::QPixmap)
                picture = picture.value<QPixmap>().toImage();
            r->pictures.insert(name, picture);
        } else if (f.isBlockFormat() && f.objectIndex() >= 0) {
            listObjects.insert(f.objectIndex());
        }
    }
    for (int index : listObjects)
        if (const auto *list = qobject_cast<const QTextList *>(document.object(index)))
            r->lists.insert(index, list->format());
    return r;
}

std::unique_ptr<QTextDocument> RichRuns::build() const {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(defaultFont);
    doc->rootFrame()->setFrameFormat(rootFormat);
    // Added before any text, so the image formats inserted below name resources the document
    // already has.
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    QTextCursor cursor(doc.get());
    QHash<int, QTextList *> madeLists;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const Paragraph &para = paragraphs[p];
        // QVector::value() gives an empty format for an index out of range rather than failing.
        QTextBlockFormat bf = formats.value(para.blockFormat).toBlockFormat();
        const int list = bf.objectIndex();
        // The index names a list object of the editor's document; this document makes its own
        // lists from lists.
        bf.clearProperty(QTextFormat::ObjectIndex);
        const QTextCharFormat cf = formats.value(para.charFormat).toCharFormat();
        // A new document already has one empty paragraph, which the first paragraph formats
        // instead of adding another.
        if (p == 0) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(cf);
        } else {
            cursor.insertBlock(bf, cf);
        }
        // The first paragraph of a list number makes the list and later ones join it, so a list
        // interrupted by other paragraphs stays one list.
        if (list >= 0 && lists.contains(list)) {
            if (QTextList *made = madeLists.value(list))
                made->add(cursor.block());
            else
                madeLists.insert(list, cursor.createList(lists.value(list).toListFormat()));
        }
        qsizetype at = 0;
        for (const Run &r : para.runs) {
            // Text "abc" with runs of 2 and 2 reaches at 4 > 3 and fails; runs that fall short
            // fail at the check below.
            if (r.length < 0 || at + r.length > para.text.size())
                return nullptr;
            cursor.insertText(para.text.mid(at, r.length), formats.value(r.format).toCharFormat());
            at += r.length;
        }
        if (at != para.text.size())
            return nullptr;
    }
    return doc;
}

QString RichRuns::plainText() const {
    // One LF between paragraphs plus their text: "ab" and "c" give 1 + 3 = 4 characters, "ab\nc".
    qsizetype size = paragraphs.isEmpty() ? 0 : paragraphs.size() - 1;
    for (const Paragraph &p : paragraphs)
        size += p.text.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += paragraphs[i].text;
    }
    for (QChar &c : out)
        if (c == QChar::LineSeparator)
            c = u'\n';
    return out;
}

// As the document's child the tracker is destroyed with it.
RunsTracker::RunsTracker(QTextDocument *document) : QObject(document), document_(document) {
    connect(document, &QTextDocument::contentsChange, this, &RunsTracker::changed);
}

RunsTracker *RunsTracker::of(QTextDocument *document) {
    // Only a direct child is looked for, so each document gets one tracker, made on first use.
    auto *tracker = document->findChild<RunsTracker *>(QString(), Qt::FindDirectChildrenOnly);
    return tracker ? tracker : new RunsTracker(document);
}

void RunsTracker::prepare() {
    // Nothing to do when the paragraphs are current or being read, or when the document has
    // frames.
    if (valid_ || reading_ || !document_ || !RichRuns::canTake(*document_))
        return;
    reading_ = true;
    paragraphs_.clear();
    length_ = 0;
    QTimer::singleShot(0, this, &RunsTracker::readSlice);
}

void RunsTracker::readSlice() {
    if (!reading_ || !document_)
        return;
    QElapsedTimer slice;
    slice.start();
    // Resumes at the first paragraph not yet read; changed() trims paragraphs_ while reading, so
    // the reading picks up from the first changed paragraph.
    QTextBlock block = document_->findBlockByNumber(int(paragraphs_.size()));
    while (block.isValid() && !slice.hasExpired(kSliceMs)) {
        paragraphs_.push_back(RichRuns::paragraphOf(block));
        // Each paragraph counts its end; the last end is taken off when reading finishes. For "ab"
        // and "c": 3 + 2 = 5, then 4, the character count 5 less its final end.
        length_ += RichRuns::lengthOf(paragraphs_.back()) + 1;
        block = block.next();
    }
    if (block.isValid()) {
        QTimer::singleShot(0, this, &RunsTracker::readSlice);
        return;
    }
    reading_ = false;
    valid_ = true;
    length_ = qMax<qsizetype>(0, length_ - 1);  // no end after the last paragraph
}

void RunsTracker::changed(int from, int removed, int added) {
    QTextDocument *doc = document_;
    if (reading_) {
        // Read again from the first paragraph the change touched.
        const int a = doc->findBlock(from).blockNumber();
        if (a >= 0 && a < paragraphs_.size()) {
            for (qsizetype i = a; i < paragraphs_.size(); ++i)
                length_ -= RichRuns::lengthOf(paragraphs_[i]) + 1;
            paragraphs_.resize(a);
        } else if (a < 0) {
            paragraphs_.clear();
            length_ = 0;
        }
        return;
    }
    if (!valid_)
        return;
    // How many paragraphs the change added (positive) or removed (negative).
    const int delta = doc->blockCount() - int(paragraphs_.size());
    const QTextBlock first = doc->findBlock(from);
    // The paragraph holding the end of the inserted text is the last one touched.
    QTextBlock last = doc->findBlock(from + added);
    if (!last.isValid())
        last = doc->lastBlock();
    if (!first.isValid()) {
        valid_ = false;
        paragraphs_.clear();
        prepare();
        return;
    }
    // The paragraphs first..last of the document now stand where first..last-delta stood:
    // what follows them is the same text, numbered delta further on.
    const int a = first.blockNumber();
    const int b = last.blockNumber();
    // Enter in paragraph 5 of 10: now 11 paragraphs, delta 1, a = 5, b = 6, oldB = 5; paragraph 5
    // is read again and 6 inserted. Joining 5 and 6 instead gives b = 5, oldB = 6: paragraph 5 is
    // read again and old 6 removed.
    const int oldB = b - delta;
    if (b < a || oldB < a - 1 || oldB >= paragraphs_.size() || b - a + 1 > kMostParagraphsFollowed) {
        // Too large to follow (a load, replace all): read again in idle time.
        valid_ = false;
        paragraphs_.clear();
        prepare();
        return;
    }
    (void)removed;
    // The last paragraph number that exists both before and after the change.
    const int common = qMin(b, oldB);
    QTextBlock block = first;
    for (int i = a; i <= common; ++i, block = block.next()) {
        RichRuns::Paragraph now = RichRuns::paragraphOf(block);
        // Both lengths leave out the paragraph end, which was already counted and is still there.
        length_ += RichRuns::lengthOf(now) - RichRuns::lengthOf(paragraphs_[i]);
        paragraphs_[i] = std::move(now);
    }
    if (b > oldB) {
        QVector<RichRuns::Paragraph> more;
        for (int i = common + 1; i <= b; ++i, block = block.next()) {
            more.push_back(RichRuns::paragraphOf(block));
            length_ += RichRuns::lengthOf(more.back()) + 1;
        }
        // Empty paragraphs are inserted and then filled by moving, so the read paragraphs are not
        // copied.
        paragraphs_.insert(common + 1, more.size(), RichRuns::Paragraph{});
        std::move(more.begin(), more.end(), paragraphs_.begin() + common + 1);
    } else if (oldB > b) {
        // Each removed paragraph takes its text and its end out of length_.
        for (int i = b + 1; i <= oldB; ++i)
            length_ -= RichRuns::lengthOf(paragraphs_[i]) + 1;
        paragraphs_.remove(b + 1, oldB - b);
    }
}

std::shared_ptr<RichRuns> RunsTracker::take() {
    QTextDocument *doc = document_;
    if (!doc)
        return nullptr;
    // The paragraphs and their ends stand for every character but the document's last end.
    if (valid_ && paragraphs_.size() == doc->blockCount() && length_ == doc->characterCount() - 1)
        return RichRuns::takeWith(*doc, paragraphs_);  // shares the paragraphs until they change
    // The next readSlice() sees reading_ false and stops.
    reading_ = false;  // the reading ahead is overtaken
    auto r = RichRuns::take(*doc);
    paragraphs_ = r->paragraphs;
    // The ends between paragraphs, then their text, as in readSlice().
    length_ = paragraphs_.isEmpty() ? 0 : paragraphs_.size() - 1;
    for (const RichRuns::Paragraph &p : paragraphs_)
        length_ += RichRuns::lengthOf(p);
    valid_ = true;
    ++fullReads_;
    return r;
}

}  // namespace ru4::recovery
