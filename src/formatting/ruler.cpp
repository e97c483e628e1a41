/*
 * Draws a centimetre ruler strip with three indent markers and turns marker drags into paragraph
 * indents. Through the workspace hooks it installs, the Ruler places the markers from the active
 * editor's paragraph attributes, mapping indents to strip x by way of the editor's formatting
 * rectangle. A mouse-down opens a DragLine over the editor's viewport, each move hides the line,
 * moves the marker and shows the line again, and mouse-up removes the line and writes the indent
 * through changeParagraphs.
 */
#include "formatting/ruler.h"

#include "documents/workspace.h"
#include "formatting/para_commands.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <qdrawutil.h>

namespace ru4 {

namespace {

// The line over the editor while a marker is dragged: a dotted vertical line that inverts what
// lies under it, so it shows on any ground.
class DragLine : public QWidget {
public:
    // The line ignores the mouse and paints no background, so the editor beneath stays visible and
    // keeps its input. It covers the whole viewport and sits above the viewport's other children.
    explicit DragLine(QWidget *viewport) : QWidget(viewport) {
        setObjectName(QStringLiteral("RulerDragLine"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(viewport->rect());
        raise();
        show();
    }
    void setLine(int x, bool visible) {
        x_ = x;
        visible_ = visible;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!visible_)
            return;
        QPainter p(this);
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(pen);
        // NotDestination inverts each pixel under the pen, whatever its colour.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.drawLine(x_, 0, x_, height());
    }

private:
    int x_ = 0;
    bool visible_ = false;
};

// This is the number of pixels per centimetre at 96 pixels per inch, about 37.8.
constexpr double kPixelsPerCentimetre = 96.0 / 2.54;

}  // namespace

// --- markers --------------------------------------------------------------------------------

RulerMarker::RulerMarker(MarkerKind kind, QWidget *parent) : QWidget(parent), kind_(kind) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    // Each kind starts on its own row: FirstInd at y 2, LeftInd at y 12 and RightInd at y 13.
    // placeMarkers later moves them only along x.
    switch (kind) {
    case MarkerKind::FirstInd:
        setObjectName(QStringLiteral("FirstInd"));
        setGeometry(3, 2, 10, 12);
        break;
    case MarkerKind::LeftInd:
        setObjectName(QStringLiteral("LeftInd"));
        setGeometry(3, 12, 10, 12);
        break;
    case MarkerKind::RightInd:
        setObjectName(QStringLiteral("RightInd"));
        setGeometry(475, 13, 9, 12);
        break;
    }
}

void RulerMarker::paintEvent(QPaintEvent *) {
    // An arrow with a head 3/5 of the marker's height: down for the first line, up for the
    // others; the right one is outlined.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = palette().color(QPalette::WindowText);
    // For the 10 by 12 FirstInd, w is 9, h is 11, mid is 4, stemHalf is 1 and headDepth is 6. The
    // stem spans x 3 to 6 down to y 5, and the head narrows from x 0 to 9 at y 5 to x 4 and 5 at y
    // 11. RightInd is 9 wide, so w is 8, stemHalf is 0 and the even w gives a single-pixel tip.
    const int w = width() - 1, h = height() - 1;
    const int mid = w / 2;
    const int stemHalf = w >= 9 ? 1 : 0;
    const int headDepth = (h * 3) / 5;
    QPolygon arrow;
    if (kind_ == MarkerKind::FirstInd) {
        const int headTop = h - headDepth;
        arrow << QPoint(mid - stemHalf, 0) << QPoint(mid + stemHalf + 1, 0) << QPoint(mid + stemHalf + 1, headTop)
              << QPoint(w, headTop) << QPoint(mid + (w % 2), h) << QPoint(mid, h) << QPoint(0, headTop)
              << QPoint(mid - stemHalf, headTop);
    } else {
        const int headBottom = headDepth;
        arrow << QPoint(mid, 0) << QPoint(mid + (w % 2), 0) << QPoint(w, headBottom)
              << QPoint(mid + stemHalf + 1, headBottom) << QPoint(mid + stemHalf + 1, h) << QPoint(mid - stemHalf, h)
              << QPoint(mid - stemHalf, headBottom) << QPoint(0, headBottom);
    }
    p.setPen(ink);
    if (kind_ == MarkerKind::RightInd)
        p.setBrush(palette().color(QPalette::Base));
    else
        p.setBrush(ink);
    p.drawPolygon(arrow);
}

void RulerMarker::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    emit mouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void RulerMarker::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    emit mouseMove(event->modifiers(), pos.x(), pos.y());
}

