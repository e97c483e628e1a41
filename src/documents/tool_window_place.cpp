#include "documents/tool_window_place.h"

#include "documents/workspace.h"
#include "platform/richedit/rich_edit.h"

#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QWidget>

#include <algorithm>

namespace ru4 {

namespace {

constexpr int kGap = 8;

QRect clampedTo(QRect r, const QRect &screen) {
    r.moveLeft(std::clamp(r.left(), screen.left(), std::max(screen.left(), screen.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), screen.top(), std::max(screen.top(), screen.bottom() - r.height() + 1)));
    return r;
}

// The caret, or the selection's first and last line, in global coordinates.
QRect selectionRect(RichEdit *editor) {
    QWidget *view = editor->viewport();
    const QTextCursor cursor = editor->textCursor();
    QTextCursor start(cursor), end(cursor);
    start.setPosition(cursor.selectionStart());
    end.setPosition(cursor.selectionEnd());
    QRect r = editor->cursorRect(start).united(editor->cursorRect(end));
    if (cursor.hasSelection())  // a selection over several lines spans the text's width
        r = QRect(0, r.top(), view->width(), r.height());
    return QRect(view->mapToGlobal(r.topLeft()), r.size()).adjusted(-4, -4, 4, 4);
}

struct Situation {
    QRect mainFrame, text, avoid, screen;
};

Situation situation(QWidget *tool, Workspace &ws) {
    Situation s;
    QWidget *main = ws.window();
    s.mainFrame = main->frameGeometry();
    const QScreen *screen = main->screen() ? main->screen() : tool->screen();
    s.screen = screen ? screen->availableGeometry() : s.mainFrame;
    if (RichEdit *editor = ws.activeEditor(); editor && editor->isVisible()) {
        QWidget *view = editor->viewport();
        s.text = QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
        s.avoid = selectionRect(editor);
    } else {
        // No text: the lower part of the window, below its menus and bars.
        s.text = main->geometry().adjusted(0, main->geometry().height() / 4, 0, 0);
    }
    return s;
}

}  // namespace

QRect toolWindowPlace(const QRect &size, const QRect &mainFrame, const QRect &text, const QRect &avoid,
                      const QRect &screen) {
    const int w = size.width(), h = size.height();
    auto fits = [&](const QRect &r) { return screen.contains(r); };
    // Beside the main window, level with the text; then below it.
    const QRect candidates[] = {QRect(mainFrame.right() + 1, text.top(), w, h),
                                QRect(mainFrame.left() - w, text.top(), w, h),
                                QRect(mainFrame.left(), mainFrame.bottom() + 1, w, h)};
    for (const QRect &r : candidates)
        if (fits(r))
            return r;
    // Inside the text area, in a corner away from the caret: the lower right first.
    const int right = text.x() + text.width() - w - kGap, bottom = text.y() + text.height() - h - kGap;
    const QRect inside[] = {QRect(right, bottom, w, h), QRect(right, text.top() + kGap, w, h),
                            QRect(text.left() + kGap, bottom, w, h), QRect(text.left() + kGap, text.top() + kGap, w, h)};
    for (const QRect &r : inside) {
        const QRect placed = clampedTo(r, screen);
        if (!avoid.isValid() || !placed.intersects(avoid))
            return placed;
    }
    return clampedTo(inside[0], screen);
}

void placeToolWindow(QWidget *tool, Workspace &ws) {
    const Situation s = situation(tool, ws);
    // The frame is known once the window was shown; before, its size stands for it.
    const QRect frame = tool->frameGeometry();
    const QRect place = toolWindowPlace(frame, s.mainFrame, s.text, s.avoid, s.screen);
    tool->move(place.topLeft());
}

void keepToolWindowOffSelection(QWidget *tool, Workspace &ws) {
    if (!tool->isVisible())
        return;
    const Situation s = situation(tool, ws);
    if (s.avoid.isValid() && tool->frameGeometry().intersects(s.avoid))
        placeToolWindow(tool, ws);
}

}  // namespace ru4
