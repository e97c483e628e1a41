/*
 * Finds a paragraph by its layout height, asking the layout only about the blocks it probes.
 */
#include "platform/richedit/visible_blocks.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>

namespace ru4 {

QTextBlock firstBlockReaching(const QTextDocument &document, qreal y) {
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const auto above = [&](int number) {
        return layout->blockBoundingRect(document.findBlockByNumber(number)).bottom() < y;
    };
    const int last = document.blockCount() - 1;
    // Galloping: high doubles while its block lies wholly above y, and low moves past it; with
    // blocks 1, 2 and 4 above and 8 not, the halving then searches 5..8.
    int low = 0, high = 1;
    while (high <= last && above(high)) {
        low = high + 1;
        high *= 2;
    }
    high = std::min(high, last);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (above(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return document.findBlockByNumber(low);
}

}  // namespace ru4
