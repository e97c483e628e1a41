/*
 * Lays out a plain-text QTextDocument with one block format and one character format, placing each
 * paragraph at the document margin plus its first line number times one fixed line height. install
 * checks the whole text with plainFrom and measures the font. documentChanged checks the edited
 * range again, and as soon as the check fails, giveBack hands the document to Qt's own layout.
 * Paragraphs from exact_ on may hold a placeholder count of one line. makeExactTo, driven by the
 * idle timer and by layOutTo/layOutAll, makes those counts true. layOut fills in single paragraphs
 * when they are painted, hit or measured. widest_ only grows, and it gives the document its width
 * when there is no page width to wrap at.
 */
#include "platform/richedit/plain_layout.h"

#include "platform/richedit/fitting_images.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimerEvent>

#include <cmath>
#include <limits>

namespace ru4 {

namespace {
constexpr qreal kNoWidth = 1e7;  // a line without a width to wrap at
}

PlainLayout::PlainLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document) {}

bool PlainLayout::isInstalled(const QTextDocument *document) {
    return qobject_cast<PlainLayout *>(document->documentLayout()) != nullptr;
}

bool PlainLayout::install(QTextDocument *document) {
    if (isInstalled(document))
        return true;
    if (!document->rootFrame()->childFrames().isEmpty())
        return false;
    auto *layout = new PlainLayout(document);
    // plainFrom compares every paragraph with this format, so it must be set first; a failed check
    // deletes the layout and leaves the document as it was.
    layout->blockFormat_ = document->firstBlock().blockFormatIndex();
    if (!layout->plainFrom(document->firstBlock(), document->lastBlock())) {
        delete layout;
        return false;
    }
    // A document of empty paragraphs leaves charFormat_ at -1, and plainFrom never measures it;
    // this call then takes the font from the first block's character format.
    layout->measure();
    // Kept so that the first documentChanged can tell how many paragraphs an edit added or
    // removed.
    layout->blocks_ = document->blockCount();
    document->setDocumentLayout(layout);
    return true;
}

void PlainLayout::measure() {
    const QTextDocument *doc = document();
    const QTextCharFormat format =
        charFormat_ >= 0 ? doc->allFormats().at(charFormat_).toCharFormat() : doc->firstBlock().charFormat();
    font_ = format.font().resolve(doc->defaultFont());
    // The cached advances were measured with the previous font.
    advances_.clear();
    // The line height comes from laying out one character with no wrap. Rounding up and a floor of
    // 1 keep the divisions in hitTest and draw finite; for example, ascent 12.3 + descent 3.1 +
    // leading 0 gives 16.
    QTextLayout probe(QStringLiteral("X"), font_);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(kNoWidth);
    probe.endLayout();
    // As Qt's document layout spaces the lines of a paragraph in one font.
    lineHeight_ = std::max<qreal>(1, std::ceil(line.ascent() + line.descent() + line.leading()));
}

void PlainLayout::uninstall(QTextDocument *document) {
    if (isInstalled(document))
        giveBack(document);
}

void PlainLayout::giveBack(QTextDocument *document) {
    {
        // With the document's signals blocked, taking the layout away is not announced; only the
        // creation of Qt's layout below is.
        const QSignalBlocker quiet(document);
        document->setDocumentLayout(nullptr);  // deletes the plain layout
    }
    // Qt's own layout, which is announced as it is made and tells the listeners of the whole
    // text (the paragraphs' own data went with the old layout).
    document->documentLayout();
    FittingImages::install(document);
}

// Walks from block through to, inclusive, or to the end if to is never reached. It fails on any
// paragraph format other than blockFormat_ and on a second character format. Example: fragments
// with formats 3, 3 and 5 adopt 3 and then fail at 5. Empty paragraphs have no fragments and never
// set the format.
bool PlainLayout::plainFrom(QTextBlock block, const QTextBlock &to) {
    for (; block.isValid(); block = block.next()) {
        if (block.blockFormatIndex() != blockFormat_)
            return false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int format = it.fragment().charFormatIndex();
            if (format == charFormat_)
                continue;
            if (charFormat_ >= 0)
                return false;
            charFormat_ = format;  // the first text: its format is the one of every line
            measure();
        }
        if (block == to)
            break;
    }
    return true;
}

