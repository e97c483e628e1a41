// The plain-text rule on its own: marks, strict UTF-8, Windows-1250 for anything else, the
// first line break, and decoding in pieces of any size.

#include "platform/codepage/plain_text.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace ru4;

namespace {

// Feeds data to a decoder in pieces of at most piece bytes, as a reader of a file does: the
// bytes a step leaves begin the next piece; a request to start again goes back to the start.
QString decodeInPieces(const QByteArray &data, qsizetype piece, PlainTextFormat *format) {
    PlainTextDecoder decoder(data);
    QString out;
    qsizetype at = decoder.markLength();
    int restarts = 0;
    while (at < data.size()) {
        const qsizetype size = qMin(piece, data.size() - at);
        QString part(PlainTextDecoder::room(size), Qt::Uninitialized);
        const PlainTextDecoder::Step step =
            decoder.decode(QByteArrayView(data).sliced(at, size), at + size == data.size(), part.data());
        if (step.startAgain) {
            EXPECT_LT(++restarts, 2);
            out.clear();
            at = decoder.markLength();
            continue;
        }
        out += QStringView(part).left(step.units);
        at += step.bytes;
        if (step.bytes == 0 && size == piece)
            piece *= 2;  // a piece shorter than one sequence: take more next time
    }
    *format = decoder.format();
    return out;
}

}  // namespace

TEST(PlainText, DecidesByMarkThenUtf8ThenWindows1250InPiecesOfAnySize) {
    const QString mixed = QStringLiteral("žluťoučký kůň\r\nПривет 日本 😀 €\n");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : mixed) {
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    const struct {
        const char *name;
        QByteArray bytes;
        QString text;
        QString format;
    } cases[] = {
        {"utf8", mixed.toUtf8(), mixed, QStringLiteral("UTF-8 · CRLF")},
        {"utf8 with mark", "\xEF\xBB\xBF" + mixed.toUtf8(), mixed, QStringLiteral("UTF-8 BOM · CRLF")},
        {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral("\uFEFFx"), QStringLiteral("UTF-8 BOM · LF")},
        {"utf16 le", le, mixed, QStringLiteral("UTF-16 LE BOM · CRLF")},
        {"utf16 be", be, mixed, QStringLiteral("UTF-16 BE BOM · CRLF")},
        {"windows-1250 after ascii", "ascii first\n\x9elu\x9dou\xe8k\xfd", QStringLiteral("ascii first\nžluťoučký"),
         QStringLiteral("Windows-1250 · LF")},
        {"windows-1250 after utf8", QStringLiteral("ž\r").toUtf8() + "\xe8", QStringLiteral("Ĺľ\rč"),
         QStringLiteral("Windows-1250 · CR")},
        {"plain ascii", "abc", QStringLiteral("abc"), QStringLiteral("UTF-8 · LF")},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), qsizetype(7), qsizetype(1000)}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            PlainTextFormat format;
            EXPECT_EQ(decodeInPieces(c.bytes, piece, &format), c.text);
            EXPECT_EQ(describeFormat(format), c.format);
        }
        PlainTextFormat whole;
        EXPECT_EQ(decodePlainText(c.bytes, &whole), c.text) << c.name;
        EXPECT_EQ(describeFormat(whole), c.format) << c.name;
    }
}

TEST(PlainText, BytesThatAreNoStrictUtf8MakeTheTextWindows1250) {
    // Overlong forms, surrogates, past U+10FFFF, a stray continuation byte, a sequence cut off
    // by the end, bytes that never occur in UTF-8.
    for (const QByteArray &bytes :
         {QByteArray("a\xC0\x80"), QByteArray("a\xE0\x80\x80"), QByteArray("a\xED\xA0\x80"), QByteArray("a\xF4\x90\x80\x80"),
          QByteArray("a\x80"), QByteArray("a\xC5"), QByteArray("a\xE2\x82"), QByteArray("a\xFF"), QByteArray("a\xF5\x80\x80\x80")}) {
        PlainTextFormat format;
        const QString text = decodePlainText(bytes, &format);
        EXPECT_EQ(format.charset, Charset::Windows1250) << bytes.toHex().constData();
        EXPECT_EQ(text.size(), bytes.size()) << bytes.toHex().constData();  // one character per byte
    }
    // The largest and smallest of each length are UTF-8.
    PlainTextFormat format;
    EXPECT_EQ(decodePlainText("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", &format),
              QStringLiteral("\u0080\u07FF\u0800\uFFFF") + QString::fromUcs4(U"\U00010000\U0010FFFF"));
    EXPECT_EQ(format.charset, Charset::Utf8);
}

