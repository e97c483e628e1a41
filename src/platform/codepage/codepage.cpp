/*
 * Converts between Windows-1250 bytes and UTF-16 through two tables built on first use from ICU's
 * converter and then only read. fromAnsi indexes a 256-entry table once per byte. toAnsi and
 * representable pass ASCII through directly and look every other unit up in the reverse map.
 */
#include "platform/codepage/codepage.h"

#include <unicode/ucnv.h>

#include <array>
#include <QHash>

namespace ru4::codepage {
namespace {

// Both directions are a fixed table built once from ICU's Windows-1250 converter: a byte
// lookup decodes, and a small reverse map encodes. The tables make conversions of large
// documents a plain loop.
struct Tables {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;

    Tables() {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *conv = ucnv_open("windows-1250", &status);
        for (int b = 0; b < 256; ++b) {
            char16_t unit = static_cast<char16_t>(b);  // undefined bytes map to themselves
            if (conv && U_SUCCESS(status)) {
                const char in = static_cast<char>(b);
                UChar out[4];
                UErrorCode s = U_ZERO_ERROR;
                // The reset clears any state left over from the previous byte, so each byte is
                // converted on its own.
                ucnv_reset(conv);
                // The stop callback makes a byte that the code page leaves undefined fail instead
                // of yielding a substitute character, so that byte keeps the unit equal to its own
                // value.
                ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &s);
                s = U_ZERO_ERROR;
                const int32_t n = ucnv_toUChars(conv, out, 4, &in, 1, &s);
                // Only a conversion that yields exactly one UTF-16 unit replaces the default.
                if (U_SUCCESS(s) && n == 1)
                    unit = out[0];
            }
            toUnicode[b] = unit;
        }
        if (conv)
            ucnv_close(conv);
        // The map is filled from 255 down and a later insert replaces an earlier one, so if two
        // bytes decode to the same unit, the lower byte is the one toAnsi produces.
        for (int b = 255; b >= 0; --b)
            fromUnicode.insert(toUnicode[b], static_cast<char>(b));
    }
};

// A function-local static is built on the first call, and C++ guarantees that its initialisation
// runs once even across threads.
const Tables &tables() {
    static const Tables t;
    return t;
}

}  // namespace

void fromAnsi(const char *data, qsizetype size, QChar *out) {
    const auto &t = tables().toUnicode;
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(t[static_cast<unsigned char>(data[i])]);
}

QString fromAnsi(const char *data, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    fromAnsi(data, size, out.data());
    return out;
}

QString fromAnsi(const QByteArray &bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

QByteArray toAnsi(const QString &text) {
    const auto &map = tables().fromUnicode;
    // The buffer is sized at one byte per UTF-16 unit, which is the most any unit produces. A
    // surrogate pair gives a single byte, so the buffer is truncated to n.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            dst[n++] = static_cast<char>(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;  // one character outside the basic plane becomes one '?'
        const auto it = map.constFind(u);
        dst[n++] = it == map.constEnd() ? '?' : it.value();
    }
    out.truncate(n);
    return out;
}

bool representable(const QString &text) {
    const auto &map = tables().fromUnicode;
    for (const QChar c : text)
        if (c.unicode() >= 0x80 && !map.contains(c.unicode()))
            return false;
    return true;
}

}  // namespace ru4::codepage
