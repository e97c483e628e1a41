/*
 * Packs a kept RTF piece into bytes and back with QDataStream, and provides helpers that work on
 * its raw RTF. encode and decode must read and write the fields in the same order, and a version
 * byte lets data written without shownOnly still load. standaloneRtf wraps a piece's content in
 * its own font and colour tables so it can be read alone. renumber rewrites only the numbers of
 * font and colour control words, and braceDepth counts group nesting. Both step over escaped
 * braces and \binN data so those bytes are never read as RTF.
 */
#include "platform/rtf/rtf_kept.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <atomic>

namespace ru4::rtf::detail {

namespace {
// decode accepts both versions; only version 2 data has the trailing shownOnly flag.
constexpr quint8 kVersion = 2;  // 1: without shownOnly
// Upper bound on the font and colour entries decode reads. A corrupted count cannot make it loop
// far, and each loop also stops once the stream status is no longer Ok.
constexpr int kMaxTableEntries = 4096;
}  // namespace

QByteArray KeptRtf::encode() const {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The order of these fields is the order decode reads them back; the two must change together.
    s << kVersion << qint32(id) << sectionBreak << qint32(number) << endnote << rtf << after;
    s << qint32(fonts.size());
    for (const KeptFont &f : fonts)
        s << f.name << qint32(f.charset);
    s << qint32(colours.size());
    // Validity is stored on its own because an invalid QColor is the "auto" entry, and its rgb
    // value carries no colour.
    for (const QColor &c : colours)
        s << c.isValid() << quint32(c.rgb());
    s << shownOnly;
    return out;
}

// Empty bytes give a default piece; an unknown version or any stream error gives an empty one too,
// never a partly filled piece.
KeptRtf KeptRtf::decode(const QByteArray &bytes) {
    KeptRtf k;
    if (bytes.isEmpty())
        return k;
    QDataStream s(bytes);
    quint8 version = 0;
    qint32 id = 0, number = 0, count = 0;
    s >> version;
    if (version != kVersion && version != 1)
        return {};
    s >> id >> k.sectionBreak >> number >> k.endnote >> k.rtf >> k.after >> count;
    k.id = id;
    k.number = number;
    // The table counts are untrusted: at most kMaxTableEntries entries are read, and reading stops
    // as soon as the stream fails.
    for (qint32 i = 0; i < std::min(count, kMaxTableEntries) && s.status() == QDataStream::Ok; ++i) {
        KeptFont f;
        qint32 charset = 0;
        s >> f.name >> charset;
        f.charset = charset;
        k.fonts.append(f);
    }
    // count is reused for the colour table, which follows the fonts directly.
    s >> count;
    for (qint32 i = 0; i < std::min(count, kMaxTableEntries) && s.status() == QDataStream::Ok; ++i) {
        bool valid = false;
        quint32 rgb = 0;
        s >> valid >> rgb;
        k.colours.append(valid ? QColor::fromRgb(rgb) : QColor());
    }
    // Version 1 data ends after the colours, so shownOnly stays false for it.
    if (version >= 2)
        s >> k.shownOnly;
    // A truncated or broken stream anywhere above discards the whole result.
    if (s.status() != QDataStream::Ok)
        return {};
    return k;
}

QByteArray standaloneRtf(const KeptRtf &tables, const QByteArray &content) {
    // Fonts are written in the piece's own list order as \f0, \f1 …, so the content's \fN already
    // match and only colours need renumbering below.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (qsizetype i = 0; i < tables.fonts.size(); ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fcharset" + QByteArray::number(tables.fonts[i].charset) + ' ';
        for (const QChar c : tables.fonts[i].name) {
            if (c.unicode() >= 32 && c.unicode() < 128 && c != u'\\' && c != u'{' && c != u'}' && c != u';')
                rtf += char(c.unicode());
            else
                rtf += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
        }
        rtf += ";}";
    }
    // The colour table starts with "auto": the piece's colours count from 1 in it.
    rtf += "}{\\colortbl;";
    for (const QColor &c : tables.colours) {
        // An invalid colour writes an empty entry, just ";", which RTF reads as "auto".
        if (c.isValid())
            rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue());
        rtf += ';';
    }
    rtf += "}\r\n";
    // Colours shift by one because of the leading auto entry, so the piece's \cf0 becomes \cf1,
    // its first colour. Font numbers pass through unchanged.
    rtf += renumber(content, [](NumberKind kind, int n) { return kind == NumberKind::Colour ? n + 1 : n; });
    return rtf + "}";
}