void PlainLayout::documentChanged(int from, int /*charsRemoved*/, int charsAdded) {
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    // The last block holding inserted text; with nothing added, qMax keeps it at from's own block.
    // charsRemoved is not needed, because removed text leaves no formats behind.
    const QTextBlock last = doc->findBlock(qMax(from, from + charsAdded - 1));
    // Every edit of the text or of its formats makes a new revision; a change of the whole
    // document without one (a new page width or font) needs no look at the formats in use.
    const bool whole = first == doc->firstBlock() && last == doc->lastBlock();
    if (!whole || doc->revision() != revision_) {
        // A table or frame inserted by the edit fails this check even if the text's formats still
        // match.
        if (!plainFrom(first, last) || !doc->rootFrame()->childFrames().isEmpty()) {
            // giveBack has deleted this object, so nothing after it may touch a member.
            giveBack(doc);  // this layout is gone now
            return;
        }
        revision_ = doc->revision();
    }
    if (whole)
        measure();  // the document's font may have changed
    // A few paragraphs changed (typing) are laid out again at once, so that the lines below stay
    // where they are; after a large change every paragraph counts one line until it is shown.
    const bool few = last.blockNumber() - first.blockNumber() < 64 && !doc->pageSize().isNull();
    // The net change in paragraph count, used to move the exact boundary when an edit lies above
    // it.
    const int added = doc->blockCount() - blocks_;
    blocks_ = doc->blockCount();
    if (!few) {
        // Everything from the first edited paragraph on is treated as unknown. With no page size
        // nothing gets laid out, so the timer stays off.
        exact_ = std::min(exact_, first.blockNumber());
        if (!idle_.isActive() && !doc->pageSize().isNull())
            idle_.start(0, this);
    }
    else if (exact_ > first.blockNumber())
        exact_ = std::max(last.blockNumber() + 1, exact_ + added);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        b.clearLayout();
        if (few)
            layOut(b);
        else if (b.lineCount() != 1)
            b.setLineCount(1);
        if (b == last)
            break;
    }
    // documentSize reads the last paragraph's first line number, which the new counts have just
    // changed.
    emit documentSizeChanged(documentSize());
    emit update();
}

qreal PlainLayout::lineWidth() const {
    const qreal page = document()->pageSize().width();
    // 0 means no wrap (no page width). Otherwise the result is the page width less both margins,
    // at least 1; for example, page 600 and margin 4 give 592.
    return page > 0 ? std::max<qreal>(1, page - 2 * document()->documentMargin()) : 0;
}

qreal PlainLayout::top(const QTextBlock &block) const {
    // This is only as exact as the line counts of the paragraphs above, which may still be
    // placeholders.
    return document()->documentMargin() + block.firstLineNumber() * lineHeight_;
}

// The lines are stacked at multiples of lineHeight_, not at each line's own height, so that
// heights add up the way top() and documentSize assume. It is const, yet it raises widest_ and
// writes the block's line count through a copy of the handle.
void PlainLayout::layOut(const QTextBlock &block) const {
    QTextLayout *tl = block.layout();
    const qreal width = lineWidth();
    QTextOption option = document()->defaultTextOption();
    if (width <= 0)
        option.setWrapMode(QTextOption::NoWrap);
    tl->setTextOption(option);
    tl->beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : kNoWidth);
        line.setPosition(QPointF(0, lines * lineHeight_));
        widest_ = std::max(widest_, line.naturalTextWidth());
        ++lines;
    }
    tl->endLayout();
    QTextBlock b = block;
    // At least one line, so an empty paragraph still takes one line height, as top() and
    // documentSize count it.
    if (b.lineCount() != std::max(1, lines))
        b.setLineCount(std::max(1, lines));
    // Set last, at the margin and the paragraph's top; draw paints at offset (0, 0) and relies on
    // this position.
    tl->setPosition(QPointF(document()->documentMargin(), top(block)));
}

QRectF PlainLayout::blockBoundingRect(const QTextBlock &block) const {
    if (!block.isValid())
        return {};
    QTextLayout *tl = block.layout();
    // The first query lays a paragraph out. Later queries only move it, because counts above it
    // may have changed since.
    if (tl->lineCount() == 0)
        layOut(block);
    else
        tl->setPosition(QPointF(document()->documentMargin(), top(block)));
    const qreal width = lineWidth() > 0 ? lineWidth() : widest_;
    return QRectF(tl->position(), QSizeF(width, std::max(1, tl->lineCount()) * lineHeight_));
}

