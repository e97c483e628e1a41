#include "platform/richedit/rich_edit.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/richedit/fitting_images.h"
#include "platform/richedit/link_highlighter.h"
#include "platform/richedit/plain_layout.h"
#include "platform/richedit/tab_leaders.h"
#include "platform/richedit/text_counts.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"
#include "platform/textformat/text_properties.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QScrollBar>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace ru4 {

namespace {

// Writes text with CR LF and CR made LF to out (which may be text's own storage: it never runs
// ahead of the reading). afterCr says that the character before text was a CR, whose LF, when
// text starts with one, is dropped; it is updated for the next piece.
qsizetype writeBreaksAsLf(const QChar *text, qsizetype size, QChar *out, bool &afterCr) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == u'\r';
        out[n++] = afterCr ? QChar(u'\n') : text[i];
    }
    return n;
}

}  // namespace

QString normalizeBreaks(QString text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    bool afterCr = false;
    QChar *data = text.data();
    text.truncate(writeBreaksAsLf(data, text.size(), data, afterCr));
    return text;
}

RichEdit::RichEdit(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFrameShape(QFrame::StyledPanel);
    setLineWidth(0);
    setLayoutDirection(Qt::LeftToRight);
    // Without stops of its own a tab goes to the next half inch, as in RTF documents.
    setTabStopDistance(text::pointsToUnits(36));
    document()->setUndoRedoEnabled(true);
    if (linesForNew_)
        PlainLayout::install(document());
    // When a plain document goes over to Qt's layout (its first formatting), the new layout starts
    // empty and grows: the view would be left wherever the shrunken scroll range put it. The
    // caret, where the formatting was just applied, is brought back into view.
    connect(document(), &QTextDocument::documentLayoutChanged, this, [this] {
        if (!PlainLayout::isInstalled(document()))
            QMetaObject::invokeMethod(this, [this] { ensureCursorVisible(); }, Qt::QueuedConnection);
    });
    counts_ = new TextCounts(document());
    // Word wrap never needs a horizontal scroll bar: a picture wider than the text area is
    // drawn to its width, and a run of text longer than a line breaks where it must.
    FittingImages::install(document());
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewport()->setMouseTracking(true);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEdit::emitSelectionChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichEdit::emitSelectionChange);
    connect(this, &QTextEdit::textChanged, this, &RichEdit::change);
}

RichEdit::~RichEdit() = default;

void RichEdit::emitSelectionChange() {
    if (loading_)
        return;
    const QTextCursor c = textCursor();
    // One caret move may report both a position and a selection change; run the refresh once.
    const int pos = c.position();
    const int anchor = c.anchor();
    const int revision = document()->revision();
    if (pos == lastPosition_ && anchor == lastAnchor_ && revision == lastRevision_)
        return;
    lastPosition_ = pos;
    lastAnchor_ = anchor;
    lastRevision_ = revision;
    emit selectionChange();
}

// --- streams ------------------------------------------------------------------------

void RichEdit::setStreamFormatBack() { streamFormat_ = StreamFormat::RichText; }

