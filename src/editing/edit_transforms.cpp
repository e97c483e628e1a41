/*
 * Implements the case, UTF-8 and date-stamp transforms on top of two lookup tables built once from
 * the ANSI code page. The text functions work on plain strings. changeCase and convertUtf8 read a
 * snapshot of the document's raw text and plan their edits against it as position-and-length
 * pieces. They then apply those pieces through one cursor inside an edit block, with undo switched
 * off. Case changes keep every length, so their pieces go in document order and the caret is
 * restored as it was; UTF-8 changes alter lengths, so their pieces are applied from the last to
 * the first.
 */
#include "editing/edit_transforms.h"

#include "platform/codepage/codepage.h"
#include "platform/richedit/rich_edit.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <vector>

namespace ru4::edit {

namespace {

// The ANSI code page as two tables: byte -> character, character -> byte (-1 when none).
struct AnsiTables {
    // toChar gives the code page's character for each byte; toByte is indexed by any UTF-16 unit,
    // which is why it has 65536 entries.
    std::array<char16_t, 256> toChar{};
    std::array<qint16, 65536> toByte{};
    AnsiTables() {
        // -1 marks a unit with no byte; fromUtf8Line's b < 0x80 test lets such units pass through
        // unchanged.
        toByte.fill(-1);
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        // All 256 bytes are decoded in one call, so the result must hold exactly one unit per byte
        // for the at(b) lookups below to line up.
        const QString chars = codepage::fromAnsi(all);
        for (int b = 0; b < 256; ++b) {
            toChar[b] = chars.at(b).unicode();
            // When two bytes decode to the same character, the higher byte is written last and is
            // the one toByte keeps.
            toByte[chars.at(b).unicode()] = static_cast<qint16>(b);
        }
    }
};

const AnsiTables &ansi() {
    // A function-local static, so the tables are built on first use and only once, and the
    // language makes that first initialization thread-safe.
    static const AnsiTables tables;
    return tables;
}

inline bool isAnsi(QChar c) { return ansi().toByte[c.unicode()] >= 0; }

// Characters of a paragraph that are not text: objects and line breaks inside the paragraph.
inline bool isNonText(QChar c) {
    const char16_t u = c.unicode();
    // convertUtf8 treats these units as breaks between runs: they split a paragraph's text and are
    // never converted themselves.
    return u == QChar::ObjectReplacementCharacter || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1;
}

QChar mapCase(QChar c, bool upper) {
    const QChar m = upper ? c.toUpper() : c.toLower();
    if (m == c)
        return c;
    // Only the source character's membership is checked: a character outside the code page takes
    // its mapping wherever that lands.
    if (isAnsi(c))
        return isAnsi(m) ? m : c;  // an ANSI letter stays within the code page
    return m;
}

// The result has the same length as the text and lines up with it unit for unit, which changeCase
// relies on when it slices the raw and mapped texts at the same offsets.
QString mapText(const QString &text, bool upper) {
    QString out = text;
    QChar *d = out.data();  // detaches once
    for (qsizetype i = 0; i < out.size(); ++i)
        d[i] = mapCase(d[i], upper);
    return out;
}

QTextCharFormat formatOfCharAt(QTextDocument *doc, int pos) {
    QTextCursor c(doc);
    c.setPosition(pos + 1);  // the format reported is the one of the character before
    return c.charFormat();
}

}  // namespace

QChar upperChar(QChar c) { return mapCase(c, true); }
QChar lowerChar(QChar c) { return mapCase(c, false); }
QString upperText(const QString &text) { return mapText(text, true); }
QString lowerText(const QString &text) { return mapText(text, false); }

QString toUtf8Line(const QString &line) {
    const auto &t = ansi().toChar;
    QString out;
    out.reserve(line.size() + line.size() / 2);
    for (const QChar ch : line) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out += ch;
        } else if (u < 0x800) {
            out += QChar(t[0xC0 | (u >> 6)]);
            out += QChar(t[0x80 | (u & 0x3F)]);
        } else {
            // Example: U+20AC gives the lead 0xE2 (0x20AC >> 12 is 2), then 0x82 ((0x20AC >> 6) &
            // 0x3F is 2), then 0xAC (0x20AC & 0x3F is 0x2C).
            out += QChar(t[0xE0 | (u >> 12)]);
            out += QChar(t[0x80 | ((u >> 6) & 0x3F)]);
            out += QChar(t[0x80 | (u & 0x3F)]);
        }
    }
    return out;
}

std::optional<QString> fromUtf8Line(const QString &line) {
    const auto &bytes = ansi().toByte;
    QString out;
    out.reserve(line.size());
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const int b = bytes[line.at(i).unicode()];
        if (b < 0x80) {  // an ASCII byte, or a character that is no byte at all
            out += line.at(i);
            ++i;
            continue;
        }
        // Example: 0xC4 has bit 0x20 clear, so it starts two bytes; followed by 0x8D, it gives
        // (0x04 << 6) | 0x0D, which is U+010D.
        const int length = (b & 0x20) ? 3 : 2;
        // A sequence cut off by the line's end rejects the whole line, not only its tail.
        if (i + length > n)
            return std::nullopt;
        char16_t value = length == 3 ? char16_t((b & 0x0F) << 12) : char16_t((b & 0x1F) << 6);
        for (int k = 1; k < length; ++k) {
            const int f = bytes[line.at(i + k).unicode()];
            if (f < 0x80 || f > 0xBF)
                return std::nullopt;
            value |= char16_t((f & 0x3F) << (6 * (length - 1 - k)));
        }
        out += QChar(value);
        i += length;
    }
    // Units that cannot stand in the text on their own.
    QChar *d = out.data();
    const qsizetype m = out.size();
    for (qsizetype k = 0; k < m; ++k) {
        const QChar c = d[k];
        // A pair whose two halves were each decoded from their own three-byte sequence is kept as
        // a pair; only unpaired halves are replaced.
        if (c.isHighSurrogate() && k + 1 < m && d[k + 1].isLowSurrogate()) {
            ++k;
            continue;
        }
        if (c.isSurrogate() || c.unicode() == 0 || c == QChar::ObjectReplacementCharacter ||
            c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            d[k] = u'?';
    }
    return out;
}

