/*
 * Turns pipe-joined filter pairs into Qt name filters.
 */
#include "platform/prompts/prompts.h"

namespace ru4 {

QStringList qtNameFilters(const QString &filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // "Text|*.a;*.b|X" yields "Text (*.a *.b)"; the unpaired "X" is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}

}  // namespace ru4
