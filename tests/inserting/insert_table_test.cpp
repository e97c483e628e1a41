// Insert table: the RTF built from the fields, the way it travels through the scratch editor
// and the clipboard, and what the window refuses.

#include "inserting_fixture.h"

#include "platform/error/error.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// Tests the Insert table window: the RTF built from columns, rows and a width step, whole-number
// parsing of the fields, insertion that replaces the selection while the RTF travels through the
// clipboard, and the refusals. The one helper finds the first table by walking blocks and asking
// each block's cursor for its current table. The tests fill the window's three fields, click its
// button or press Enter, and then check the document, the scratch editor, the clipboard and the
// messages. Refusals must leave the text "abc XYZ" and the clipboard as they were, and they follow
// the language chosen most recently.
QTextTable *firstTable(QTextDocument *doc) {
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        if (QTextTable *t = c.currentTable())
            return t;
    }
    return nullptr;
}

}  // namespace

TEST(InsertTable, RtfOfTheFields) {
    // The arguments are columns, rows and step: each \cellx edge is the next multiple of the step,
    // and each row holds one \cell per column; three columns of 500 give edges 500, 1000 and 1500
    // in a single row.
    EXPECT_EQ(tableRtf(2, 2, 1000),
              QByteArray("{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx1000\\cellx2000\\pard\\intbl \\cell \\cell\\row "
                         "\\cell \\cell\\row\\pard\\par}"));
    EXPECT_EQ(tableRtf(3, 1, 500),
              QByteArray("{\\rtf1\\trowd\\trgaph30\\trleft0\\cellx500\\cellx1000\\cellx1500\\pard\\intbl \\cell \\cell "
                         "\\cell\\row\\pard\\par}"));
}

TEST(InsertTable, FieldsMustBeWholeNumbers) {
    EXPECT_EQ(fieldInteger(QStringLiteral("12")), 12);
    EXPECT_EQ(fieldInteger(QStringLiteral("-3")), -3);
    // Letters, an empty field, a decimal, a trailing blank and an eleven-digit number outside the
    // int range are all refused with the same quoted message.
    for (const char *bad : {"x", "", "1.5", "2 ", "99999999999"}) {
        try {
            fieldInteger(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(bad)));
        }
    }
}

TEST(InsertTable, InitialFieldsReplaceTheSelectionThroughTheClipboard) {
    InsertingFixture f;
    f.open();
    click(f.item("tabulka1"));
    TForm10 *w = f.form10();
    ASSERT_TRUE(w && w->isVisible());
    // The defaults are 2 columns, 2 rows and a width step of 1000.
    EXPECT_EQ(w->Edit1()->text(), "2");
    EXPECT_EQ(w->Edit2()->text(), "2");
    EXPECT_EQ(w->Edit3()->text(), "1000");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tabulka — RU4 0.873"));
    EXPECT_EQ(w->Button1()->text(), QStringLiteral("vložit"));
    EXPECT_EQ(w->size(), QSize(137, 177));

    w->Button1()->click();

    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
    // The table replaces the selected XYZ after "abc ".
    EXPECT_FALSE(f.text().contains("XYZ"));
    EXPECT_TRUE(f.text().startsWith("abc "));
    QTextTable *table = firstTable(f.editor()->document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // The scratch editor that the table passes through is left empty afterwards.
    EXPECT_TRUE(f.scratch()->document()->isEmpty());
    EXPECT_TRUE(w->isVisible());  // the window stays open

    // The clipboard holds the table, not what it held before.
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip && rtf::hasRtf(*clip));
    QTextDocument pasted;
    rtf::load(&pasted, rtf::rtfOf(*clip));
    QTextTable *onClipboard = firstTable(&pasted);
    ASSERT_TRUE(onClipboard);
    EXPECT_EQ(onClipboard->rows(), 2);
    EXPECT_EQ(onClipboard->columns(), 2);
}

TEST(InsertTable, CellBordersFollowTheWidthStep) {
    InsertingFixture f;
    f.open();
    click(f.item("tabulka1"));
    f.form10()->Edit1()->setText("3");
    f.form10()->Edit2()->setText("1");
    f.form10()->Edit3()->setText("500");
    f.form10()->Button1()->click();
    QTextTable *table = firstTable(f.editor()->document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 1);
    const QByteArray saved = rtf::save(f.editor()->document());
    QList<int> edges;
    // Collects every \cellx value from the saved RTF in order.
    for (const auto &m : QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(QString::fromLatin1(saved)))
        edges << m.captured(1).toInt();
    EXPECT_EQ(edges, (QList<int>{500, 1000, 1500})) << saved.toStdString();
}

