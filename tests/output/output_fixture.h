#pragma once
// The main window with the preview window TForm6 and helpers to fill the editor with pages.

#include "main_window_fixture.h"
#include "output/paged_document.h"
#include "output/preview_window.h"
#include "platform/ui/command_guard.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

namespace ru4::test {

struct OutputFixture : MainWindowFixture {
    TForm6 *form6() const {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TForm6 *>(w))
                return f;
        return nullptr;
    }
    PreviewControl *preview() const { return form6()->preview(); }

    // A new untitled document.
    void newDocument() { click(item("Noveokno1")); }

    // Fills the active editor with `pages` paragraphs, each starting a new page.
    void fillPages(int pages, const QString &text = QStringLiteral("Strana")) {
        QTextCursor c(editor()->document());
        c.movePosition(QTextCursor::End);
        for (int i = 0; i < pages; ++i) {
            if (i > 0 || !editor()->document()->isEmpty()) {
                QTextBlockFormat f;
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                c.insertBlock(f);
            }
            c.insertText(QStringLiteral("%1 %2").arg(text).arg(i + 1));
        }
    }
};

}  // namespace ru4::test
