#pragma once
// The look-up of the spelling checker without its window: a word is known when the word list
// holds it or, where one is in use, the system's dictionary accepts it.

#include "proofing/system_dictionary.h"
#include "proofing/word_list.h"
#include "proofing/word_walk.h"

#include <QStringList>

#include <functional>

namespace ru4::proofing {

class Speller {
public:
    Speller(const WordList &list, SystemDictionary *dictionary) : list_(list), dictionary_(dictionary) {}
    bool known(QStringView word) const {
        return list_.contains(word) || (dictionary_ && dictionary_->accepts(word));
    }

private:
    const WordList &list_;
    SystemDictionary *dictionary_;
};

// Every word the checker would stop at when walked with Next from the top of text to
// proofingLength, in document order (a word once for each place it stands). The empty word
// past the last one is left out: it is no word of the document.
QStringList unknownWords(QStringView text, qint64 proofingLength, const Speller &speller);

// The word list file of code in folder ("folder/code.dic"). A code that would not name a file
// of that folder (one with a '/' or a NUL) has none: the result is empty.
QString wordListPath(const QString &folder, const QString &code);

}  // namespace ru4::proofing
