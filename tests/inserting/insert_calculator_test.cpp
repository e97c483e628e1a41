// Calculator: the engine's keys, the value's text, and the display mirrored into the document.

#include "inserting_fixture.h"

#include "inserting/insert_calculator.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace ru4;
using namespace ru4::test;

// Values round to 15 significant digits, so 0.1+0.2 shows 0.3 and 2/3 ends in 7. Sixteen integer
// digits, 1E20 or 1.5E-6 switch to E notation with a bare exponent, while 1E14 and 0.00001 stay
// plain. point picks the decimal separator.
TEST(Calculator, GeneralFormat) {
    struct Case {
        double value;
        const char *point, *text;
    };
    const Case cases[] = {
        {15, ".", "15"},
        {0, ".", "0"},
        {-2.5, ".", "-2.5"},
        {-2.5, ",", "-2,5"},
        {0.1 + 0.2, ".", "0.3"},
        {1.0 / 3, ".", "0.333333333333333"},
        {2.0 / 3, ".", "0.666666666666667"},
        {123456789012345, ".", "123456789012345"},
        {1234567890123456, ".", "1.23456789012346E15"},
        {1e20, ".", "1E20"},
        {0.00001, ".", "0.00001"},
        {0.0000015, ".", "1.5E-6"},
        {100, ".", "100"},
        {1e14, ".", "100000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatGeneral(c.value, QString::fromLatin1(c.point)), QString::fromLatin1(c.text)) << c.text;
}

// "5+==" repeats the last operation: 5+5 gives 10, then another +5 gives 15. "50+10%" shows 10% of
// 50, which is 5, and = then gives 55. After "1/0=" shows Error, a digit starts a new entry. E
// drops only the 3 in "2+3E4=", so the result is 2+4=6. An entry stops at 15 digits.
TEST(Calculator, KeysAsOnADesktopCalculator) {
    struct Case {
        const char *keys;  // '<' backspace, 'C' clear, 'E' clear entry, 'N' ±, 'S' MS, 'R' MR, 'P' M+, 'L' MC
        const char *display;
    };
    const Case cases[] = {
        {"12+3=", "15"},
        {"2*3-1=", "5"},
        {"10/4=", "2.5"},
        {"1/0=", "Error"},
        {"1/0=5", "5"},
        {"5+==", "15"},
        {"50+10%", "5"},
        {"50+10%=", "55"},
        {"9@", "3"},
        {"4r", "0.25"},
        {"0r", "Error"},
        {"2N@", "Error"},
        {"123<", "12"},
        {"123<<<<", "0"},
        {"1.5.5", "1.55"},
        {".5", "0.5"},
        {"7N", "-7"},
        {"5S C R", "5"},
        {"5S 3P C R", "8"},
        {"5S L R", "0"},
        {"2+3E4=", "6"},
        {"1234567890123456789", "123456789012345"},
    };
    for (const Case &c : cases) {
        CalculatorEngine e;
        // Spaces only separate steps. Every other character not handled by a case goes to key()
        // with key code 0 and the character as its text.
        for (const char *k = c.keys; *k; ++k) {
            switch (*k) {
            case '<': e.backspace(); break;
            case 'C': e.clear(); break;
            case 'E': e.clearEntry(); break;
            case 'N': e.negate(); break;
            case 'S': e.memoryStore(); break;
            case 'R': e.memoryRecall(); break;
            case 'P': e.memoryAdd(); break;
            case 'L': e.memoryClear(); break;
            case ' ': break;
            // key() reports whether it used the key, and every character in these cases must be
            // taken.
            default: ASSERT_TRUE(e.key(0, QString(QLatin1Char(*k)), {})) << *k;
            }
        }
        EXPECT_EQ(e.display(), QString::fromLatin1(c.display)) << c.keys;
    }
}

// After each key the display is written into the document and left selected, so the next value
// replaces it. The selection reads 1, then 12, stays 12 after +, becomes 3, and = leaves 15 at
// offset 4 after "abc ".
TEST(Calculator, ValueStaysSelectedInTheDocument) {
    InsertingFixture f;
    f.open();
    QStringList selections;
    QString title;
    const bool appeared = InsertingFixture::withModal([&] { click(f.item("Kalkulacka1")); },
                                                      [&](QWidget *dialog) {
                                                          title = dialog->objectName();
                                                          for (const char *k : {"1", "2", "+", "3", "="}) {
                                                              QTest::keyClicks(dialog, QString::fromLatin1(k));
                                                              selections << f.editor()->selText();
                                                          }
                                                      });
    ASSERT_TRUE(appeared);
    EXPECT_EQ(title, "RxCalculator1");
    EXPECT_EQ(selections, (QStringList{"1", "12", "12", "3", "15"}));
    EXPECT_EQ(f.text(), "abc 15");
    EXPECT_EQ(f.editor()->selText(), "15");
    EXPECT_EQ(f.editor()->selStart(), 4);
}

TEST(Calculator, EscClosesAndLeavesTheInsertedValue) {
    InsertingFixture f;
    f.open();
    bool openAfterEsc = true;
    QString shownAfterEsc;
    const bool appeared = InsertingFixture::withModal([&] { click(f.item("Kalkulacka1")); },
                                                      [&](QWidget *dialog) {
                                                          QTest::keyClicks(dialog, QStringLiteral("12+3="));
                                                          // Esc must close the dialog without clearing the
                                                          // display and without removing the inserted value.
                                                          QTest::keyClick(dialog, Qt::Key_Escape);
                                                          openAfterEsc = dialog->isVisible();
                                                          shownAfterEsc = qobject_cast<TCalculatorDialog *>(dialog)
                                                                              ->displayLabel()->text();
                                                      });
    ASSERT_TRUE(appeared);
    EXPECT_FALSE(openAfterEsc);
    EXPECT_EQ(shownAfterEsc, "15");  // nothing was cleared
    EXPECT_EQ(f.text(), "abc 15");
    EXPECT_EQ(f.editor()->selText(), "15");
    // The engine leaves Esc to the window; C clears.
    CalculatorEngine e;
    e.digit(7);
    // key() returns false for Esc and leaves the display unchanged, which leaves closing to the
    // dialog.
    EXPECT_FALSE(e.key(Qt::Key_Escape, QStringLiteral("\x1b"), {}));
    EXPECT_EQ(e.display(), "7");
}

// The √ and × faces work as square root and multiply: √9 gives 3, and ×4 gives 12.
TEST(Calculator, ButtonsWorkAndNoTabMeansNoChange) {
    InsertingFixture f;
    f.open(false);
    QString shown;
    InsertingFixture::withModal([&] { click(f.item("Kalkulacka1")); },
                                [&](QWidget *dialog) {
                                    auto *calc = qobject_cast<TCalculatorDialog *>(dialog);
                                    ASSERT_TRUE(calc);
                                    for (const QString &face : QStringList{"9", QString::fromUtf8("\u221a"), QString::fromUtf8("\u00d7"), "4", "="})
                                        calc->button(face)->click();
                                    shown = calc->displayLabel()->text();
                                });
    EXPECT_EQ(shown, "12");
    // The fixture is opened so that no tab exists; the calculator still computes, but nothing is
    // inserted and no prompt appears.
    EXPECT_EQ(f.tabs().count(), 0);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
}