QSizeF PlainLayout::documentSize() const {
    const QTextDocument *doc = document();
    const QTextBlock last = doc->lastBlock();
    const int lines = last.firstLineNumber() + std::max(1, last.lineCount());
    const qreal margin = doc->documentMargin();
    // Without wrap the width is the widest line laid out so far, so it can grow as more paragraphs
    // are laid out.
    const qreal width = lineWidth() > 0 ? doc->pageSize().width() : widest_ + 2 * margin;
    return QSizeF(width, lines * lineHeight_ + 2 * margin);
}

// The same rectangle for any frame: the check in install and documentChanged keeps the root frame
// the only one.
QRectF PlainLayout::frameBoundingRect(QTextFrame *) const { return QRectF(QPointF(0, 0), documentSize()); }

int PlainLayout::pageCount() const { return 1; }

int PlainLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const {
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    // A point on the border of two lines belongs to the upper one, as in Qt's document layout.
    const int number = std::max(0, int(std::ceil((point.y() - margin) / lineHeight_)) - 1);
    QTextBlock block = doc->findBlockByLineNumber(number);
    const bool below = !block.isValid();
    if (below)
        block = doc->lastBlock();
    const QRectF rect = blockBoundingRect(block);
    QTextLayout *tl = block.layout();
    if (tl->lineCount() == 0)
        return block.position();
    const int index = below ? tl->lineCount() - 1 : qBound(0, number - block.firstLineNumber(), tl->lineCount() - 1);
    const QTextLine line = tl->lineAt(index);
    const qreal x = point.x() - rect.left();
    // An exact hit must fall inside the line's text rectangle; a point below the text or in the
    // top margin never counts.
    if (accuracy == Qt::ExactHit) {
        const qreal y = point.y() - rect.top();
        if (below || point.y() < margin || x < line.x() || x > line.x() + line.naturalTextWidth() || y < line.y() ||
            y > line.y() + line.height())
            return -1;
    }
    return block.position() + line.xToCursor(x);
}

void PlainLayout::draw(QPainter *painter, const PaintContext &context) {
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const QRectF clip = context.clip;
    // The caret width comes from the layout's dynamic property, and is 1 when it is unset.
    const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
    const qreal widest = widest_;
    // Painting starts at the paragraph holding the clip's top line and stops at the first
    // paragraph whose top is below the clip.
    QTextBlock block = clip.isValid()
                           ? doc->findBlockByLineNumber(std::max(0, int(std::floor((clip.top() - margin) / lineHeight_))))
                           : doc->firstBlock();
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block);
        if (clip.isValid() && rect.top() > clip.bottom())
            break;
        if (!block.isVisible())
            continue;
        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> ranges;
        for (const Selection &selection : context.selections) {
            const int from = selection.cursor.selectionStart() - start;
            const int to = selection.cursor.selectionEnd() - start;
            // The selection is clipped to this paragraph. Example: a paragraph at 100 with length
            // 20 and a selection from 95 to 110 give the range 0 to 10.
            if (from < length && to > 0 && to > from) {
                QTextLayout::FormatRange range;
                range.start = std::max(0, from);
                range.length = std::min(to, length) - range.start;
                range.format = selection.format;
                ranges.append(range);
            }
        }
        QTextLayout *tl = block.layout();
        tl->draw(painter, QPointF(0, 0), ranges, clip.isValid() ? clip : QRectF());
        // A selected paragraph break shows as a blank's width after the last line.
        for (const Selection &selection : context.selections) {
            // The position of this paragraph's break. The last paragraph has none, hence the check
            // on next().
            const int breakAt = start + length - 1;
            if (block.next().isValid() && selection.cursor.selectionStart() <= breakAt &&
                selection.cursor.selectionEnd() > breakAt && selection.format.hasProperty(QTextFormat::BackgroundBrush) &&
                tl->lineCount() > 0) {
                const QTextLine line = tl->lineAt(tl->lineCount() - 1);
                const QRectF mark(tl->position() + QPointF(line.naturalTextWidth(), line.y()),
                                  QSizeF(QFontMetricsF(font_).horizontalAdvance(u' '), line.height()));
                painter->fillRect(mark, selection.format.background());
            }
        }
        const int caret = context.cursorPosition;
        // The caret may sit on the break position too, at the end of the paragraph's text.
        if (caret >= start && caret < start + length)
            tl->drawCursor(painter, QPointF(0, 0), caret - start, cursorWidth);
    }
    painter->restore();
    // Painting can lay out wider unwrapped lines; the snapshot taken before painting tells whether
    // the width grew.
    if (widest_ > widest && lineWidth() <= 0)
        emit documentSizeChanged(documentSize());
}

