#pragma once
// The running copy's handling of one handed-over path, for the main window (any window that
// offers the shared progress bar, the command guard and the opening of handed-over paths):
// Gauge1 shows while the path opens in a new tab, then the window asks for attention (the
// task-bar flag) without coming to the front. An empty path, from a copy started without a
// document, only asks for attention.

#include <QApplication>
#include <QString>

namespace ru4::instance {

template <typename Window>
void receiveHandOver(Window &window, const QString &path) {
    if (!path.isEmpty()) {
        auto &gauge = window.gauge();
        gauge.setMaximum(100);
        gauge.setProgress(0);  // a new opening starts at 0, whatever the last one reached
        gauge.show();
        window.guard().run([&] { window.files().openHandedOverPath(path); });
        gauge.hide();
    }
    QApplication::alert(&window);
}

}  // namespace ru4::instance