void RulerMarker::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    emit mouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

// --- strip ----------------------------------------------------------------------------------

RulerStrip::RulerStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("JvRuler1"));
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    setFont(font);
}

void RulerStrip::setCaption(const QString &caption) {
    caption_ = caption;
    update();
}

void RulerStrip::setRulerLineWidth(int width) {
    line_.setWidth(std::max(0, width));
    update();
}

void RulerStrip::resizeEvent(QResizeEvent *) { emit resized(); }

void RulerStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    // A border of one pixel and a lowered inner bevel.
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    qDrawShadePanel(&p, rect().adjusted(1, 1, -1, -1), pal, true, 1);

    // The caption: a bar at each default tab position.
    if (!caption_.isEmpty()) {
        p.setPen(pal.color(QPalette::Midlight).darker(115));
        QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
        // The tab stop distance is eight average character widths, so each tab-bar pair of the
        // caption draws one bar at each stop.
        option.setTabStopDistance(8 * p.fontMetrics().averageCharWidth());
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(QRectF(rect().adjusted(2, 2, -2, -2)), caption_, option);
    }

    // Graduations in centimetres from the strip's left edge: a tick every half centimetre and
    // the figure at every whole one.
    QFont figures = font();
    figures.setPixelSize(9);
    p.setFont(figures);
    p.setPen(pal.color(QPalette::WindowText));
    const QFontMetrics fm(figures);
    for (int half = 1;; ++half) {
        // half counts half centimetres. Half 1 gives x 19, which is a tick, and half 2 gives x 38
        // with the figure 1 centred on it. Drawing stops 2 pixels short of the right edge.
        const int x = int(half * kPixelsPerCentimetre / 2 + 0.5);
        if (x >= width() - 2)
            break;
        if (half % 2) {
            p.drawLine(x, 17, x, 19);
        } else {
            const QString n = QString::number(half / 2);
            p.drawText(x - fm.horizontalAdvance(n) / 2, 16 + fm.ascent(), n);
        }
    }

    // RulerLine: a bevel showing its top line.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(line_.left(), line_.top(), line_.left() + line_.width() - 1, line_.top());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(line_.left(), line_.top() + 1, line_.left() + line_.width() - 1, line_.top() + 1);
}

// --- ruler ----------------------------------------------------------------------------------

Ruler::Ruler(Workspace &ws, QWidget *panel) : QObject(panel), ws_(ws) {
    strip_ = new RulerStrip(panel);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip_);
    FirstInd = new RulerMarker(MarkerKind::FirstInd, strip_);
    LeftInd = new RulerMarker(MarkerKind::LeftInd, strip_);
    RightInd = new RulerMarker(MarkerKind::RightInd, strip_);
    connectMarker(FirstInd, &Ruler::FirstIndMouseDown, &Ruler::FirstIndMouseMove, &Ruler::FirstIndMouseUp);
    connectMarker(LeftInd, &Ruler::LeftIndMouseDown, &Ruler::LeftIndMouseMove, &Ruler::LeftIndMouseUp);
    connectMarker(RightInd, &Ruler::RightIndMouseDown, &Ruler::RightIndMouseMove, &Ruler::RightIndMouseUp);
    connect(strip_, &RulerStrip::resized, this, &Ruler::RulerResize);

    // The workspace reaches the ruler only through these hooks, and the destructor clears them
    // again so that no hook outlives the ruler.
    ws.hooks().placeRulerMarkers = [this](RichEdit &editor) { placeMarkers(editor); };
    ws.hooks().setupRuler = [this] { SetupRuler(); };
}