TEST(InsertTable, BadFieldsInsertNothing) {
    // Columns must be 1 to 64, rows 1 to 3000, and the width 1 to 31680 twips; a field that is not
    // a number is refused before the range checks.
    struct Case {
        const char *columns, *rows, *step, *message;
    };
    // The test window has no language file: the built-in Czech texts.
    const Case cases[] = {
        {"x", "2", "1000", "„x“ není platné celé číslo"},
        {"2", "", "1000", "„“ není platné celé číslo"},
        {"0", "2", "1000", "Počet sloupců musí být mezi 1 a 64."},
        {"65", "2", "1000", "Počet sloupců musí být mezi 1 a 64."},
        {"2", "-1", "1000", "Počet řádků musí být mezi 1 a 3000."},
        {"2", "2", "0", "Šířka sloupce musí být od 1 do 31680 twipů."},
    };
    InsertingFixture f;
    f.open();
    click(f.item("tabulka1"));
    // Text put on the clipboard beforehand shows that a refusal leaves the clipboard untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    for (const Case &c : cases) {
        f.prompts.clear();
        f.form10()->Edit1()->setText(c.columns);
        f.form10()->Edit2()->setText(c.rows);
        f.form10()->Edit3()->setText(c.step);
        f.form10()->Button1()->click();
        EXPECT_EQ(f.prompts.messages(), QStringList{QString::fromUtf8(c.message)}) << c.columns << c.rows << c.step;
        EXPECT_EQ(f.text(), "abc XYZ");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    }
}

TEST(InsertTable, TheRefusalIsInTheLanguageChosenWhenItIsShown) {
    InsertingFixture f;
    // The language files are copied into the fixture folder before it opens.
    for (const char *file : {"cz.ini", "sk.ini", "gb.ini"})
        QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(file),
                    f.dir.file(QStringLiteral("jazyky/") + QLatin1String(file)));
    f.open();
    struct Step {
        const char *menuItem, *message;
    };
    const Step steps[] = {
        {"slovensky1", "Počet stĺpcov musí byť medzi 1 a 64."},
        {"Anglicky1", "The number of columns must be between 1 and 64."},
        {"cesky1", "Počet sloupců musí být mezi 1 a 64."},
        {"slovensky1", "Počet stĺpcov musí byť medzi 1 a 64."},
    };
    // Switching back to an earlier language shows that the messages follow the latest choice, not
    // the first one.
    for (const Step &step : steps) {
        // The language changes while the window runs; the next refusal follows it.
        click(f.item(step.menuItem));
        click(f.item("tabulka1"));
        f.prompts.clear();
        // 70 columns is outside 1 to 64, so every step is refused.
        f.form10()->Edit1()->setText("70");
        f.form10()->Button1()->click();
        EXPECT_EQ(f.prompts.messages(), QStringList{QString::fromUtf8(step.message)}) << step.menuItem;
        EXPECT_EQ(f.text(), "abc XYZ");
    }
}

TEST(InsertTable, SixtyFourColumnsFitAndNoTabDoesNothing) {
    InsertingFixture f;
    f.open();
    click(f.item("tabulka1"));
    // 64 columns, the upper limit, are inserted at a width of 200 twips.
    f.form10()->Edit1()->setText("64");
    f.form10()->Edit3()->setText("200");
    f.form10()->Button1()->click();
    QTextTable *table = firstTable(f.editor()->document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns(), 64);

    // Closing all tabs asks about saving, and the answer queued here is No.
    f.prompts.answerBox(MessageAnswer::No);  // do not save the document
    click(f.item("Zavritvse1"));
    ASSERT_EQ(f.tabs().count(), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.prompts.clear();
    // With no tab open, even an invalid field produces no message and leaves the clipboard
    // unchanged.
    f.form10()->Edit1()->setText("x");
    f.form10()->Button1()->click();
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(InsertTable, EnterInAFieldInsertsAsTheDefaultButton) {
    InsertingFixture f;
    f.open();
    click(f.item("tabulka1"));
    TForm10 *w = f.form10();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_TRUE(w->Button1()->isDefault());
    w->Edit1()->setText(QStringLiteral("3"));
    // Return in a field acts as the default button and uses the unchanged default of 2 rows.
    QTest::keyClick(w->Edit1(), Qt::Key_Return);
    QTextTable *table = firstTable(f.editor()->document());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->rows(), 2);
    // Enter in the width field inserts a second table.
    QTest::keyClick(w->Edit3(), Qt::Key_Enter);
    // Counts the tables among the root frame's child frames, so the second table is counted
    // separately from the first.
    int tables = 0;
    for (QTextFrame *frame : f.editor()->document()->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable *>(frame) != nullptr;
    EXPECT_EQ(tables, 2);
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join('|').toStdString();
}

