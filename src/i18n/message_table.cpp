/*
 * Holds 101 message texts, each seeded from a built-in table indexed by message number. Numbers
 * beyond that table start empty. Reads outside 0..100 give an empty text and writes outside that
 * range are ignored.
 */
#include "i18n/message_table.h"

namespace ru4::i18n {

namespace {
// The index is the message number. Numbers 20 to 100 have no entry here, so defaultText() gives
// them an empty text.
const char *const kDefaults[] = {
    "řádek : ",                          // 0
    "sloupec : ",                        // 1
    "text",                              // 2
    "nebyl nalezen.",                    // 3
    "nový",                              // 4
    "modified",                          // 5
    "používáte aktuální verzi.",         // 6
    "nejste připojeni na internet.",     // 7
    "",                                  // 8
    "znaků",                             // 9
    "slov",                              // 10
    "šifrování ukončeno",                // 11
    "dekódování ukončeno",               // 12
    "zdrojový soubor nelze otevřít!",    // 13
    "cílový soubor nelze vytvořit!",     // 14
    "chyba při dekomprimaci!",           // 15
    "chyba při komprimaci!",             // 16
    "nejste připojen k internetu!",      // 17
    "skupina nenačtena!",                // 18
    "nedostatečný kredit!",              // 19
};
}  // namespace

QString MessageTable::defaultText(int number) {
    if (number < 0 || number >= static_cast<int>(std::size(kDefaults)))
        return {};
    return QString::fromUtf8(kDefaults[number]);
}

MessageTable::MessageTable() {
    for (int i = 0; i < kSize; ++i)
        texts_[i] = defaultText(i);
}

const QString &MessageTable::text(int number) const {
    // A static empty string, so the returned reference stays valid for an out-of-range number.
    static const QString empty;
    return number >= 0 && number < kSize ? texts_[number] : empty;
}

void MessageTable::setText(int number, const QString &text) {
    // Numbers outside 0..100 are dropped without notice.
    if (number >= 0 && number < kSize)
        texts_[number] = text;
}

}  // namespace ru4::i18n
