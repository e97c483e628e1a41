#pragma once
// A main window with the system utilities panel, the shipped association icons in its program
// folder and XDG folders of its own (autostart entry, desktop entry, media types).

#include "app/main_window_fixture.h"
#include "system/system_panel.h"

#include <QAction>
#include <QFile>
#include <stdexcept>

namespace ru4::test {

struct SystemFixture : MainWindowFixture {
    TempFolder xdg;

    SystemFixture() {
        qputenv("XDG_DATA_HOME", xdg.file(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", xdg.file(QStringLiteral("config")).toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("icon"));
        for (const char *name : {"1.ico", "2.ico", "3.ico"})
            QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/icon/") + QLatin1String(name),
                        dir.file(QStringLiteral("icon/") + QLatin1String(name)));
    }
    ~SystemFixture() {
        if (form)
            shutDown();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    TForm3 &panel() const {
        auto *panel = form->findChild<TForm3 *>();
        if (!panel)
            throw std::logic_error("no system utilities panel");
        return *panel;
    }
    // A pop-up item of the panel by name.
    QAction *panelItem(const char *name) const { return panel().findChild<QAction *>(QString::fromLatin1(name)); }
    bool mainWindowOpen() const { return form && form->isVisible(); }
};

}  // namespace ru4::test
