#include "proofing/word_walk.h"

#include "proofing/letters.h"

namespace ru4::proofing {

WordSpan nextWord(QStringView text, qint64 position) {
    const qint64 size = text.size();
    const char16_t *chars = text.utf16();
    qint64 start = position;
    while (start < size && !isStartLetter(chars[start]))
        ++start;
    // The first character is judged by the start rule alone; a word read past the end is the
    // empty word of length 1.
    qint64 length = 1;
    while (start + length < size && isContinuationLetter(chars[start + length]))
        ++length;
    return {start, length};
}

}  // namespace ru4::proofing