QString noteMarkText(int number, bool endnote) {
    if (!endnote)
        return QString::number(number);
    // Roman numerals are built one decimal digit at a time from these tables; e.g. 1994 → "m" +
    // "cm" + "xc" + "iv" = "mcmxciv".
    static const char *const ones[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
    static const char *const tens[] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
    static const char *const hundreds[] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
    // Roman numerals are only made for 1 to 3999; anything else shows as digits even for endnotes.
    if (number <= 0 || number >= 4000)
        return QString::number(number);
    return QString(number / 1000, QLatin1Char('m')) + QLatin1String(hundreds[number / 100 % 10]) +
           QLatin1String(tens[number / 10 % 10]) + QLatin1String(ones[number % 10]);
}

int nextKeptId() {
    // Atomic, so concurrent callers still get distinct ids; the first call returns 1.
    static std::atomic<int> next{0};
    return ++next;
}

// Exact, case-sensitive match on the control word's letters; any word not listed counts as None
// and its number is left alone.
NumberKind numberKind(std::string_view w) {
    static constexpr std::string_view fonts[] = {"f", "af", "stshfdbch", "stshfloch", "stshfhich", "stshfbi"};
    static constexpr std::string_view colours[] = {"cf", "cb", "highlight", "chcbpat", "chcfpat", "cbpat", "cfpat",
                                                   "brdrcf", "clcbpat", "clcfpat", "trcbpat", "trcfpat", "ulc"};
    for (const std::string_view f : fonts)
        if (w == f)
            return NumberKind::Font;
    for (const std::string_view c : colours)
        if (w == c)
            return NumberKind::Colour;
    return NumberKind::None;
}

QByteArray renumber(const QByteArray &rtf, const std::function<int(NumberKind, int)> &map) {
    QByteArray out;
    out.reserve(rtf.size() + 16);
    const char *d = rtf.constData();
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < n) {
        // Anything that does not start a control word (a letter after the backslash) is copied
        // without change.
        if (d[i] != '\\' || i + 1 >= n || !isLetter(d[i + 1])) {
            // A control symbol (\' and its two digits included) or a plain byte.
            const qsizetype len = (d[i] == '\\' && i + 1 < n) ? 2 : 1;
            // For \' only the backslash and quote are copied here; its two hex digits are then
            // copied as plain bytes on the next passes.
            out.append(d + i, len);
            i += len;
            continue;
        }
        const qsizetype start = i + 1;
        qsizetype j = start;
        while (j < n && isLetter(d[j]))
            ++j;
        const std::string_view word(d + start, static_cast<size_t>(j - start));
        // numberStart marks where the optional sign and digits begin, so they can be copied or
        // replaced as a whole.
        const qsizetype numberStart = j;
        if (j < n && d[j] == '-')
            ++j;
        long long value = 0;
        bool hasNumber = false;
        while (j < n && isDigit(d[j])) {
            hasNumber = true;
            // The value stops growing past this cap so it cannot overflow, but the remaining
            // digits are still consumed.
            if (value < 100000000LL)
                value = value * 10 + (d[j] - '0');
            ++j;
        }
        // A '-' not followed by digits is not part of the word: j steps back so the '-' is copied
        // as ordinary text.
        if (!hasNumber)
            j = numberStart;
        if (hasNumber && d[numberStart] == '-')
            value = -value;
        // Copies the backslash and the letters; the number is written separately below.
        out.append(d + i, start - i + static_cast<qsizetype>(word.size()));
        const NumberKind kind = hasNumber ? numberKind(word) : NumberKind::None;
        // Only font and colour numbers go through map (e.g. "\cf2" with the standaloneRtf map
        // becomes "\cf3"); otherwise the original sign and digits are copied exactly.
        if (kind != NumberKind::None)
            out.append(QByteArray::number(map(kind, static_cast<int>(value))));
        else
            out.append(d + numberStart, j - numberStart);
        // The bytes after \binN are raw data, so they are copied unscanned; a brace or backslash
        // inside them must not be read as RTF.
        if (word == "bin" && hasNumber) {
            // The binary data follows one space; copied byte for byte.
            if (j < n && d[j] == ' ') {
                out.append(' ');
                ++j;
            }
            // The byte count is clamped to what remains, and a negative count gives 0.
            const qsizetype count = std::clamp<qsizetype>(value, 0, n - j);
            out.append(d + j, count);
            j += count;
        }
        i = j;
    }
    return out;
}

// Counts '{' as +1 and '}' as -1 outside escapes and binary data. E.g. "}{" returns 0 with *lowest
// = -1, and "{{}" returns 1 with *lowest = 0.
int braceDepth(const QByteArray &rtf, int *lowest) {
    int depth = 0, low = 0;
    const char *d = rtf.constData();
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = d[i];
        if (c == '\\') {
            if (i + 1 < n && (d[i + 1] == '{' || d[i + 1] == '}' || d[i + 1] == '\\')) {
                ++i;
                continue;
            }
            // \binN: skip its data
            if (i + 4 < n && d[i + 1] == 'b' && d[i + 2] == 'i' && d[i + 3] == 'n' && d[i + 4] >= '0' && d[i + 4] <= '9') {
                qsizetype j = i + 4;
                long long count = 0;
                while (j < n && d[j] >= '0' && d[j] <= '9') {
                    if (count < 100000000LL)
                        count = count * 10 + (d[j] - '0');
                    ++j;
                }
                if (j < n && d[j] == ' ')
                    ++j;
                // Jumps to the last data byte so the loop's ++i lands just after the data; the end
                // is capped at the end of the RTF.
                i = std::min<qsizetype>(n, j + count) - 1;
            }
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
            // low starts at 0 and only goes down, so it records how far below the starting level
            // the RTF closes groups.
            low = std::min(low, depth);
        }
    }
    if (lowest)
        *lowest = low;
    return depth;
}

}  // namespace ru4::rtf::detail
