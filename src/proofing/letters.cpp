#include "proofing/letters.h"

#include "platform/codepage/codepage.h"

#include <array>
#include <cstdint>
#include <memory>

namespace ru4::proofing {

namespace {

// Codes 65-255 that never start a word.
constexpr std::pair<int, int> kNotStart[] = {
    {91, 96},   {123, 137}, {139, 139}, {144, 153}, {155, 155}, {160, 162}, {164, 164},
    {166, 169}, {171, 174}, {176, 178}, {180, 180}, {182, 184}, {187, 187}, {189, 189},
    {215, 215}, {247, 247}, {255, 255},
};

constexpr std::uint8_t kStart = 1;
constexpr std::uint8_t kContinuation = 2;

constexpr std::array<std::uint8_t, 256> codeTable() {
    std::array<std::uint8_t, 256> t{};
    for (int code = 65; code < 256; ++code) {
        bool letter = true;
        for (const auto &[from, to] : kNotStart)
            if (code >= from && code <= to)
                letter = false;
        if (letter)
            t[code] = kStart | (code == 181 ? 0 : kContinuation);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kCodes = codeTable();

// The same rules for every UTF-16 unit: the character of each code of the code page carries
// that code's flags; characters the code page lacks read as '?' and are no letters.
const std::array<std::uint8_t, 65536> &unicodeTable() {
    static const std::unique_ptr<std::array<std::uint8_t, 65536>> table = [] {
        auto t = std::make_unique<std::array<std::uint8_t, 65536>>();
        t->fill(0);
        for (int code = 65; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            const QString c = codepage::fromAnsi(&byte, 1);
            (*t)[c.at(0).unicode()] = kCodes[code];
        }
        return t;
    }();
    return *table;
}

}  // namespace

bool isStartLetterCode(unsigned char code) { return kCodes[code] & kStart; }
bool isContinuationLetterCode(unsigned char code) { return kCodes[code] & kContinuation; }

bool isStartLetter(char16_t c) { return unicodeTable()[c] & kStart; }
bool isContinuationLetter(char16_t c) { return unicodeTable()[c] & kContinuation; }

}  // namespace ru4::proofing
