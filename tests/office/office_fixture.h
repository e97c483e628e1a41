#pragma once
// The main window with its office exports, helpers to fill the editor and to read what the
// exports wrote.

#include "main_window_fixture.h"
#include "office/office_bridge.h"
#include "office/office_exports.h"
#include "platform/ui/command_guard.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ru4::test {

struct OfficeFixture : MainWindowFixture {
    office::OfficeExports &exports() const { return *office::OfficeExports::of(*form); }

    // A main window shown at a fixed size with one untitled document.
    TForm1 &startWithDocument() {
        start();
        form->resize(900, 700);
        form->show();
        click(item("Noveokno1"));
        QApplication::processEvents();
        return *form;
    }

    // Appends paragraphs to the active editor.
    void appendLines(const QStringList &lines) const {
        QTextCursor c(editor()->document());
        c.movePosition(QTextCursor::End);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0 || !editor()->document()->isEmpty())
                c.insertBlock();
            c.insertText(lines[i]);
        }
    }

    // Makes the words of the active editor that equal word bold.
    void makeBold(const QString &word) const {
        QTextCursor found = editor()->document()->find(word);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        found.mergeCharFormat(bold);
    }
};

}  // namespace ru4::test
