// The main window with the single-instance layer, as the program wires them, on a program
// folder of the test's choosing (RU4_TEST_PROGRAM_DIR) and with scripted questions. After every
// hand-off it prints the tabs and the messages shown:
//   "handled <tab count> <Gauge1 shown during the load and hidden after> <active tab caption>" then "text <editor text>" and
//   "message <text>" lines, and "ready" once it listens.
#include "app/main_window.h"
#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "platform/instance/hand_over_server.h"
#include "platform/instance/receive_hand_over.h"
#include "platform/instance/single_instance.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/progress_gauge.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

namespace {

void print(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    ru4::instance::SingleInstance instance;
    if (!instance.claim([] { return QString(); }))
        return 0;
    QApplication app(argc, argv);
    ru4::ScriptedPrompts prompts;
    ru4::TForm1 form({ru4::AppPaths(qEnvironmentVariable("RU4_TEST_PROGRAM_DIR")), &prompts,
                      std::make_unique<ru4::DesktopShell>(), {}});
    // Gauge1 is watched while a handed-over path opens: it shows when the new tab's editor is made.
    bool gaugeShown = false;
    QObject::connect(&form.tabs(), &ru4::DocumentTabs::editorCreated, &form,
                     [&] { gaugeShown = form.gauge().isVisible(); });
    ru4::instance::HandOverServer handOvers([&](const QString &path) {
        gaugeShown = false;
        ru4::instance::receiveHandOver(form, path);
        ru4::DocumentTabs &tabs = form.tabs();
        print(QStringLiteral("handled %1 %2 %3")
                  .arg(tabs.count())
                  .arg(gaugeShown && form.gauge().isHidden() ? 1 : 0)
                  .arg(tabs.count() ? tabs.caption(tabs.activeTab()) : QString()));
        if (ru4::RichEdit *editor = form.activeEditor())
            print(QStringLiteral("text ") + editor->toPlainText());
        for (const QString &m : prompts.messages())
            print(QStringLiteral("message ") + m);
        prompts.clear();
    });
    if (!instance.holdsMarker() || !handOvers.listen(instance.serverPath()))
        return 3;
    form.show();
    form.FormCreate();
    print(QStringLiteral("ready"));
    return app.exec();
}
