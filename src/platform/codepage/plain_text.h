#pragma once
// Plain-text files as the platform stores them. A byte-order mark decides the character set
// (EF BB BF UTF-8, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian; the mark is no part of
// the text); without one, text that is valid UTF-8 throughout is UTF-8 and anything else is
// Windows-1250, the code page of files written by the program's Windows ancestors. A text is
// written back in the character set, with the mark and the line breaks it was read with.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace ru4 {

enum class Charset { Windows1250, Utf8, Utf16LE, Utf16BE };
enum class LineBreak { CrLf, Lf, Cr };

struct PlainTextFormat {
    Charset charset = Charset::Utf8;
    bool byteOrderMark = false;
    LineBreak lineBreak = LineBreak::CrLf;
    friend bool operator==(const PlainTextFormat &, const PlainTextFormat &) = default;
};

// A text with no plain-text origin (new, rich or converted) is written in the default
// PlainTextFormat: UTF-8 without a mark, its paragraphs ending in CR LF as the editor's whole
// text does.

// "UTF-8 · LF", "Windows-1250 · CRLF", "UTF-8 BOM · CRLF", "UTF-16 LE BOM · LF" ...
QString describeFormat(const PlainTextFormat &format);

// The mark written for a charset (empty for Windows-1250).
QByteArray byteOrderMarkBytes(Charset charset);

// Decodes a text a piece at a time by the rule above, without a second pass over the bytes:
// undecided text is decoded as UTF-8 while it is valid. At the first byte that is not, the text
// becomes Windows-1250; when every byte before it was ASCII (read the same in both), decoding
// simply goes on, otherwise decode() asks the caller to start again from the first byte after
// the mark (only text that is UTF-8 for a while and then is not costs a second pass over that
// part).
class PlainTextDecoder {
public:
    // head: the first bytes of the text (at least three where the text has them).
    explicit PlainTextDecoder(QByteArrayView head);

    // The length of the mark at the start of the text; decoding starts after it.
    qsizetype markLength() const { return markLength_; }
    // The room decode() needs in out for a piece of size bytes.
    static qsizetype room(qsizetype size) { return size + 4; }

    struct Step {
        qsizetype bytes = 0;      // bytes of the piece consumed; the rest begins the next piece
        qsizetype units = 0;      // UTF-16 units written to out
        bool startAgain = false;  // the text is Windows-1250 after all: feed it again from markLength()
    };
    // Decodes the start of piece into out. Unless last, a sequence cut off at the end of the
    // piece (and a high surrogate whose pair has not come yet) waits for the next piece, which
    // then begins with the bytes not consumed. With last, everything is consumed.
    Step decode(QByteArrayView piece, bool last, QChar *out);

    // The format decided so far: its charset and mark, and the kind of the first line break
    // decoded (LF when the text has none).
    PlainTextFormat format() const;

private:
    enum class State { Undecided, Windows1250, Marked };
    void noteBreaks(const QChar *text, qsizetype size, bool last);

    State state_ = State::Undecided;
    Charset charset_ = Charset::Utf8;
    qsizetype markLength_ = 0;
    QStringDecoder decoder_;
    bool asciiSoFar_ = true;
    QChar pendingHigh_;  // a high surrogate held back for its pair
    std::optional<LineBreak> lineBreak_;
    bool crAtEnd_ = false;  // the first break was a CR at the very end of the last piece
};

// The whole of data decoded by the rule; format (when given) receives what was decided.
QString decodePlainText(QByteArrayView data, PlainTextFormat *format = nullptr);

// True when charset can hold every character of text (only Windows-1250 cannot hold some).
bool canEncode(const QString &text, Charset charset);

// The bytes of text, whose paragraphs end in CR LF (the editor's whole text), in format: its
// line breaks, its charset and its mark. The caller checks canEncode first; a character that
// Windows-1250 lacks would become '?'.
QByteArray encodePlainText(QString text, const PlainTextFormat &format);

}  // namespace ru4
