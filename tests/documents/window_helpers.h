#pragma once
// Helpers for driving the main window's open and save commands in tests.

#include "../app/main_window_fixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace ru4::test {

// Drops files on the main window as the desktop delivers them.
inline void dropOn(TForm1 &form, const QStringList &paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // The drag enters first: the window that accepts it becomes the drop's target.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &event);
}

// Chooses path with file type type in the next open dialog and runs the open command.
inline void openWithDialog(MainWindowFixture &f, const QString &path, int type) {
    f.prompts.answerFile(path, type);
    f.item("Otevrit1")->trigger();
}

inline int errorBoxes(const ScriptedPrompts &prompts) {
    int n = 0;
    for (const auto &s : prompts.shown())
        if (s.kind == QLatin1String("box") && s.title == QLatin1String("Error") && s.text == QLatin1String("Error"))
            ++n;
    return n;
}

// Message boxes other than the error box: the errors that the command guard showed.
inline QStringList guardMessages(const ScriptedPrompts &prompts) {
    QStringList out;
    for (const auto &s : prompts.shown())
        if (s.kind == QLatin1String("box") && s.title != QLatin1String("Error"))
            out << s.text;
    return out;
}

}  // namespace ru4::test
