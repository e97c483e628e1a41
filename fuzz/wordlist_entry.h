#pragma once
// What the word list fuzz target and the corpus replay run for one input: the bytes are read
// as a list file with a small bound, and the list's promises are checked. Returns the broken
// promise, empty when every promise held.

#include "platform/error/error.h"
#include "proofing/collation.h"
#include "proofing/word_list.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ru4::fuzz {

inline constexpr qint64 kWordListBound = 32 * 1024;

inline QString runWordList(const QByteArray &input) {
    static const auto collation = std::make_shared<proofing::Collation>(QStringLiteral("cs_CZ"));
    proofing::WordList list(collation);
    list.setMaxBytes(kWordListBound);
    try {
        list.setFileBytes(input);
    } catch (const Error &) {
        // Refused: only beyond the bound, and the list stays empty.
        if (input.size() <= kWordListBound)
            return QStringLiteral("a list within the bound was refused");
        return list.size() == 0 ? QString() : QStringLiteral("a refused list kept words");
    }
    const QStringList words = list.words();
    if (words.size() != list.size())
        return QStringLiteral("words() and size() differ");
    for (qsizetype i = 1; i < words.size(); ++i)
        if (collation->compare(words[i - 1], words[i]) > 0)
            return QStringLiteral("the words are out of order at %1").arg(i);
    for (const QString &w : words)
        if (!list.contains(w) || w.contains(u'\r') || w.contains(u'\n'))
            return QStringLiteral("a word of the list is not found or holds a line end");
    // Written and read again, the same list.
    proofing::WordList again(collation);
    again.setMaxBytes(kWordListBound * 2);
    again.setFileBytes(list.fileBytes());
    if (again.words() != words)
        return QStringLiteral("the written list reads back differently");
    return {};
}

}  // namespace ru4::fuzz