TEST(PlainText, WritesInTheFormatItWasRead) {
    const QString text = QStringLiteral("kůň\r\nПривет");
    const struct {
        PlainTextFormat format;
        QByteArray bytes;
    } cases[] = {
        {{Charset::Utf8, false, LineBreak::Lf}, QStringLiteral("kůň\nПривет").toUtf8()},
        {{Charset::Utf8, true, LineBreak::CrLf}, "\xEF\xBB\xBF" + text.toUtf8()},
        {{Charset::Utf16BE, true, LineBreak::Cr}, QByteArray("\xFE\xFF\0k\x01\x6F\x01\x48\0\r\x04\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42", 22)},
        {{Charset::Utf16LE, false, LineBreak::Lf}, QByteArray("k\0\x6F\x01\x48\x01\n\0\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04", 20)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodePlainText(text, c.format), c.bytes) << describeFormat(c.format).toStdString();
        EXPECT_TRUE(canEncode(text, c.format.charset));
    }
    EXPECT_FALSE(canEncode(text, Charset::Windows1250));
    EXPECT_TRUE(canEncode(QStringLiteral("kůň\r\n€"), Charset::Windows1250));
    EXPECT_EQ(encodePlainText(QStringLiteral("kůň\r\n€"), {Charset::Windows1250, false, LineBreak::CrLf}),
              QByteArray("k\xf9\xf2\r\n\x80"));
    EXPECT_EQ(describeFormat(PlainTextFormat{}), QStringLiteral("UTF-8 · CRLF"));
}

TEST(PlainText, AgreesWithQtsUtf8DecoderOnRandomTextsWholeAndInPieces) {
    // Texts of random characters from every plane, some with one byte changed at random: Qt's
    // own strict UTF-8 decoder says which are UTF-8, and decoding in random pieces gives what
    // decoding at once gives.
    std::mt19937 random(20260213);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 2000; ++round) {
        std::u32string points;
        for (int i = 0, n = pick(40); i < n; ++i) {
            switch (pick(5)) {
            case 0: points += char32_t(0x20 + pick(0x5F)); break;
            case 1: points += char32_t(0x80 + pick(0x780)); break;
            case 2: points += char32_t(0x800 + pick(0xD000)); break;
            case 3: points += char32_t(0xE000 + pick(0x2000)); break;
            default: points += char32_t(0x10000 + pick(0x100000)); break;
            }
        }
        QByteArray bytes = QString::fromUcs4(points.data(), points.size()).toUtf8();
        if (!bytes.isEmpty() && pick(2) == 0)
            bytes[pick(int(bytes.size()))] = char(pick(256));
        SCOPED_TRACE(bytes.toHex().toStdString());

        QStringDecoder qt(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString qtText = qt.decode(bytes);
        PlainTextFormat whole;
        const QString text = decodePlainText(bytes, &whole);
        if (qt.hasError()) {
            EXPECT_EQ(whole.charset, Charset::Windows1250);
            EXPECT_EQ(text.size(), bytes.size());
        } else {
            EXPECT_EQ(whole.charset, Charset::Utf8);
            EXPECT_EQ(text, qtText);
        }
        PlainTextFormat pieces;
        EXPECT_EQ(decodeInPieces(bytes, 1 + pick(9), &pieces), text);
        EXPECT_EQ(pieces, whole);
    }
}
