#pragma once
// A main window on the offscreen platform with a program folder of its own, scripted
// questions and a shell that records what it is asked to open (registered kinds are handed
// back to the window at once, as a second copy would).

#include "app/main_window.h"
#include "documents/document_files.h"
#include "documents/document_tabs.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/rich_edit.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <memory>

namespace ru4::test {

class RecordingShell : public Shell {
public:
    QStringList opened;
    TForm1 *form = nullptr;
    bool desktopOpener = true;  // false: like a desktop with no opener for written files
    void open(const QString &target) override {
        opened << target;
        if (form && QFileInfo(target).isFile() && isRegisteredKind(target))
            form->files().openHandedOverPath(target);
    }
    bool openWritten(const QString &path) override {
        open(path);
        return desktopOpener;
    }
};

struct MainWindowFixture {
    TempFolder dir;
    ScriptedPrompts prompts;
    RecordingShell *shell = nullptr;
    std::unique_ptr<TForm1> form;

    MainWindowFixture() { QDir(dir.path()).mkpath(QStringLiteral("jazyky")); }

    QString settingsPath() const { return dir.file("RU4nastaveni.ini"); }
    void writeSettings(const QByteArray &text) const { dir.write("RU4nastaveni.ini", text); }
    void writeLanguage(const QString &name, const QByteArray &text) const { dir.write("jazyky/" + name, text); }

    TForm1 &start(QStringList arguments = {}) {
        auto recording = std::make_unique<RecordingShell>();
        shell = recording.get();
        form = std::make_unique<TForm1>(TForm1::Options{AppPaths(dir.path()), &prompts, std::move(recording), arguments});
        shell->form = form.get();
        form->FormCreate();
        return *form;
    }
    void shutDown() {
        form->close();
        form.reset();
    }

    QAction *item(const char *name) const { return form->item(QString::fromLatin1(name)); }
    bool enabled(const char *name) const {
        QAction *a = item(name);
        return a && a->isEnabled();
    }
    RichEdit *editor() const { return form->activeEditor(); }
    DocumentTabs &tabs() const { return form->tabs(); }
    QStringList tabNames() const {
        QStringList names;
        for (int i = 0; i < tabs().count(); ++i)
            names << tabs().tab(i)->objectName();
        return names;
    }
    void type(const QString &text) const {
        QTextCursor c = editor()->textCursor();
        c.insertText(text);
        editor()->setTextCursor(c);
    }
};

}  // namespace ru4::test
