#pragma once
// The ruler above the editors: a strip graduated in centimetres with three markers for the
// paragraph's first-line, left and right indents. Dragging a marker shows a dotted line over the
// editor and, on release, sets the indent of the paragraphs of the selection.
//
// One point of indent is 4/3 pixel (96 pixels per inch), measured from the editor's formatting
// rectangle: the text area inside the document margin.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ru4 {

class RichEdit;
class Workspace;

enum class MarkerKind { FirstInd, LeftInd, RightInd };

// One marker: an arrow drawn in the window-text colour on a transparent ground.
class RulerMarker : public QWidget {
    Q_OBJECT
public:
    RulerMarker(MarkerKind kind, QWidget *parent);
    MarkerKind kind() const { return kind_; }

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MarkerKind kind_;
};

// The graduated strip that fills the ruler panel: sunken frame, the caption's bars, the
// centimetre graduations and the ruler line.
class RulerStrip : public QWidget {
    Q_OBJECT
public:
    explicit RulerStrip(QWidget *parent);
    void setCaption(const QString &caption);
    const QString &caption() const { return caption_; }
    QRect rulerLine() const { return line_; }
    void setRulerLineWidth(int width);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QString caption_;
    QRect line_{4, 12, 482, 2};  // RulerLine
};

class Ruler : public QObject {
    Q_OBJECT
public:
    // Puts the strip into panel (the main window's "Ruler") and plugs the marker placement and
    // the ruler set-up into the window's hooks.
    Ruler(Workspace &ws, QWidget *panel);
    ~Ruler() override;

    // x in ruler client coordinates of an indent in points, and back (both truncate).
    int IndentToRuler(const RichEdit &editor, int indent, bool right) const;
    int RulerToIndent(const RichEdit &editor, int x, bool right) const;
    // The editor's formatting rectangle in its viewport's coordinates.
    static QRect formattingRect(const RichEdit &editor);

    void placeMarkers(const RichEdit &editor);
    void SetupRuler();
    void RulerResize();

    void FirstIndMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { markerDown(FirstInd, b, s, x, y); }
    void LeftIndMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { markerDown(LeftInd, b, s, x, y); }
    void RightIndMouseDown(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { markerDown(RightInd, b, s, x, y); }
    void FirstIndMouseMove(Qt::KeyboardModifiers s, int x, int y) { markerMove(FirstInd, s, x, y); }
    void LeftIndMouseMove(Qt::KeyboardModifiers s, int x, int y) { markerMove(LeftInd, s, x, y); }
    void RightIndMouseMove(Qt::KeyboardModifiers s, int x, int y) { markerMove(RightInd, s, x, y); }
    void FirstIndMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y);
    void LeftIndMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y);
    void RightIndMouseUp(Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y);

    void CalcLineOffset(QWidget *marker);
    void DrawLine();

    RulerStrip *strip() const { return strip_; }
    RulerMarker *FirstInd = nullptr;
    RulerMarker *LeftInd = nullptr;
    RulerMarker *RightInd = nullptr;

    bool dragging() const { return dragging_; }
    bool lineVisible() const { return lineVisible_; }
    int lineOffset() const { return lineOffset_; }
    QWidget *dragLine() const { return line_; }  // the line over the editor while dragging

private:
    void markerDown(RulerMarker *marker, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y);
    void markerMove(RulerMarker *marker, Qt::KeyboardModifiers, int x, int y);
    void endDrag();
    void connectMarker(RulerMarker *marker, void (Ruler::*down)(Qt::MouseButton, Qt::KeyboardModifiers, int, int),
                       void (Ruler::*move)(Qt::KeyboardModifiers, int, int),
                       void (Ruler::*up)(Qt::MouseButton, Qt::KeyboardModifiers, int, int));

    Workspace &ws_;
    RulerStrip *strip_ = nullptr;
    int dragOffset_ = 0;
    int lineOffset_ = 0;
    bool lineVisible_ = false;
    bool dragging_ = false;
    QPointer<QWidget> line_;  // the drawing surface over the editor, held during a drag
    bool placePending_ = false;
};

}  // namespace ru4
