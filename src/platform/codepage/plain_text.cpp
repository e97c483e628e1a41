/*
 * Reads and writes plain-text documents in four encodings and detects their line-break style.
 * PlainTextDecoder chooses its path from the first bytes. A byte order mark selects a Qt UTF-8 or
 * UTF-16 decoder; otherwise the decoder tries strict UTF-8 and switches to Windows-1250 at the
 * first invalid byte. If non-ASCII text was already decoded as UTF-8, the switch asks the caller
 * to start again from the beginning. Each decode call also feeds noteBreaks, which settles the
 * line-break style at the first break seen. encodePlainText goes the other way, converting CRLF
 * pairs and prepending the mark.
 */
#include "platform/codepage/plain_text.h"

#include "platform/codepage/codepage.h"

#include <QStringEncoder>
#include <QStringView>

#include <cstring>

namespace ru4 {

namespace {

struct Utf8Run {
    // bytes counts input consumed and units counts UTF-16 units written to out, which can differ
    // once a multi-byte sequence is decoded.
    qsizetype bytes = 0;
    qsizetype units = 0;
    bool invalid = false;  // stopped at a byte that begins no valid sequence
};

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) decoded into out until
// the first byte that begins no valid sequence. Unless last, a sequence cut off by the end of
// data is left for the next call.
Utf8Run decodeValidUtf8(const unsigned char *s, qsizetype size, bool last, char16_t *out) {
    // out needs room for one unit per input byte. A 4-byte sequence yields two units, so output
    // never outgrows input.
    qsizetype i = 0, n = 0;
    while (i < size) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            // If any of the eight bytes has its top bit set, the fast path stops and that byte is
            // handled one at a time below.
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                out[n + k] = s[i + k];
            i += 8;
            n += 8;
        }
        if (i >= size)
            break;
        const unsigned c = s[i];
        if (c < 0x80) {
            out[n++] = char16_t(c);
            ++i;
            continue;
        }
        int length;
        char32_t cp;
        // Lead bytes C0, C1 and F5 to FF start no sequence, which rules out overlong 2-byte forms.
        // Example: E2 82 AC gives length 3 and cp 0x2, then 0x82, then 0x20AC, which passes the
        // checks below and becomes one unit.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, cp = c & 0x07;
        else
            return {i, n, true};
        const qsizetype available = qMin<qsizetype>(length, size - i);
        for (qsizetype k = 1; k < available; ++k) {
            const unsigned b = s[i + k];
            if ((b & 0xC0) != 0x80)
                return {i, n, true};
            cp = (cp << 6) | (b & 0x3F);
        }
        // A cut-off sequence is not consumed: bytes stops at its lead byte, so the caller resends
        // it together with the next piece.
        if (available < length) {
            // The bytes so far may still begin a valid sequence; the next piece tells.
            if (last)
                return {i, n, true};
            return {i, n, false};
        }
        // Overlong 3- and 4-byte forms, surrogate code points and values above U+10FFFF are
        // rejected. Example: E0 80 80 decodes to cp 0, which is below 0x800, so it is invalid.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return {i, n, true};
        if (cp < 0x10000) {
            out[n++] = char16_t(cp);
        } else {
            out[n++] = QChar::highSurrogate(cp);
            out[n++] = QChar::lowSurrogate(cp);
        }
        i += length;
    }
    return {i, n, false};
}

QString charsetName(Charset charset) {
    switch (charset) {
    case Charset::Windows1250: return QStringLiteral("Windows-1250");
    case Charset::Utf8: return QStringLiteral("UTF-8");
    case Charset::Utf16LE: return QStringLiteral("UTF-16 LE");
    case Charset::Utf16BE: return QStringLiteral("UTF-16 BE");
    }
    return {};
}

}  // namespace

QString describeFormat(const PlainTextFormat &format) {
    QString text = charsetName(format.charset);
    if (format.byteOrderMark)
        text += QStringLiteral(" BOM");
    switch (format.lineBreak) {
    case LineBreak::CrLf: text += QStringLiteral(" \u00B7 CRLF"); break;
    case LineBreak::Lf: text += QStringLiteral(" \u00B7 LF"); break;
    case LineBreak::Cr: text += QStringLiteral(" \u00B7 CR"); break;
    }
    return text;
}

QByteArray byteOrderMarkBytes(Charset charset) {
    switch (charset) {
    case Charset::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case Charset::Utf16LE: return QByteArray("\xFF\xFE", 2);
    case Charset::Utf16BE: return QByteArray("\xFE\xFF", 2);
    case Charset::Windows1250: break;
    }
    return {};
}

// Only the opening bytes of head are inspected. Without a mark the constructor returns early and
// leaves the decoder in its default state.
PlainTextDecoder::PlainTextDecoder(QByteArrayView head) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (head.startsWith("\xEF\xBB\xBF")) {
        charset_ = Charset::Utf8, markLength_ = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        charset_ = Charset::Utf16LE, markLength_ = 2, encoding = QStringConverter::Utf16LE;
    } else if (head.startsWith("\xFE\xFF")) {
        charset_ = Charset::Utf16BE, markLength_ = 2, encoding = QStringConverter::Utf16BE;
    } else {
        return;
    }
    state_ = State::Marked;
    // The caller skips the mark itself; a second one is text.
    decoder_ = QStringDecoder(encoding, QStringConverter::Flag::ConvertInitialBom);
}

