#pragma once
// The main window shown on the offscreen platform with one new document, and helpers to reach
// the format bar, the ruler's markers and the paragraph under the caret.

#include "../app/main_window_fixture.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace ru4::test {

struct FormattingFixture : MainWindowFixture {
    explicit FormattingFixture(const QByteArray &settings = "[NASTAVENI]\r\nokno=0\r\n") {
        writeSettings(settings);
    }

    TForm1 &open() {
        start();
        form->resize(900, 600);
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
        click(item("Noveokno1"));
        QCoreApplication::processEvents();
        return *form;
    }

    QWidget *strip() const { return form->findChild<QWidget *>(QStringLiteral("JvRuler1")); }
    QWidget *marker(const char *name) const { return form->findChild<QWidget *>(QString::fromLatin1(name)); }
    int centre(const char *name) const {
        QWidget *m = marker(name);
        return m->x() + m->width() / 2;
    }

    // The formatting rectangle's left and right edges in the ruler's coordinates.
    int textLeft() const {
        const int margin = int(editor()->document()->documentMargin());
        return strip()->mapFrom(form.get(), editor()->viewport()->mapTo(form.get(), QPoint(margin, 0))).x();
    }
    int textRight() const {
        const int margin = int(editor()->document()->documentMargin());
        QWidget *vp = editor()->viewport();
        return strip()->mapFrom(form.get(), vp->mapTo(form.get(), QPoint(vp->width() - margin, 0))).x();
    }

    void setParagraph(int first, int left, int right = 0) const {
        ParagraphAttributes a = editor()->paragraph();
        a.firstIndent = first;
        a.leftIndent = left;
        a.rightIndent = right;
        editor()->setParagraph(a);
        form->selectChange();
    }

    // Presses a marker at its centre, moves the mouse so that the centre lands on x (ruler
    // coordinates) and releases it there.
    void drag(const char *name, int x) const {
        QWidget *m = marker(name);
        const int y = m->height() / 2;
        QTest::mousePress(m, Qt::LeftButton, {}, QPoint(m->width() / 2, y));
        QTest::mouseMove(m, QPoint(x - m->x(), y));
        QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(m->width() / 2, y));
    }

    void select(int start, int length) const {
        QTextCursor c = editor()->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
    }
    QTextCharFormat formatAt(int position) const {
        QTextCursor c(editor()->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }
};

}  // namespace ru4::test