Ruler::~Ruler() {
    ws_.hooks().placeRulerMarkers = nullptr;
    ws_.hooks().setupRuler = nullptr;
    delete line_;
}

void Ruler::connectMarker(RulerMarker *marker,
                          void (Ruler::*down)(Qt::MouseButton, Qt::KeyboardModifiers, int, int),
                          void (Ruler::*move)(Qt::KeyboardModifiers, int, int),
                          void (Ruler::*up)(Qt::MouseButton, Qt::KeyboardModifiers, int, int)) {
    // The member handlers are bound per marker, so one connection routine serves all three kinds,
    // and each call runs through the workspace's guard.
    connect(marker, &RulerMarker::mouseDown, this, [this, down](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        ws_.guard().run([&] { (this->*down)(b, s, x, y); });
    });
    connect(marker, &RulerMarker::mouseMove, this, [this, move](Qt::KeyboardModifiers s, int x, int y) {
        ws_.guard().run([&] { (this->*move)(s, x, y); });
    });
    connect(marker, &RulerMarker::mouseUp, this, [this, up](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        ws_.guard().run([&] { (this->*up)(b, s, x, y); });
    });
}

QRect Ruler::formattingRect(const RichEdit &editor) {
    const QWidget *viewport = editor.viewport();
    // This is the viewport inset by the document margin on every side: a 500 by 300 viewport with
    // margin 4 gives a 492 by 292 rectangle at (4, 4).
    const int margin = int(editor.document()->documentMargin());
    return viewport->rect().adjusted(margin, margin, -margin, -margin);
}

int Ruler::IndentToRuler(const RichEdit &editor, int indent, bool right) const {
    // An indent becomes pixels times 4/3, computed in 64 bits, so 30 gives 40. A right indent is
    // measured back from the outer right edge, so with the rectangle above, 30 lands at viewport x
    // 456. The point then goes through the top-level window into strip coordinates.
    const int c = int((qint64(indent) * 4) / 3);
    const QRect r = formattingRect(editor);
    // Right and bottom are the edges' outer coordinates, as the text lays out up to them.
    const QPoint at = right ? QPoint(r.left() + r.width() - c, r.top() + r.height()) : QPoint(r.left() + c, r.top());
    const QWidget *top = strip_->window();
    return strip_->mapFrom(top, editor.viewport()->mapTo(top, at)).x();
}

int Ruler::RulerToIndent(const RichEdit &editor, int x, bool right) const {
    const QWidget *top = strip_->window();
    const int xe = editor.viewport()->mapFrom(top, strip_->mapTo(top, QPoint(x, 0))).x();
    const QRect r = formattingRect(editor);
    const qint64 d = right ? qint64(r.left() + r.width()) - xe : qint64(xe) - r.left();
    // This reverses IndentToRuler, multiplying by 3/4 and truncating toward zero: 41 pixels give
    // 30, and -5 give -3.
    return int((d * 3) / 4);
}

void Ruler::placeMarkers(const RichEdit &editor) {
    const ParagraphAttributes a = editor.paragraph();
    // Each marker is centred on its indent's x. The left marker stands at first plus left indent,
    // so leftIndent counts from the first-line indent.
    FirstInd->move(IndentToRuler(editor, a.firstIndent, false) - FirstInd->width() / 2, FirstInd->y());
    LeftInd->move(IndentToRuler(editor, a.firstIndent + a.leftIndent, false) - LeftInd->width() / 2, LeftInd->y());
    RightInd->move(IndentToRuler(editor, a.rightIndent, true) - RightInd->width() / 2, RightInd->y());
}

void Ruler::SetupRuler() {
    QString caption;
    for (int i = 0; i < 100; ++i)
        caption += QStringLiteral("\t|");
    strip_->setCaption(caption);
}

