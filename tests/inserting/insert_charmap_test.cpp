// Character map: the block list, the grid's range, inserting by double-click and the
// magnified view that the first close switches off for good.

#include "inserting_fixture.h"

#include <QComboBox>
#include <QTextCursor>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::test;

namespace {

void chooseBlock(TForm8 *w, const QString &name) {
    QComboBox *combo = w->JvComboBox1();
    combo->setEditText(name);
    emit combo->activated(combo->findText(name));
}

void doubleClickCell(CharMapGrid *grid, char32_t cp) {
    const QRect cell = grid->cellRect(cp);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

TEST(CharMap, WindowAndBlockList) {
    InsertingFixture f;
    f.open();
    TForm8 *w = f.form8();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Znaky — RU4 0.873"));
    QComboBox *combo = w->JvComboBox1();
    ASSERT_EQ(combo->count(), 95);
    EXPECT_EQ(combo->itemText(0), "Alphabetic Presentation Forms");
    EXPECT_EQ(combo->itemText(94), "Yi Syllables");
    const int hiragana = combo->findText("Hiragana");
    EXPECT_EQ(combo->itemText(hiragana + 1), "Cherokee");
    EXPECT_EQ(combo->itemText(hiragana + 2), "Ideographic Description Characters");
    EXPECT_EQ(combo->findText("Ethiopic"), -1);
    EXPECT_EQ(combo->currentText(), "Undefined");
    EXPECT_EQ(w->JvCharMap1()->columns(), 20);
    EXPECT_EQ(w->JvCharMap1()->startChar(), 0x0000u);
    EXPECT_EQ(w->JvCharMap1()->endChar(), 0x00FFu);
}

TEST(CharMap, ChoosingBlocksSetsTheRange) {
    struct Case {
        const char *name;
        char32_t first, last;
    };
    const Case cases[] = {
        {"Latin Extended A", 0x0100, 0x017F},
        {"Undefined", 0x0000, 0x00FF},
        {"Musical Symbols", 0x1D100, 0x1D1FF},
        {"Latin", 0x1D100, 0x1D1FF},  // no exact match: the range stays
        {"latin extended a", 0x1D100, 0x1D1FF},
        {"Ethiopic", 0x1200, 0x137F},  // known to the handler though not listed
        {"Undefined", 0x0000, 0x00FF},
    };
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    TForm8 *w = f.form8();
    for (const Case &c : cases) {
        chooseBlock(w, QString::fromLatin1(c.name));
        EXPECT_EQ(w->JvCharMap1()->startChar(), c.first) << c.name;
        EXPECT_EQ(w->JvCharMap1()->endChar(), c.last) << c.name;
    }
}

TEST(CharMap, DoubleClickInsertsTheSelectedCharacter) {
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    TForm8 *w = f.form8();
    ASSERT_TRUE(w->isVisible());
    // Beside or inside the text, never over the main window's menus.
    EXPECT_FALSE(w->frameGeometry().intersects(
        QRect(f.form->menuBar()->mapToGlobal(QPoint(0, 0)), f.form->menuBar()->size())));
    chooseBlock(w, "Latin Extended A");
    doubleClickCell(w->JvCharMap1(), 0x010D);
    EXPECT_EQ(w->selectedChar(), 0x010Du);
    EXPECT_EQ(f.text(), QStringLiteral("abc č"));

    // Above U+FFFF: a surrogate pair in the text, one character for the user.
    chooseBlock(w, "Musical Symbols");
    doubleClickCell(w->JvCharMap1(), 0x1D11E);
    EXPECT_EQ(f.text(), QStringLiteral("abc č") + QString::fromUcs4(U"\U0001D11E"));
    QTextCursor c(f.editor()->document());
    c.setPosition(5);
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.position(), 7);

    // Unassigned code points and surrogates insert nothing.
    const QString before = f.text();
    chooseBlock(w, "Greek");
    doubleClickCell(w->JvCharMap1(), 0x0378);
    chooseBlock(w, "High Surrogates");
    doubleClickCell(w->JvCharMap1(), 0xD800);
    EXPECT_EQ(f.text(), before);
}

TEST(CharMap, NothingHappensWithoutATab) {
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    f.prompts.answerBox(MessageAnswer::No);  // do not save the document
    click(f.item("Zavritvse1"));
    ASSERT_EQ(f.tabs().count(), 0);
    f.prompts.clear();
    TForm8 *w = f.form8();
    ASSERT_TRUE(w->isVisible());  // the window outlives the last document
    doubleClickCell(w->JvCharMap1(), u'A');
    EXPECT_EQ(w->selectedChar(), char32_t(u'A'));
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}

TEST(CharMap, MagnifiedViewIsOffForGoodAfterTheFirstClose) {
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    TForm8 *w = f.form8();
    CharMapGrid *grid = w->JvCharMap1();
    EXPECT_TRUE(grid->showZoomPanel());
    // Nothing picked yet: no empty box over the window.
    EXPECT_FALSE(grid->zoomPanelVisible());
    const QRect cell = grid->cellRect(u'A');
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(grid->zoomPanelVisible());
    chooseBlock(w, "Greek");  // another block: its first character is not picked
    EXPECT_FALSE(grid->zoomPanelVisible());
    grid->setCharacter(0x03B1);
    EXPECT_TRUE(grid->zoomPanelVisible());
    w->close();
    EXPECT_FALSE(grid->zoomPanelVisible());
    click(f.item("Pridatznak1"));
    ASSERT_TRUE(w->isVisible());
    EXPECT_FALSE(grid->showZoomPanel());
    grid->setCharacter(u'B');
    EXPECT_FALSE(grid->zoomPanelVisible());

    // The tool windows go with the main window.
    click(f.item("tabulka1"));
    ASSERT_TRUE(f.form10()->isVisible());
    f.form->hide();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(f.form10()->isVisible());
}

TEST(CharMap, GridDrawsAssignedCharactersOnly) {
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    TForm8 *w = f.form8();
    chooseBlock(w, "Greek");
    CharMapGrid *grid = w->JvCharMap1();
    grid->setCharacter(0x03FF);  // the selection's highlight stays away from the cells looked at
    const QImage shot = grid->viewport()->grab().toImage();
    auto inked = [&](char32_t cp) {
        const QRect cell = grid->cellRect(cp).adjusted(2, 2, -2, -2);
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += qGray(shot.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(inked(0x03B1), 3);  // alpha
    EXPECT_EQ(inked(0x0378), 0);  // unassigned
}

TEST(CharMap, EscClosesTheWindow) {
    InsertingFixture f;
    f.open();
    click(f.item("Pridatznak1"));
    TForm8 *w = f.form8();
    ASSERT_TRUE(w->isVisible());
    // From the grid (which moves with keys of its own) the key reaches the window.
    QTest::keyClick(w->JvCharMap1(), Qt::Key_Right);
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w->JvCharMap1(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}
