#pragma once
// The main window on the offscreen platform with one new document holding "abc XYZ" with
// "XYZ" selected, the insert subsystem reached through the window's children, and a helper
// that works a modal dialog while it runs.

#include "../app/main_window_fixture.h"
#include "inserting/insert_charmap.h"
#include "inserting/insert_table.h"
#include "platform/ui/command_guard.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>

namespace ru4::test {

struct InsertingFixture : MainWindowFixture {
    InsertingFixture() { writeSettings("[NASTAVENI]\r\nokno=0\r\n"); }

    TForm1 &open(bool withDocument = true) {
        start();
        form->resize(800, 600);
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        if (withDocument) {
            click(item("Noveokno1"));
            type(QStringLiteral("abc XYZ"));
            editor()->setSelStart(4);
            editor()->setSelLength(3);
        }
        return *form;
    }

    // The tool windows are top-level windows of their own.
    template <class W>
    static W *toolWindow(const char *name) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name))
                if (auto *found = qobject_cast<W *>(w))
                    return found;
        return nullptr;
    }
    TForm10 *form10() const { return toolWindow<TForm10>("Form10"); }
    TForm8 *form8() const { return toolWindow<TForm8>("Form8"); }
    RichEdit *scratch() const { return form->findChild<RichEdit *>(QStringLiteral("JvRichEdit1")); }
    QString text() const { return editor()->document()->toPlainText(); }

    // Runs trigger (which opens a modal dialog) while work handles the dialog once it shows;
    // work must close it. Returns whether a modal dialog appeared at all.
    static bool withModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &work) {
        bool appeared = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            timer.stop();
            appeared = true;
            work(modal);
            if (modal->isVisible())
                modal->close();
        });
        timer.start();
        trigger();  // a modal dialog runs inside this call, so the timer has seen it by now
        timer.stop();
        return appeared;
    }
};

}  // namespace ru4::test