void Ruler::RulerResize() {
    // The ruler line spans the strip with equal room at both ends.
    strip_->setRulerLineWidth(strip_->width() - 2 * strip_->rulerLine().left());
    // The editors change size with the window: the markers follow once the layout settles.
    if (!placePending_ && !dragging_) {
        placePending_ = true;
        QTimer::singleShot(0, this, [this] {
            placePending_ = false;
            // A drag that began while the call was queued stops the placement, so the marker under
            // the mouse is not moved.
            if (RichEdit *editor = ws_.activeEditor(); editor && !dragging_)
                placeMarkers(*editor);
        });
    }
}

void Ruler::markerDown(RulerMarker *marker, Qt::MouseButton, Qt::KeyboardModifiers, int x, int) {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // Half the marker's width is the offset from its left edge to its centre, and it holds for the
    // whole drag.
    dragOffset_ = marker->width() / 2;
    // The marker's centre jumps to the mouse. x is in the marker's own coordinates, so x plus the
    // marker's x is the strip position: a 10-wide marker at 100 pressed at 7 moves to 102.
    marker->move(std::max(0, x + marker->x() - dragOffset_), marker->y());
    delete line_;
    line_ = new DragLine(editor->viewport());
    // The line starts hidden, and DrawLine toggles it, so the next call shows it.
    lineVisible_ = false;
    CalcLineOffset(marker);
    DrawLine();
    dragging_ = true;
}

void Ruler::markerMove(RulerMarker *marker, Qt::KeyboardModifiers, int x, int) {
    if (!ws_.activeEditor() || !dragging_)
        return;
    // This call hides the line at its old place, and the second DrawLine shows it at the new one.
    DrawLine();
    // The left edge is held between 0 and the strip width less twice the offset, so in a 500-wide
    // strip a 10-wide marker stops at 490.
    const int left = std::min(std::max(0, x + marker->x() - dragOffset_), strip_->width() - 2 * dragOffset_);
    marker->move(left, marker->y());
    CalcLineOffset(marker);
    DrawLine();
}

void Ruler::CalcLineOffset(QWidget *marker) {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    const QWidget *top = strip_->window();
    // The marker's left edge mapped into the viewport, plus dragOffset_, gives the marker's
    // centre, which is where the line is drawn.
    lineOffset_ = editor->viewport()->mapFrom(top, marker->mapTo(top, QPoint(0, 0))).x() + dragOffset_;
}

void Ruler::DrawLine() {
    // Each call flips visibility, so calls must pair up: an odd count leaves the line showing.
    lineVisible_ = !lineVisible_;
    if (auto *line = static_cast<DragLine *>(line_.data()))
        line->setLine(lineOffset_, lineVisible_);
}

void Ruler::endDrag() {
    dragging_ = false;
    if (lineVisible_)
        DrawLine();
    delete line_;
}

void Ruler::LeftIndMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    endDrag();
    const int first = editor->paragraph().firstIndent;
    // The new left indent is measured from the first-line indent and held so that their sum is
    // never negative. With first at 20, a marker at 50 gives 30, one at 10 gives -10 and one at -5
    // gives -20.
    const int left = std::max(-first, RulerToIndent(*editor, LeftInd->x() + dragOffset_, false) - first);
    changeParagraphs(*editor, [left](ParagraphAttributes &a) { a.leftIndent = left; });
    ws_.selectChange();
}

void Ruler::FirstIndMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    // The first indent is written first and held at 0 or more. LeftIndMouseUp then ends the drag
    // and recomputes the left indent against the new first indent, so first plus left still
    // matches where the left marker stands.
    dragging_ = false;
    const int first = std::max(0, RulerToIndent(*editor, FirstInd->x() + dragOffset_, false));
    changeParagraphs(*editor, [first](ParagraphAttributes &a) { a.firstIndent = first; });
    LeftIndMouseUp(b, s, x, y);
}

void Ruler::RightIndMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;
    endDrag();
    // Right indents are held at 0 or more and are measured back from the right edge.
    const int right = std::max(0, RulerToIndent(*editor, RightInd->x() + dragOffset_, true));
    changeParagraphs(*editor, [right](ParagraphAttributes &a) { a.rightIndent = right; });
    ws_.selectChange();
}

}  // namespace ru4
