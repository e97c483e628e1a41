/*
 * Turns code page bytes into UTF-16 for the RTF reader. Single-byte pages are decoded once into
 * 256-entry tables, mostly built with ICU and cached under a mutex. The pages 932, 936, 949 and
 * 950 get a cached 65,536-entry table indexed by lead and trail byte. decodeMultiByte instead
 * converts a whole run through ICU on each call. fromCharset maps charset numbers to pages, and
 * plainText reads input that is not RTF.
 */
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf_internal.h"

#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ru4::rtf::detail {

namespace {

// Only these four pages count as multi-byte; singleByte answers nullptr for them.
bool isMultiByte(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// Pages not listed become "windows-<n>".
std::string icuName(int cp) {
    switch (cp) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 852: return "ibm-852";
    case 866: return "ibm-866";
    case 10000: return "macintosh";
    case 932: return "windows-31j";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    default: return "windows-" + std::to_string(cp);
    }
}

using Table = std::array<char16_t, 256>;

std::unique_ptr<Table> buildTable(int cp) {
    auto table = std::make_unique<Table>();
    // Page 1250 is built byte by byte through codepage::fromAnsi instead of ICU.
    if (cp == 1250) {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            (*table)[b] = codepage::fromAnsi(&c, 1).at(0).unicode();
        }
        return table;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(icuName(cp).c_str(), &status);
    if (U_FAILURE(status) || !conv) {
        if (conv)
            ucnv_close(conv);
        // A page other than 1252 that ICU cannot open gives nullptr, which singleByte answers with
        // the 1252 table; 1252 itself falls back to each byte's own code point.
        if (cp != 1252)
            return nullptr;
        // Latin-1 as the last resort for the Western page.
        for (int b = 0; b < 256; ++b)
            (*table)[b] = static_cast<char16_t>(b);
        return table;
    }
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        UChar out[4];
        UErrorCode st = U_ZERO_ERROR;
        // Reset before each byte so no converter state carries over; a byte that fails maps to the
        // code point equal to its value.
        ucnv_reset(conv);
        const int32_t n = ucnv_toUChars(conv, out, 4, &c, 1, &st);
        (*table)[b] = (U_SUCCESS(st) && n >= 1) ? static_cast<char16_t>(out[0]) : static_cast<char16_t>(b);
    }
    ucnv_close(conv);
    return table;
}

// Tables are never removed from the cache, so a pointer returned stays valid after the lock is
// released.
std::mutex tablesMutex;
std::map<int, std::unique_ptr<Table>> &tables() {
    static std::map<int, std::unique_ptr<Table>> t;
    return t;
}

}  // namespace

const char16_t *CodePageTable::singleByte(int codePage) {
    if (isMultiByte(codePage))
        return nullptr;
    std::lock_guard lock(tablesMutex);
    auto &t = tables();
    auto it = t.find(codePage);
    if (it == t.end()) {
        auto table = buildTable(codePage);
        // When a page's table cannot be built, the 1252 table is returned, built once if needed,
        // and nothing is stored for the page, so the next call tries again.
        if (!table) {
            // An unknown page reads as the Western one.
            if (codePage == 1252)
                return nullptr;
            auto w = t.find(1252);
            if (w == t.end())
                w = t.emplace(1252, buildTable(1252)).first;
            return w->second->data();
        }
        it = t.emplace(codePage, std::move(table)).first;
    }
    return it->second->data();
}

QString CodePageTable::decodeMultiByte(int codePage, const char *data, qsizetype size) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(icuName(codePage).c_str(), &status);
    if (U_FAILURE(status) || !conv) {
        if (conv)
            ucnv_close(conv);
        return QString::fromLatin1(data, size);
    }
    // Two UTF-16 units per input byte plus 4; on any ICU failure the bytes are read as Latin-1
    // instead.
    std::vector<UChar> out(static_cast<size_t>(size) * 2 + 4);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), data,
                                    static_cast<int32_t>(size), &status);
    ucnv_close(conv);
    if (U_FAILURE(status) || n < 0)
        return QString::fromLatin1(data, size);
    return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

bool CodePageTable::isLeadByte(int codePage, unsigned char b) {
    switch (codePage) {
    // For 932, 0x85 is a lead byte and 0xA0 is not.
    case 932: return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xfe;
    default: return false;
    }
}

namespace {

// Every character of a double-byte page, indexed by lead * 256 + trail (lead 0: single bytes),
// decoded once by ICU.
const std::vector<char16_t> *doubleByteTable(int codePage) {
    // Built on first use under its own mutex and kept for good, so the pointer returned stays
    // valid.
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<std::vector<char16_t>>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    if (it != tables.end())
        return it->second.get();
    // An entry of 0 means no character: unmapped pairs, ICU failures, U+FFFD and 0x1A all stay 0.
    auto table = std::make_unique<std::vector<char16_t>>(65536, char16_t(0));
    UErrorCode status = U_ZERO_ERROR;
    UConverter *conv = ucnv_open(icuName(codePage).c_str(), &status);
    if (U_SUCCESS(status) && conv) {
        auto decode = [&](const char *bytes, int32_t n) -> char16_t {
            UChar out[4];
            UErrorCode st = U_ZERO_ERROR;
            ucnv_reset(conv);
            const int32_t got = ucnv_toUChars(conv, out, 4, bytes, n, &st);
            if (U_FAILURE(st) || got != 1 || out[0] == 0xfffd || out[0] == 0x1a)
                return 0;
            return static_cast<char16_t>(out[0]);
        };
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            // Bytes below 0x80 map to themselves and other non-lead bytes are decoded alone;
            // lead-byte positions in row 0 stay 0.
            if (!CodePageTable::isLeadByte(codePage, static_cast<unsigned char>(b)))
                (*table)[b] = b < 0x80 ? static_cast<char16_t>(b) : decode(&c, 1);
        }
        for (int lead = 0x81; lead < 256; ++lead) {
            if (!CodePageTable::isLeadByte(codePage, static_cast<unsigned char>(lead)))
                continue;
            // Trail bytes run from 0x40; pairs with a lower trail stay 0.
            for (int trail = 0x40; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                (*table)[lead * 256 + trail] = decode(pair, 2);
            }
        }
        ucnv_close(conv);
    } else {
        if (conv)
            ucnv_close(conv);
        // Without an ICU converter only ASCII decodes; every higher byte and every pair reads as
        // 0.
        for (int b = 0; b < 0x80; ++b)
            (*table)[b] = static_cast<char16_t>(b);
    }
    return tables.emplace(codePage, std::move(table)).first->second.get();
}

}  // namespace

char16_t CodePageTable::doubleByte(int codePage, unsigned char lead, unsigned char trail) {
    // For example, lead 0x82 and trail 0xA0 are entry 130 * 256 + 160 = 33440.
    return (*doubleByteTable(codePage))[lead * 256 + trail];
}

char16_t CodePageTable::singleOfDoubleBytePage(int codePage, unsigned char b) {
    // Row 0, with lead 0, holds the single bytes.
    return (*doubleByteTable(codePage))[b];
}

int CodePageTable::fromCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;  // default, symbol and others: the document's page
    }
}

QString plainText(const QByteArray &data) {
    QString text = codepage::fromAnsi(data);
    // CR LF is replaced before lone CR, so CR LF gives one break rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace ru4::rtf::detail
