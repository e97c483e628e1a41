#pragma once
// The editor of every document tab: a QTextEdit offering the operations the program needs of
// its rich edit control, in the control's own vocabulary (stream format and mode, line list,
// selection start and length, caret line and column).
//
// Positions count one character per paragraph break; the whole text and its length use CR LF
// between paragraphs, so a break counts two there. The line list counts display lines while
// the editor wraps and paragraphs when it does not; an empty last line is not counted.

#include "platform/codepage/plain_text.h"
#include "platform/richedit/paragraph_attributes.h"
#include "platform/richedit/text_counts.h"

#include <QTextCursor>
#include <QTextEdit>

#include <optional>

namespace ru4 {

enum class StreamFormat { RichText, PlainText };

class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget *parent = nullptr);
    ~RichEdit() override;

    // A plain load lays its text out line by line (PlainLayout) until formatting comes in. With
    // this on, a new editor's empty document starts so as well (the editor behaves the same in
    // both layouts, and its tests run over both).
    static void setNewDocumentsLaidOutByLines(bool on) { linesForNew_ = on; }

    // --- stream format and mode -------------------------------------------------------
    StreamFormat streamFormat() const { return streamFormat_; }
    void setStreamFormat(StreamFormat format) { streamFormat_ = format; }
    bool selectionStreamMode() const { return selectionMode_; }
    void setSelectionStreamMode(bool on) { selectionMode_ = on; }

    // Load and save in the current stream format and mode. A plain-text load or save sets
    // the stream format back to rich text afterwards. Failures throw ru4::Error. A plain load
    // decodes the bytes by their byte-order mark, else as UTF-8 when they are valid UTF-8, else
    // as Windows-1250 (PlainTextDecoder); a whole-document plain load records that format as
    // the document's plain-text origin, and a plain save writes in it.
    void loadFromFile(const QString &path);
    void loadFromStream(const QByteArray &data);
    void saveToFile(const QString &path);
    QByteArray saveToStream();
    // The charset, mark and line breaks of the plain text the document was loaded from;
    // std::nullopt for a document of another origin (new, rich, converted).
    const std::optional<PlainTextFormat> &plainTextOrigin() const { return plainOrigin_; }
    void setPlainTextOrigin(std::optional<PlainTextFormat> origin) { plainOrigin_ = origin; }
    // What a plain save writes: the origin's format, else UTF-8 without a mark.
    PlainTextFormat plainTextFormat() const { return plainOrigin_.value_or(PlainTextFormat{}); }

    // After the whole text was replaced by a load: no undo history, not modified, the caret at
    // the start, and a change event so that listeners see that state.
    void markLoaded();

    // Keeps a document's layout out of a load: with a null page size the layout does nothing,
    // and answers questions about positions (where the caret was, what to repaint) without
    // laying anything out. Giving the page back lays the new text out as a new document: the
    // part on screen at once, the rest (Qt's layout only) a part at a time while the program is
    // idle.
    class LayoutHold {
    public:
        explicit LayoutHold(QTextDocument *document);
        ~LayoutHold();
        LayoutHold(const LayoutHold &) = delete;
        LayoutHold &operator=(const LayoutHold &) = delete;

    private:
        QTextDocument *document_;
        QSizeF page_;
    };

    // A plain load of the whole document from text that arrives in pieces (decoded as it is
    // read), so that the whole text never stands as one string beside the document. The
    // document is laid out line by line (PlainLayout) until formatting comes in. Line breaks
    // may be LF, CR LF or CR, also split between two pieces. The document is cleared when the
    // load begins; finish() (or the destructor) ends it as markLoaded() does. Selection events
    // wait until then: the caret that the inserted text pushes along is no caret the user moved.
    class PlainLoad {
    public:
        explicit PlainLoad(RichEdit &editor);
        ~PlainLoad();
        PlainLoad(const PlainLoad &) = delete;
        PlainLoad &operator=(const PlainLoad &) = delete;
        void add(QStringView piece);
        // Bytes decoded by decoder straight into the load: returns the bytes of piece consumed
        // (the rest begins the next piece), or -1 when the decoder asks to start again, which
        // startAgain() then does.
        qsizetype addBytes(PlainTextDecoder &decoder, QByteArrayView piece, bool last);
        // Empties the document and the counts, as at the beginning of the load.
        void startAgain();
        void finish();

    private:
        void flush();
        RichEdit &editor_;
        QTextCursor cursor_;
        QString buffer_;
        bool afterCr_ = false;
        bool undo_ = false;
        bool finished_ = false;
        std::optional<LayoutHold> hold_;
        TextCounts::Tally tally_;
    };
    // The pieces PlainLoad is fed with: about this many characters are inserted at a time.
    static constexpr qsizetype kPlainLoadPiece = qsizetype(1) << 20;

    // --- line list --------------------------------------------------------------------
    int lineCount() const;
    QString line(int index) const;
    void setLine(int index, const QString &text);
    void addLine(const QString &text);

    // --- whole text, selection, caret -------------------------------------------------
    QString wholeText() const;   // paragraphs separated by CR LF
    qint64 textLength() const;   // length of wholeText()
    int selStart() const;
    int selLength() const;
    void setSelStart(int pos);   // collapses the selection to pos
    void setSelLength(int length);
    QString selText() const;     // CR LF between paragraphs
    void replaceSelection(const QString &text);
    int caretLine() const;
    int caretColumn() const;
    // The line list counts no line: the only paragraph is empty. Answered without layout, as it
    // runs at every caret move.
    bool isEmptyText() const;

    void selectAllText();
    void deleteSelection();
    void clearAll();

    // --- undo and modified ------------------------------------------------------------
    bool canUndo() const;
    bool canRedo() const;
    bool isModified() const;
    void setModified(bool modified);

    // --- paragraph attributes (points) ------------------------------------------------
    ParagraphAttributes paragraph() const;
    void setParagraph(const ParagraphAttributes &attributes);

    // --- wrapping ---------------------------------------------------------------------
    bool wordWrap() const;
    void setWordWrap(bool on);

    // --- focus --------------------------------------------------------------------
    bool canFocus() const;

    // --- counts for the status bar, kept up to date as the text changes ---------------
    qint64 characterCount() const;  // whole text with each paragraph break as one character
    qint64 wordCount() const;

    // The detected or stored link at a viewport point, or an empty string.
    QString linkAtPoint(const QPoint &viewportPos) const;

