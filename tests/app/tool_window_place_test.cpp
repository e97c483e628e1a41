// Where the tool windows that work on the text open: beside or below the main window where the
// screen has room, else in a corner of the text area away from the caret, never over the menus.
#include "documents/tool_window_place.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QRect>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

TEST(ToolWindowPlace, BesideBelowOrInACornerAwayFromTheCaret) {
    // Every case uses a 300×200 tool on a 1600×1200 screen, so the corner positions below work out
    // as 1600-300-8 = 1292 and 1200-200-8 = 992, keeping an 8-pixel margin from the screen edge.
    const QRect tool(0, 0, 300, 200);
    const QRect screen(0, 0, 1600, 1200);
    struct Case {
        const char *label;
        QRect mainFrame, text, avoid;
        QRect expected;
    };
    // Where the main window leaves room, the tool sits flush against it: at the text's top (y =
    // 100) when beside it, or at the main window's left when below it. Only a main window that
    // fills the screen sends the tool into a corner of the text area. The corner moves to the top
    // (100 + 8 = 108) when the caret is in the lower right. It stays at the bottom right when the
    // selection covers the whole text and no corner is free.
    const Case cases[] = {
        {"room on the right", QRect(0, 0, 800, 600), QRect(10, 100, 780, 480), QRect(20, 110, 50, 20),
         QRect(800, 100, 300, 200)},
        {"room on the left", QRect(700, 0, 900, 600), QRect(710, 100, 880, 480), QRect(720, 110, 50, 20),
         QRect(400, 100, 300, 200)},
        {"room below", QRect(0, 0, 1600, 800), QRect(10, 100, 1580, 680), QRect(20, 110, 50, 20),
         QRect(0, 800, 300, 200)},
        {"maximised, caret at the top", QRect(0, 0, 1600, 1200), QRect(0, 100, 1600, 1100), QRect(20, 110, 50, 20),
         QRect(1600 - 300 - 8, 1200 - 200 - 8, 300, 200)},
        {"maximised, caret in the lower right", QRect(0, 0, 1600, 1200), QRect(0, 100, 1600, 1100),
         QRect(1400, 1100, 60, 20), QRect(1600 - 300 - 8, 108, 300, 200)},
        {"maximised, a selection over the whole width at the bottom and the top",
         QRect(0, 0, 1600, 1200), QRect(0, 100, 1600, 1100), QRect(0, 100, 1600, 1100),
         QRect(1600 - 300 - 8, 1200 - 200 - 8, 300, 200)},
    };
    for (const Case &c : cases) {
        const QRect got = toolWindowPlace(tool, c.mainFrame, c.text, c.avoid, screen);
        EXPECT_EQ(got, c.expected) << c.label;
        // Besides the exact rectangle, the general rules are checked on every case, starting with
        // the tool lying wholly on the screen.
        EXPECT_TRUE(screen.contains(got)) << c.label;
        // Never over the menus and bars above the text.
        if (got.intersects(c.mainFrame)) {
            EXPECT_GE(got.top(), c.text.top()) << c.label;
        }
        // Off the caret wherever a place off it exists.
        if (c.avoid != c.text) {
            EXPECT_FALSE(got.intersects(c.avoid)) << c.label;
        }
    }
}

TEST(ToolWindowPlace, TheCharacterMapAndTheTableOpenOffTheMenusAndTheCaret) {
    MainWindowFixture f;
    f.start();
    f.form->setWindowState(Qt::WindowNoState);
    f.form->setGeometry(0, 0, 800, 600);
    f.form->show();
    // Both commands need an open document with text and a caret before their windows can be
    // placed.
    click(f.item("Noveokno1"));
    f.type("Text, kam se vkládá.");
    for (const char *command : {"Pridatznak1", "tabulka1"}) {
        click(f.item(command));
        // The tool is found among visible top-level windows by object name, so the previous
        // command's window must be hidden at the end of the loop or it could be picked again.
        QWidget *tool = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != f.form.get() && (w->objectName() == "Form8" || w->objectName() == "Form10"))
                tool = w;
        ASSERT_TRUE(tool) << command;
        // The menu bar and the caret are mapped to global coordinates because the tool is a
        // separate top-level window whose frame geometry is global.
        const QRect menus(f.form->menuBar()->mapToGlobal(QPoint(0, 0)), f.form->menuBar()->size());
        EXPECT_FALSE(tool->frameGeometry().intersects(menus)) << command;
        const QRect caret(f.editor()->viewport()->mapToGlobal(f.editor()->cursorRect().topLeft()),
                          f.editor()->cursorRect().size());
        EXPECT_FALSE(tool->frameGeometry().intersects(caret)) << command;
        // Also checks that the tool was moved rather than left at the main window's own position.
        EXPECT_NE(tool->pos(), f.form->pos()) << command;
        tool->hide();
    }
}
