#pragma once
// Which characters make up words for the spelling checker and the word check.
//
// A character counts by its Windows-1250 code: characters the code page lacks read as '?', and
// codes below 65 (digits, blanks, punctuation, line breaks) are never letters. Of the codes
// 65-255, a fixed set of symbols is no letter; everything else (A-Z, a-z and the accented
// letters of the code page) is. The micro sign (181) may start a word but ends a word it
// follows.

#include <QChar>

namespace ru4::proofing {

bool isStartLetter(char16_t c);
bool isContinuationLetter(char16_t c);
inline bool isStartLetter(QChar c) { return isStartLetter(c.unicode()); }
inline bool isContinuationLetter(QChar c) { return isContinuationLetter(c.unicode()); }

// The rules on the Windows-1250 code itself.
bool isStartLetterCode(unsigned char code);
bool isContinuationLetterCode(unsigned char code);

}  // namespace ru4::proofing