// out must have room for the piece as given by room(). The Step reports bytes consumed and units
// written, and startAgain asks the caller to restart from the first byte.
PlainTextDecoder::Step PlainTextDecoder::decode(QByteArrayView piece, bool last, QChar *out) {
    Step step;
    switch (state_) {
    case State::Windows1250:
        codepage::fromAnsi(piece.data(), piece.size(), out);
        step.bytes = step.units = piece.size();
        break;
    case State::Undecided: {
        const auto *bytes = reinterpret_cast<const unsigned char *>(piece.data());
        const Utf8Run run = decodeValidUtf8(bytes, piece.size(), last, reinterpret_cast<char16_t *>(out));
        step.bytes = run.bytes;
        step.units = run.units;
        // ASCII yields one unit per byte, so the counts differ only once a multi-byte sequence has
        // been decoded.
        if (run.units != run.bytes)
            asciiSoFar_ = false;
        if (!run.invalid)
            break;
        state_ = State::Windows1250;
        charset_ = Charset::Windows1250;
        if (!asciiSoFar_) {
            // What was decoded as UTF-8 reads otherwise in Windows-1250.
            lineBreak_.reset();
            crAtEnd_ = false;
            return Step{0, 0, true};
        }
        // Everything so far was ASCII, which both read alike: the rest of the piece follows.
        codepage::fromAnsi(piece.data() + run.bytes, piece.size() - run.bytes, out + run.units);
        step.units += piece.size() - run.bytes;
        step.bytes = piece.size();
        break;
    }
    case State::Marked: {
        QChar *at = out;
        if (!pendingHigh_.isNull()) {
            *at++ = pendingHigh_;
            pendingHigh_ = QChar();
        }
        at = decoder_.appendToBuffer(at, piece);
        if (last)
            at = decoder_.appendToBuffer(at, QByteArrayView());
        step.bytes = piece.size();
        step.units = at - out;
        // A high surrogate at the end of a piece that is not the last is held back and written
        // first on the next call, so the two halves of a pair always arrive in the same step.
        if (!last && step.units > 0 && out[step.units - 1].isHighSurrogate())
            pendingHigh_ = out[--step.units];
        break;
    }
    }
    noteBreaks(out, step.units, last);
    return step;
}

// The first break decides the style, and later calls return at once. A CR that ends a piece is
// left pending until the next piece shows whether an LF follows it.
void PlainTextDecoder::noteBreaks(const QChar *text, qsizetype size, bool last) {
    if (lineBreak_)
        return;
    if (crAtEnd_) {
        if (size == 0 && !last)
            return;
        lineBreak_ = size > 0 && text[0] == u'\n' ? LineBreak::CrLf : LineBreak::Cr;
        return;
    }
    const QStringView view(text, size);
    const qsizetype lf = view.indexOf(u'\n');
    // Example: in "a\nb\r\n", lf is 1 and the CR is searched for only in "a", so the style is Lf.
    // In "a\r\nb", cr is 1 and text[2] is '\n', so the style is CrLf.
    const qsizetype cr = view.left(lf < 0 ? size : lf).indexOf(u'\r');
    if (cr < 0) {
        if (lf >= 0)
            lineBreak_ = LineBreak::Lf;
        return;
    }
    if (cr + 1 < size)
        lineBreak_ = text[cr + 1] == u'\n' ? LineBreak::CrLf : LineBreak::Cr;
    else if (last)
        lineBreak_ = LineBreak::Cr;
    else
        crAtEnd_ = true;
}

PlainTextFormat PlainTextDecoder::format() const {
    PlainTextFormat f;
    f.charset = charset_;
    f.byteOrderMark = markLength_ > 0;
    // Text with no break at all reports Lf, and a CR still pending at the end reports Cr.
    f.lineBreak = lineBreak_.value_or(crAtEnd_ ? LineBreak::Cr : LineBreak::Lf);
    return f;
}

// The whole buffer is decoded in one call with last set. If the UTF-8 attempt falls back, the same
// text is decoded again into the same buffer, this time as Windows-1250, so out must be large
// enough for either path.
QString decodePlainText(QByteArrayView data, PlainTextFormat *format) {
    PlainTextDecoder decoder(data);
    const QByteArrayView text = data.sliced(decoder.markLength());
    QString out(PlainTextDecoder::room(text.size()), Qt::Uninitialized);
    PlainTextDecoder::Step step = decoder.decode(text, true, out.data());
    if (step.startAgain)
        step = decoder.decode(text, true, out.data());
    out.truncate(step.units);
    if (format)
        *format = decoder.format();
    return out;
}

// The Unicode charsets can encode every character; only Windows-1250 needs checking.
bool canEncode(const QString &text, Charset charset) {
    return charset != Charset::Windows1250 || codepage::representable(text);
}

// Only CRLF pairs are rewritten. A lone CR or LF already in the text passes through unchanged, and
// CrLf leaves the text as it is.
QByteArray encodePlainText(QString text, const PlainTextFormat &format) {
    switch (format.lineBreak) {
    case LineBreak::CrLf: break;
    case LineBreak::Lf: text.replace(QLatin1String("\r\n"), QLatin1String("\n")); break;
    case LineBreak::Cr: text.replace(QLatin1String("\r\n"), QLatin1String("\r")); break;
    }
    // A mark is prepended only for the Unicode charsets, because byteOrderMarkBytes gives nothing
    // for Windows-1250.
    QByteArray out = format.byteOrderMark ? byteOrderMarkBytes(format.charset) : QByteArray();
    switch (format.charset) {
    case Charset::Windows1250: out += codepage::toAnsi(text); break;
    case Charset::Utf8: out += text.toUtf8(); break;
    case Charset::Utf16LE: out += QStringEncoder(QStringConverter::Utf16LE).encode(text); break;
    case Charset::Utf16BE: out += QStringEncoder(QStringConverter::Utf16BE).encode(text); break;
    }
    return out;
}

}  // namespace ru4
