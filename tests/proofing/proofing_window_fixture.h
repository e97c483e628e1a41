/*
 * Builds a main window test fixture whose settings file is written before start. Word lists go to
 * a pravopis folder inside the fixture's temporary folder, stored in the ANSI code page. Tests
 * reach the spelling and word check windows by their object names, open new documents through the
 * menu item, and read the editor's selection.
 */
#pragma once
// A main window with the proofing windows, a word list folder of its own and the system's
// dictionaries off unless a test turns them on.

#include "../app/main_window_fixture.h"

#include "platform/codepage/codepage.h"
#include "platform/ui/command_guard.h"
#include "proofing/spelling_window.h"
#include "proofing/word_check_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace ru4::test {

struct ProofingFixture : MainWindowFixture {
    // Tests pass their own settings text, which replaces this default that turns the system
    // dictionaries off.
    explicit ProofingFixture(const QByteArray &settings = "[NASTAVENI]\r\npravopisslovniky=0\r\n") {
        QDir(dir.path()).mkpath(QStringLiteral("pravopis"));
        writeSettings(settings);
    }
    // Both lookups dereference the result, so they need start() to have created the windows.
    proofing::TForm9 &form9() { return *form->findChild<proofing::TForm9 *>(QStringLiteral("Form9")); }
    proofing::TForm4 &form4() { return *form->findChild<proofing::TForm4 *>(QStringLiteral("Form4")); }

    void writeList(const QString &code, const char *utf8) const {
        dir.write("pravopis/" + code + ".dic", codepage::toAnsi(QString::fromUtf8(utf8)));
    }
    QString readList(const QString &name) const { return codepage::fromAnsi(dir.read(name)); }

    void newDocument(const QString &text) {
        click(item("Noveokno1"));
        type(text);
    }
    // Returns true when every button's enabled state equals the one asked for, including when the
    // list is empty.
    static bool allEnabled(const QList<QPushButton *> &buttons, bool enabled) {
        for (QPushButton *b : buttons)
            if (b->isEnabled() != enabled)
                return false;
        return true;
    }
    QString selection() const { return editor()->selText(); }
};

}  // namespace ru4::test