signals:
    void selectionChange();  // after every caret move or selection change
    void change();           // after every change of the text
    void linkClicked(const QString &link, Qt::MouseButton button);
    void conversionProgress(int percent);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void emitSelectionChange();
    bool displayLines() const;
    // Every paragraph, or every one up to block, laid out: display line numbers are exact then.
    void layOutAll() const;
    void layOutTo(const QTextBlock &block) const;
    QTextCursor lineCursor(int index) const;  // selects the text of line index (no break)
    QByteArray plainBytes(const QString &text) const;
    void setStreamFormatBack();
    void decorateVisibleLinks();
    void caretToStartAfterLoad();
    void announceLoaded();  // the second half of markLoaded

    StreamFormat streamFormat_ = StreamFormat::RichText;
    bool selectionMode_ = false;
    std::optional<PlainTextFormat> plainOrigin_;
    TextCounts *counts_ = nullptr;
    int lastPosition_ = -1;
    int lastAnchor_ = -1;
    int lastRevision_ = -1;
    bool loading_ = false;  // a whole-document load is under way: no selection events
    QString pressedLink_;
    static inline bool linesForNew_ = false;
};

// Text conversions shared by the editor and its callers.
QString toWholeText(QString raw);  // a document's raw text with CR LF paragraph breaks
QString normalizeBreaks(QString text);  // CR LF and CR become LF, in one pass

}  // namespace ru4
