#pragma once
// Text files on disk: the byte-order marks the program recognises, decoding a loaded plain
// text by its mark, and re-encoding a file to ANSI, UTF-8 or UTF-16 (the Konvert1 commands).

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <memory>
#include <optional>

namespace ru4 {

class Workspace;
class Subsystem;

enum class TextEncoding { Ansi, Utf8, Utf16 };

// The encoding of a file by its first bytes, as the re-encoding reads it: EF BB BF is UTF-8,
// FF FE is UTF-16 little-endian; anything else is the ANSI code page. bomLength receives the
// length of the mark (0 for ANSI).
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

// Re-encodes the file at path into target: the text is decoded from the file's own encoding
// and written with target's mark into a temporary file, which replaces the file only after the
// whole text was written. Throws ru4::Error; the file is then unchanged.
void ConvertFileEncoding(const QString &path, TextEncoding target);

// The Konvert1 commands (oAnsi1, oUTF81, oUTF161) of the main window (encoding_commands.cpp).
std::unique_ptr<Subsystem> makeEncodingCommands(Workspace &workspace);

}  // namespace ru4
