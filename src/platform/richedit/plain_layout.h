#pragma once
// A layout for plain text in one font: every paragraph is a run of lines of the same height, so
// a paragraph's place follows from the number of lines above it, which the document keeps
// (QTextBlock::lineCount). Paragraphs are laid out only when asked about (painted, hit, measured);
// the others count one line until then, as in Qt's plain-text widget. The first change that
// brings a second format, a picture or a table into the document gives it back to Qt's
// document layout.

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QTextBlock>

#include <vector>

namespace ru4 {

class PlainLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // Read by QTextEdit: without alignment, no wrap lays out with no width at all.
    Q_PROPERTY(bool contentHasAlignment READ contentHasAlignment)
public:
    // Installs the layout when the document holds plain text only; returns whether it did.
    static bool install(QTextDocument *document);
    static bool isInstalled(const QTextDocument *document);
    // Gives the document (back) to Qt's document layout.
    static void uninstall(QTextDocument *document);
    // Makes the line counts of every paragraph exact (the display lines of the whole text).
    static void layOutAll(const QTextDocument *document);
    // Makes the line counts of the paragraphs before block exact, and lays block out.
    static void layOutTo(const QTextDocument *document, const QTextBlock &block);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    bool contentHasAlignment() const { return false; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    // While the program is idle the line counts are made exact a stretch at a time, so that the
    // first jump far down (Ctrl+End, with the caret line on the status bar) finds them so.
    void timerEvent(QTimerEvent *event) override;

private:
    explicit PlainLayout(QTextDocument *document);
    bool plainFrom(QTextBlock from, const QTextBlock &to);
    void measure();  // the font and line height of the text
    bool surelyOneLine(QStringView text, qreal width, qreal tab) const;
    void makeExactTo(const QTextBlock &block);
    void layOut(const QTextBlock &block) const;
    qreal top(const QTextBlock &block) const;
    qreal lineWidth() const;
    static void giveBack(QTextDocument *document);

    qreal lineHeight_ = 0;
    int blockFormat_ = -1;
    int charFormat_ = -1;
    int revision_ = -1;  // the document's revision when the formats in use were last looked at
    mutable qreal widest_ = 0;
    // The paragraphs before this one count their lines exactly (laid out, or surely one line).
    int exact_ = 0;
    int blocks_ = 1;  // the number of paragraphs at the last change
    QBasicTimer idle_;
    QFont font_;
    mutable std::vector<float> advances_;  // of each character of the first plane, once measured
};

}  // namespace ru4