void RichEdit::loadFromFile(const QString &path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw Error(ErrorKey::CannotOpenFile, QDir::toNativeSeparators(path), QFileInfo(path).isDir() ? QStringLiteral("It is a folder.") : file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(ErrorKey::CannotReadFile, path, file.errorString());
    loadFromStream(data);
}

void RichEdit::loadFromStream(const QByteArray &data) {
    const bool plain = streamFormat_ == StreamFormat::PlainText;
    QString limit;
    if (selectionMode_) {
        QTextCursor c = textCursor();
        c.beginEditBlock();
        if (plain)
            c.insertText(normalizeBreaks(decodePlainText(data)));
        else
            limit = rtf::insert(c, data);
        c.endEditBlock();
        setTextCursor(c);
    } else if (plain) {
        PlainTextDecoder decoder(data);
        PlainLoad load(*this);
        // Decoded a piece at a time: the document holds the text, nothing else holds all of it.
        const QByteArrayView bytes(data);
        qsizetype at = decoder.markLength();
        while (at < bytes.size()) {
            const qsizetype size = qMin(kPlainLoadPiece, bytes.size() - at);
            const qsizetype used = load.addBytes(decoder, bytes.sliced(at, size), at + size == bytes.size());
            if (used < 0) {
                load.startAgain();
                at = decoder.markLength();
                continue;
            }
            at += used;
        }
        plainOrigin_ = decoder.format();  // before the listeners hear of the load
        load.finish();
    } else {
        loading_ = true;
        try {
            LayoutHold hold(document());
            limit = rtf::load(document(), data);
        } catch (...) {
            loading_ = false;
            throw;
        }
        loading_ = false;
        // A document past the reader's limits is not shown in part: a part saved again
        // would lose the rest without a word.
        if (!limit.isEmpty())
            document()->clear();
        plainOrigin_.reset();
        markLoaded();
    }
    if (plain)
        setStreamFormatBack();
    if (!limit.isEmpty())
        throw Error(ErrorKey::TooLargeToOpen, limit);
}

void RichEdit::markLoaded() {
    caretToStartAfterLoad();
    announceLoaded();
}

void RichEdit::caretToStartAfterLoad() {
    // The load pushed the caret along to the end of the text; taking it back to the start
    // asks where it was, which without the hold would lay out the whole text at once.
    const bool loading = loading_;
    loading_ = true;
    std::optional<LayoutHold> hold;
    if (!document()->pageSize().isNull())
        hold.emplace(document());
    setTextCursor(QTextCursor(document()));
    loading_ = loading;
}

void RichEdit::announceLoaded() {
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    emitSelectionChange();
    // The text changed while the history and the modified flag still said otherwise; the
    // listeners see the loaded state once more.
    emit change();
}

RichEdit::LayoutHold::LayoutHold(QTextDocument *document) : document_(document), page_(document->pageSize()) {
    document_->setPageSize(QSizeF(0, 0));
}

RichEdit::LayoutHold::~LayoutHold() { document_->setPageSize(page_); }

RichEdit::PlainLoad::PlainLoad(RichEdit &editor) : editor_(editor) {
    QTextDocument *doc = editor.document();
    editor_.loading_ = true;
    // No history of the load itself: it would hold a second copy of the text.
    undo_ = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    hold_.emplace(doc);
    // One change for the whole text, the clearing included: the layout and the listeners hear
    // of it once, at the end, as a new document (which the layout lays out lazily, a part at a
    // time, instead of as one edit at once).
    cursor_ = QTextCursor(doc);
    cursor_.beginEditBlock();
    doc->clear();
    // Plain text is laid out line by line, only where it is shown, until it gains formatting.
    // Installed while the document is empty: a new layout forgets what the paragraphs hold.
    PlainLayout::install(doc);
    // The counts take their figures from the text as it goes in, not from the document after.
    editor_.counts_->beginLoad();
    buffer_.reserve(PlainTextDecoder::room(kPlainLoadPiece));
}

RichEdit::PlainLoad::~PlainLoad() {
    if (!finished_) {
        try {
            finish();
        } catch (...) {
        }
    }
}

void RichEdit::PlainLoad::flush() {
    if (buffer_.isEmpty())
        return;
    tally_.add(buffer_);
    cursor_.insertText(buffer_);
    buffer_.truncate(0);  // keeps its room for the next piece
}

void RichEdit::PlainLoad::add(QStringView piece) {
    const qsizetype at = buffer_.size();
    buffer_.resize(at + piece.size());
    buffer_.truncate(at + writeBreaksAsLf(piece.data(), piece.size(), buffer_.data() + at, afterCr_));
    if (buffer_.size() >= kPlainLoadPiece)
        flush();
}

qsizetype RichEdit::PlainLoad::addBytes(PlainTextDecoder &decoder, QByteArrayView piece, bool last) {
    // Decoded straight into the buffer, and its breaks made LF there.
    const qsizetype at = buffer_.size();
    buffer_.resize(at + PlainTextDecoder::room(piece.size()));
    QChar *text = buffer_.data() + at;
    const PlainTextDecoder::Step step = decoder.decode(piece, last, text);
    if (step.startAgain) {
        buffer_.truncate(at);
        return -1;
    }
    buffer_.truncate(at + writeBreaksAsLf(text, step.units, text, afterCr_));
    if (buffer_.size() >= kPlainLoadPiece)
        flush();
    return step.bytes;
}

void RichEdit::PlainLoad::startAgain() {
    buffer_.truncate(0);
    afterCr_ = false;
    tally_ = TextCounts::Tally();
    cursor_.select(QTextCursor::Document);
    cursor_.removeSelectedText();
}

void RichEdit::PlainLoad::finish() {
    if (finished_)
        return;
    finished_ = true;
    flush();
    cursor_.endEditBlock();
    editor_.counts_->endLoad(std::move(tally_));
    editor_.document()->setUndoRedoEnabled(undo_);
    editor_.caretToStartAfterLoad();  // still under the hold
    hold_.reset();
    editor_.loading_ = false;
    editor_.announceLoaded();
}

QByteArray RichEdit::plainBytes(const QString &text) const {
    PlainTextFormat format = plainTextFormat();
    // Nothing becomes '?': text that Windows-1250 cannot hold is written as UTF-8. (The save
    // commands ask the user before they get here.)
    if (!canEncode(text, format.charset))
        format = PlainTextFormat{Charset::Utf8, false, format.lineBreak};
    return encodePlainText(text, format);
}

QByteArray RichEdit::saveToStream() {
    QByteArray out;
    if (streamFormat_ == StreamFormat::PlainText) {
        out = plainBytes(selectionMode_ ? selText() : wholeText());
        setStreamFormatBack();
    } else {
        out = selectionMode_ ? rtf::saveSelection(textCursor()) : rtf::save(document());
    }
    return out;
}

void RichEdit::saveToFile(const QString &path) {
    const QByteArray data = saveToStream();
    files::checkTarget(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(ErrorKey::CannotCreateFile, path, file.errorString());
    if (!files::writeAll(file, data) || !file.flush() || !file.commit())
        throw Error(ErrorKey::CannotWriteFile, path, file.errorString());
}

// --- line list ------------------------------------------------------------------------

bool RichEdit::wordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }

// Display lines exist only while the editor is shown and wraps; otherwise a line is a paragraph.
bool RichEdit::displayLines() const { return wordWrap() && isVisible(); }

void RichEdit::setWordWrap(bool on) { setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }

void RichEdit::layOutAll() const {
    if (PlainLayout::isInstalled(document()))
        PlainLayout::layOutAll(document());
    else
        document()->documentLayout()->documentSize();  // lays out every paragraph not laid out yet
}

void RichEdit::layOutTo(const QTextBlock &block) const {
    if (PlainLayout::isInstalled(document()))
        PlainLayout::layOutTo(document(), block);
    else
        document()->documentLayout()->blockBoundingRect(block);  // lays out up to this paragraph
}

int RichEdit::lineCount() const {
    const QTextDocument *doc = document();
    const bool lastEmpty = doc->lastBlock().length() <= 1;
    if (!displayLines())
        return doc->blockCount() - (lastEmpty ? 1 : 0);
    layOutAll();
    int lines = 0;
    const QTextBlock last = doc->lastBlock();
    lines = last.firstLineNumber() + qMax(1, last.lineCount());
    return lines - (lastEmpty ? 1 : 0);
}

bool RichEdit::isEmptyText() const {
    return document()->blockCount() == 1 && document()->firstBlock().length() <= 1;
}

QTextCursor RichEdit::lineCursor(int index) const {
    const QTextDocument *doc = document();
    QTextCursor c(const_cast<QTextDocument *>(doc));
    if (index < 0)
        return QTextCursor();
    if (!displayLines()) {
        const QTextBlock b = doc->findBlockByNumber(index);
        if (!b.isValid())
            return QTextCursor();
        c.setPosition(b.position());
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        return c;
    }
    layOutAll();
    const QTextBlock b = doc->findBlockByLineNumber(index);
    if (!b.isValid() || !b.layout())
        return QTextCursor();
    layOutTo(b);
    const int inBlock = index - b.firstLineNumber();
    if (b.layout()->lineCount() == 0) {
        c.setPosition(b.position());
        return c;
    }
    const QTextLine line = b.layout()->lineAt(qBound(0, inBlock, b.layout()->lineCount() - 1));
    c.setPosition(b.position() + line.textStart());
    c.setPosition(b.position() + line.textStart() + line.textLength(), QTextCursor::KeepAnchor);
    return c;
}

QString RichEdit::line(int index) const {
    const QTextCursor c = lineCursor(index);
    if (c.isNull())
        return {};
    QString t = c.selectedText();
    // A wrapped line ends with the blank the wrap broke at; so does the control's line.
    t.replace(QChar::LineSeparator, QChar(0x0B));
    return t;
}

void RichEdit::setLine(int index, const QString &text) {
    QTextCursor c = lineCursor(index);
    if (c.isNull())
        return;
    c.insertText(normalizeBreaks(text));
}

void RichEdit::addLine(const QString &text) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    const bool endsWithEmptyParagraph = document()->lastBlock().length() <= 1;
    c.beginEditBlock();
    if (endsWithEmptyParagraph) {
        c.insertText(normalizeBreaks(text));
        c.insertBlock();
    } else {
        c.insertBlock();
        c.insertText(normalizeBreaks(text));
    }
    c.endEditBlock();
}