bool PlainLayout::surelyOneLine(QStringView text, qreal width, qreal tab) const {
    // Laid out or not, a paragraph whose characters side by side take well less than the line
    // is one line: no wrap, and no line separator, which breaks a line anywhere.
    const qreal room = width > 0 ? width * 0.9 : std::numeric_limits<qreal>::max();
    qreal sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::LineSeparator || c.isSurrogate())
            return false;
        if (width <= 0)
            continue;
        if (u == u'\t') {
            sum += tab;
        } else {
            if (advances_.empty())
                advances_.assign(0x10000, -1);
            float &advance = advances_[u];
            if (advance < 0)
                advance = float(QFontMetricsF(font_).horizontalAdvance(c));
            sum += advance;
        }
        if (sum > room)
            return false;
    }
    return true;
}

void PlainLayout::makeExactTo(const QTextBlock &to) {
    const qreal widest = widest_;
    const QTextDocument *doc = document();
    const int last = to.blockNumber();
    // Paragraphs from exact_ to the one before to are settled: either one line, or laid out.
    if (exact_ < last) {
        // Asking a paragraph for its layout would make one: those on screen have theirs already.
        const qreal width = lineWidth();
        const qreal tab =
            std::max<qreal>(doc->defaultTextOption().tabStopDistance(), QFontMetricsF(font_).averageCharWidth());
        // The text is read a window of many paragraphs at a time.
        constexpr int kWindow = 1 << 16;
        QTextCursor reader(const_cast<QTextDocument *>(doc));
        QString window;
        int windowStart = 0, windowEnd = -1;
        QTextBlock b = doc->findBlockByNumber(exact_);
        int position = b.position();
        for (int number = exact_; b.isValid() && number < last; position += b.length(), b = b.next(), ++number) {
            const int end = position + b.length() - 1;  // the paragraph's text, without its break
            if (end > windowEnd) {
                windowStart = position;
                // A window spans at least to this paragraph's end and otherwise about 65536
                // characters, never past the last character.
                windowEnd = std::max(end, std::min(doc->characterCount() - 1, position + kWindow));
                reader.setPosition(windowStart);
                reader.setPosition(windowEnd, QTextCursor::KeepAnchor);
                window = reader.selectedText();
                // If the text read does not match the span in length, offsets into it would be
                // wrong. This paragraph then takes its own text(), and the next one reads a new
                // window.
                if (window.size() != windowEnd - windowStart)
                    windowEnd = -1;  // read per paragraph
            }
            const QString own = windowEnd >= end ? QString() : b.text();
            const QStringView text =
                windowEnd >= end ? QStringView(window).sliced(position - windowStart, end - position) : QStringView(own);
            if (surelyOneLine(text, width, tab)) {
                if (b.lineCount() != 1)
                    b.setLineCount(1);
            } else {
                layOut(b);
            }
        }
        exact_ = last;
    }
    if (to.layout()->lineCount() == 0)
        layOut(to);
    // With wrap, the counts just settled can change the height even when no line got wider.
    if (widest_ > widest || lineWidth() > 0)
        emit documentSizeChanged(documentSize());
}

void PlainLayout::timerEvent(QTimerEvent *event) {
    if (event->timerId() != idle_.timerId())
        return QAbstractTextDocumentLayout::timerEvent(event);
    // Each tick settles at most this many paragraphs. The timer stops at the last paragraph or
    // when the page size is null, as it is under the editor's LayoutHold.
    constexpr int kStretch = 20000;  // paragraphs: a few milliseconds
    const QTextDocument *doc = document();
    const int last = doc->blockCount() - 1;
    if (doc->pageSize().isNull() || exact_ >= last) {
        idle_.stop();
        return;
    }
    makeExactTo(doc->findBlockByNumber(std::min(last, exact_ + kStretch)));
}

void PlainLayout::layOutAll(const QTextDocument *document) { layOutTo(document, document->lastBlock()); }

void PlainLayout::layOutTo(const QTextDocument *document, const QTextBlock &to) {
    // This does nothing when another layout is installed.
    if (auto *layout = qobject_cast<PlainLayout *>(document->documentLayout()))
        layout->makeExactTo(to);
}

}  // namespace ru4
