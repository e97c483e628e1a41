#pragma once
// Text files on disk: the byte-order marks of the re-encoding targets, decoding a text by its
// mark, and re-encoding a file to ANSI, UTF-8 or UTF-16 (the Konvert1 commands).

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <functional>
#include <memory>
#include <optional>

namespace ru4 {

class Workspace;
class Subsystem;

enum class TextEncoding { Ansi, Utf8, Utf16 };

// The re-encoding target whose mark head starts with: EF BB BF is UTF-8, FF FE is UTF-16
// little-endian; anything else is the ANSI code page. bomLength receives the length of the mark
// (0 for ANSI). (Reading a text decides by PlainTextDecoder, which knows more.)
TextEncoding detectEncoding(const QByteArray &head, int *bomLength = nullptr);
// The byte-order mark written for an encoding (empty for ANSI).
QByteArray byteOrderMark(TextEncoding encoding);

// The text of a plain-text file that starts with a UTF-8 or UTF-16 (either byte order)
// byte-order mark, decoded by it without the mark; std::nullopt when there is no mark.
std::optional<QString> decodeByByteOrderMark(const QByteArray &data);

// The Unicode encoding that a byte-order mark at the start of data names, and the mark's
// length; std::nullopt when data starts with none of them.
struct ByteOrderMark {
    QStringConverter::Encoding encoding;
    qsizetype length;
};
std::optional<ByteOrderMark> byteOrderMarkOf(const QByteArray &data);

// "ansi", "utf8"/"utf-8", "utf16"/"utf-16" (letter case ignored).
std::optional<TextEncoding> encodingByName(const QString &name);

// Re-encodes the file at path into target: the text is decoded as plain text is read (its
// byte-order mark, else UTF-8 where it is valid UTF-8, else Windows-1250) and written with
// target's mark into a temporary file, which replaces the file only after the whole text was
// written. Where the target is ANSI and Windows-1250 cannot hold a character of the text,
// nothing is replaced by '?': writeUtf8Instead is asked (without one, the answer is yes), and
// the file is written as UTF-8 with its mark, or left as it was. Returns the encoding written,
// std::nullopt when the file was left as it was. Throws ru4::Error; the file is then unchanged.
std::optional<TextEncoding> ConvertFileEncoding(const QString &path, TextEncoding target,
                                                const std::function<bool()> &writeUtf8Instead = {});

// The Konvert1 commands (oAnsi1, oUTF81, oUTF161) of the main window (encoding_commands.cpp).
std::unique_ptr<Subsystem> makeEncodingCommands(Workspace &workspace);

}  // namespace ru4