// --- whole text, selection, caret -----------------------------------------------------

QString RichEdit::wholeText() const { return toWholeText(document()->toRawText()); }

qint64 RichEdit::textLength() const {
    // Every paragraph break counts two characters here.
    return counts_->characters() + (document()->blockCount() - 1);
}

int RichEdit::selStart() const { return textCursor().selectionStart(); }

int RichEdit::selLength() const {
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void RichEdit::setSelStart(int pos) {
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, pos, document()->characterCount() - 1));
    setTextCursor(c);
}

void RichEdit::setSelLength(int length) {
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    c.setPosition(qBound(0, start + length, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichEdit::selText() const { return toWholeText(textCursor().selectedText()); }

void RichEdit::replaceSelection(const QString &text) {
    QTextCursor c = textCursor();
    c.insertText(normalizeBreaks(text));
    setTextCursor(c);
}

int RichEdit::caretLine() const {
    const QTextCursor c = textCursor();
    const QTextBlock b = c.block();
    if (!displayLines() || !b.layout())
        return b.blockNumber();
    layOutTo(b);
    const QTextLine line = b.layout()->lineForTextPosition(c.positionInBlock());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

int RichEdit::caretColumn() const {
    const QTextCursor c = textCursor();
    const QTextBlock b = c.block();
    if (!displayLines() || !b.layout())
        return c.positionInBlock();
    layOutTo(b);
    const QTextLine line = b.layout()->lineForTextPosition(c.positionInBlock());
    return c.positionInBlock() - (line.isValid() ? line.textStart() : 0);
}

void RichEdit::selectAllText() { selectAll(); }

void RichEdit::deleteSelection() {
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        c.removeSelectedText();
        setTextCursor(c);
    }
}

void RichEdit::clearAll() {
    // Clearing is one undoable edit, as in the control.
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(QTextBlockFormat());
    c.endEditBlock();
    setTextCursor(c);
}

// --- undo and modified -----------------------------------------------------------------

bool RichEdit::canUndo() const { return document()->isUndoAvailable(); }
bool RichEdit::canRedo() const { return document()->isRedoAvailable(); }
bool RichEdit::isModified() const { return document()->isModified(); }
void RichEdit::setModified(bool modified) { document()->setModified(modified); }

// --- paragraph attributes --------------------------------------------------------------

ParagraphAttributes RichEdit::paragraph() const { return paragraphAttributes(textCursor()); }

void RichEdit::setParagraph(const ParagraphAttributes &attributes) {
    setParagraphAttributes(textCursor(), attributes);
}

bool RichEdit::canFocus() const { return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus; }

qint64 RichEdit::characterCount() const { return counts_->characters(); }
qint64 RichEdit::wordCount() const { return counts_->words(); }

// --- clipboard ---------------------------------------------------------------------------

QMimeData *RichEdit::createMimeDataFromSelection() const { return rtf::mimeDataFor(textCursor()); }

bool RichEdit::canInsertFromMimeData(const QMimeData *source) const {
    return rtf::hasRtf(*source) || QTextEdit::canInsertFromMimeData(source);
}

void RichEdit::insertFromMimeData(const QMimeData *source) {
    if (isReadOnly() || !source)
        return;
    if (!rtf::hasRtf(*source)) {
        QTextEdit::insertFromMimeData(source);  // HTML, text and pictures
        return;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
    rtf::insertMimeData(c, *source);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

// --- links ---------------------------------------------------------------------------

QString RichEdit::linkAtPoint(const QPoint &viewportPos) const {
    const QString anchor = anchorAt(viewportPos);
    if (!anchor.isEmpty())
        return anchor;
    const int pos = document()->documentLayout()->hitTest(
        viewportPos + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (pos < 0)
        return {};
    return LinkHighlighter::linkAt(document(), pos);
}

void RichEdit::keyPressEvent(QKeyEvent *event) {
    // Alt with a letter is meant for the window (menus, shortcuts), never text: Qt's editor would
    // type the letter. AltGr, which types characters on many keyboards, is not Alt here.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::AltModifier && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // Undo and redo may change the format at the caret without moving it: the selection
        // event follows all the same, so that what shows the format is refreshed.
        QTextEdit::keyPressEvent(event);
        lastRevision_ = -1;
        emitSelectionChange();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichEdit::decorateVisibleLinks() {
    // The whole visible area, not the part being painted: the set stays the same from one
    // partial paint to the next, so that a change of it (scrolling, typing) repaints once.
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF visible = QRectF(viewport()->rect()).translated(scroll);
    const QList<ExtraSelection> links = LinkHighlighter::linksIn(document(), visible);
    if (!LinkHighlighter::sameLinks(links, extraSelections()))
        setExtraSelections(links);
}

void RichEdit::paintEvent(QPaintEvent *event) {
    decorateVisibleLinks();
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-scroll);
    painter.setPen(palette().color(QPalette::Text));
    paintTabLeaders(painter, *document(), QRectF(event->rect()).translated(scroll));
}

void RichEdit::mousePressEvent(QMouseEvent *event) {
    pressedLink_ = linkAtPoint(event->position().toPoint());
    QTextEdit::mousePressEvent(event);
}

void RichEdit::mouseReleaseEvent(QMouseEvent *event) {
    QTextEdit::mouseReleaseEvent(event);
    const QString link = linkAtPoint(event->position().toPoint());
    if (!link.isEmpty() && link == pressedLink_)
        emit linkClicked(link, event->button());
    pressedLink_.clear();
}

void RichEdit::mouseMoveEvent(QMouseEvent *event) {
    QTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        viewport()->setCursor(linkAtPoint(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                                  : Qt::PointingHandCursor);
}

}  // namespace ru4