QString dateStamp(const QDateTime &when, const QLocale &locale) {
    // The long time format without its time zone, as the desktop's long time reads.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?\\bt+\\b\\)?"));
    // Example: "h:mm:ss t" loses " t", and "(t)" loses its parentheses as well; trimming then
    // removes any blanks that were left at either end.
    timeFormat.remove(zone);
    timeFormat = timeFormat.trimmed();
    return locale.toString(when.time(), timeFormat) + u' ' +
           locale.toString(when.date(), locale.dateFormat(QLocale::ShortFormat));
}

qint64 changeCase(RichEdit &editor, bool upper) {
    QTextDocument *doc = editor.document();
    // The raw text has one unit per document position (each paragraph break is one unit), so
    // fragment positions slice raw and mapped directly.
    const QString raw = doc->toRawText();
    const QString mapped = mapText(raw, upper);

    struct Piece {
        int pos;
        int length;
        QTextCharFormat format;
    };
    std::vector<Piece> pieces;
    qint64 changed = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int pos = f.position();
            const int len = f.length();
            // A fragment whose case does not change is left out, so its format is never rewritten.
            if (QStringView(raw).mid(pos, len) == QStringView(mapped).mid(pos, len))
                continue;
            for (int k = pos; k < pos + len; ++k)
                changed += raw.at(k) != mapped.at(k);
            pieces.push_back({pos, len, f.charFormat()});
        }
    }
    if (pieces.empty())
        return 0;

    QTextCursor view = editor.textCursor();
    const int anchor = view.anchor();
    const int position = view.position();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    // All lengths stay the same, so positions planned against the snapshot still hold while the
    // earlier pieces are rewritten.
    for (const Piece &p : pieces) {
        c.setPosition(p.pos);
        c.setPosition(p.pos + p.length, QTextCursor::KeepAnchor);
        // Each piece is rewritten with the format its fragment had, so format boundaries stay
        // exactly where they were.
        c.insertText(mapped.mid(p.pos, p.length), p.format);
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(true);
    // Lengths did not change: the caret and the selection stay where they were.
    view.setPosition(anchor);
    view.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(view);
    return changed;
}

qint64 convertUtf8(RichEdit &editor, bool toUtf8) {
    QTextDocument *doc = editor.document();
    const QString raw = doc->toRawText();

    struct Replacement {
        int pos;
        int length;
        QString text;
    };
    std::vector<Replacement> replacements;
    qint64 paragraphs = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int start = b.position();
        // end is the position of the paragraph's break, which is never converted; an empty
        // paragraph gives end == start and is skipped.
        const int end = start + b.length() - 1;
        if (end <= start)
            continue;
        // This paragraph's replacements wait here until all of its runs have decoded, so a
        // paragraph is converted whole or not at all.
        std::vector<Replacement> mine;
        bool wellFormed = true;
        int s = start;
        while (s < end && wellFormed) {
            while (s < end && isNonText(raw.at(s)))
                ++s;
            int e = s;
            while (e < end && !isNonText(raw.at(e)))
                ++e;
            if (e > s) {
                const QString run = raw.mid(s, e - s);
                QString converted;
                if (toUtf8) {
                    converted = toUtf8Line(run);
                } else if (auto decoded = fromUtf8Line(run)) {
                    converted = *decoded;
                } else {
                    wellFormed = false;  // the whole paragraph stays as it is
                    break;
                }
                // A run that comes out unchanged (all ASCII, for instance) adds nothing, and a
                // paragraph is counted only when at least one of its runs changes.
                if (converted != run)
                    mine.push_back({s, e - s, converted});
            }
            s = e;
        }
        if (!wellFormed || mine.empty())
            continue;
        ++paragraphs;
        for (Replacement &r : mine)
            replacements.push_back(std::move(r));
    }
    if (replacements.empty())
        return 0;

    // Each run takes the format of its first character; later runs go first, so the positions
    // of the earlier ones hold. Inside the edit block no cursor move waits for a layout.
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    // Counts down from size to 0 without an unsigned underflow.
    for (size_t i = replacements.size(); i-- > 0;) {
        const Replacement &r = replacements[i];
        const QTextCharFormat format = formatOfCharAt(doc, r.pos);
        c.setPosition(r.pos);
        c.setPosition(r.pos + r.length, QTextCursor::KeepAnchor);
        c.insertText(r.text, format);
    }
    c.endEditBlock();
    doc->setUndoRedoEnabled(true);
    return paragraphs;
}

}  // namespace ru4::edit
