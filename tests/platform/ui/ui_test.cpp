/*
 * Checks the platform UI helpers: the colour a progress gauge takes between green and red, how
 * CommandGuard ends nested commands on an Error and shows the message once, that click() skips a
 * disabled action, and how ComponentRegistry matches names regardless of case and drops components
 * once they are destroyed.
 */
#include "platform/error/error.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/component_registry.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace ru4;

TEST(ProgressColor, GreenAtZeroRedAtFullAndSafeForAZeroMaximum) {
    struct Case {
        qint64 progress, maximum;
        int red;
    };
    // Red scales as progress/maximum of 255 and is capped at 255: 40/100 gives 102, 1/3 gives 85
    // and 200/100 gives 255. A zero maximum gives 0 and does not divide by zero.
    const Case cases[] = {{0, 100, 0}, {100, 100, 255}, {40, 100, 102}, {1, 3, 85}, {5, 0, 0}, {200, 100, 255}};
    for (const Case &c : cases) {
        const QColor color = progressColor(c.progress, c.maximum);
        EXPECT_EQ(color.red(), c.red) << c.progress << "/" << c.maximum;
        // Green is always 255 minus red, so the two channels add up to 255 at every step.
        EXPECT_EQ(color.green(), 255 - c.red);
        EXPECT_EQ(color.blue(), 0);
    }
}

TEST(CommandGuard, AnErrorEndsTheCommandAndIsShownOnceByTheOutermostCommand) {
    ScriptedPrompts prompts;
    CommandGuard guard(prompts, nullptr, "RU4 0.873");
    bool after = false;
    // The inner run throws, and the outer run also returns false without reaching the next line.
    EXPECT_FALSE(guard.run([&] {
        guard.run([] { throw Error("Cannot open file \"x\"."); });
        after = true;  // the enclosing command ends too
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(prompts.messages(), QStringList({"Cannot open file \"x\"."}));
    // After the error the guard still runs commands, and a command that succeeds returns true.
    EXPECT_TRUE(guard.run([] {}));
}

TEST(Click, ADisabledItemDoesNothing) {
    QAction action;
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    // click() reports whether it triggered the action, and the triggered signal fires only on that
    // call.
    EXPECT_TRUE(click(&action));
    action.setEnabled(false);
    EXPECT_FALSE(click(&action));
    EXPECT_EQ(runs, 1);
}

TEST(ComponentRegistry, LooksUpWithoutRegardToCaseAndForgetsDestroyedComponents) {
    ComponentRegistry registry;
    auto *editor = new QObject;
    editor->setObjectName("EditorT0");
    EXPECT_TRUE(registry.add(editor));
    QObject twin;
    twin.setObjectName("editort0");
    EXPECT_FALSE(registry.add(&twin));  // names stay unique
    EXPECT_EQ(registry.find("EDITORT0"), editor);
    delete editor;
    // Deleting the registered object clears it from the registry, which frees its name for the
    // twin.
    EXPECT_EQ(registry.find("EditorT0"), nullptr);
    EXPECT_TRUE(registry.add(&twin));
}
