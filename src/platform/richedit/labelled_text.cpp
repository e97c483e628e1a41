/*
 * Turns a document into plain text that includes the list labels the editor draws, which toRawText
 * leaves out. Labels are collected with their block positions and inserted from the last to the
 * first, so an insertion never shifts a position still waiting. toWholeText then finishes the
 * text.
 */
#include "platform/richedit/labelled_text.h"

#include "platform/richedit/rich_edit.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <utility>
#include <vector>

namespace ru4 {

QString listLabel(const QTextBlock &block) {
    QTextList *list = block.textList();
    if (!list)
        return {};
    // Bullet styles get fixed symbols. Numbered styles use QTextList::itemText, e.g. "3." for a
    // third decimal item, followed by a space. Any other style gives no label.
    switch (list->format().style()) {
    case QTextListFormat::ListDisc: return QStringLiteral("\u2022 ");
    case QTextListFormat::ListCircle: return QStringLiteral("\u25e6 ");
    case QTextListFormat::ListSquare: return QStringLiteral("\u25aa ");
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: {
        const QString label = list->itemText(block);
        return label.isEmpty() ? QString() : label + QLatin1Char(' ');
    }
    default: return {};
    }
}

QString toLabelledText(const QTextDocument &document) {
    QString raw = document.toRawText();
    // A block's position is the index of its first character in the raw text.
    std::vector<std::pair<int, QString>> labels;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QString label = listLabel(b);
        // A position past the end of the raw text is skipped, so insert always lands inside the
        // string or at its end.
        if (!label.isEmpty() && b.position() <= raw.size())
            labels.emplace_back(b.position(), std::move(label));
    }
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        raw.insert(it->first, it->second);
    return toWholeText(std::move(raw));
}

}  // namespace ru4
