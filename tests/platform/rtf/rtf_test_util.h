#pragma once
// Helpers shared by the RTF tests: a readable outline of a document.

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <ostream>

// Readable QString output in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << "\n  " << l.join(QStringLiteral("\n  ")).toStdString(); }

namespace ru4::test {

// Paragraph texts joined by '|', tables written as [a;b/c;d] (cells ';', rows '/').
inline QString outline(const QTextFrame *frame) {
    QStringList parts;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            QStringList rows;
            for (int r = 0; r < table->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    QStringList blocks;
                    for (auto ci = cell.begin(); !ci.atEnd(); ++ci)
                        if (ci.currentBlock().isValid())
                            blocks << ci.currentBlock().text();
                    cells << blocks.join(u'|');
                }
                rows << cells.join(u';');
            }
            parts << QLatin1Char('[') + rows.join(u'/') + QLatin1Char(']');
        } else if (it.currentFrame()) {
            parts << outline(it.currentFrame());
        } else {
            parts << it.currentBlock().text();
        }
    }
    return parts.join(u'|');
}

inline QString outline(const QTextDocument &doc) { return outline(doc.rootFrame()); }

// The character format at a position of the plain text (after that character).
inline QTextCharFormat formatAt(const QTextDocument &doc, const QString &needle) {
    const int at = static_cast<int>(doc.toPlainText().indexOf(needle));
    if (at < 0)
        return {};
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(at + 1);
    return c.charFormat();
}

inline QTextBlock blockWith(const QTextDocument &doc, const QString &needle) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(needle))
            return b;
    return {};
}

}  // namespace ru4::test
