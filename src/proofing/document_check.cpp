/*
 * Walks plain text the way the checker's Next button does, but with no window, collecting every
 * word it stops at; it also builds the path of a code's word list file.
 */
#include "proofing/document_check.h"

namespace ru4::proofing {

QStringList unknownWords(QStringView text, qint64 proofingLength, const Speller &speller) {
    QStringList out;
    CheckState state;
    const auto known = [&](QStringView word) { return speller.known(word); };
    while (walkToUnknown(text, state, proofingLength, known, [](qint64) {})) {
        const QStringView word = wordText(text, state.selection);
        if (!word.isEmpty())
            out << word.toString();
    }
    return out;
}

QString wordListPath(const QString &folder, const QString &code) {
    // A '/' would point into another folder, so such a code gets no path at all.
    if (code.contains(u'/') || code.contains(QChar(0)))
        return {};
    return folder + u'/' + code + QStringLiteral(".dic");
}

}  // namespace ru4::proofing
