#pragma once
// The rich view document file (".rvf"): this program's own container around the document's
// RTF text. Layout (all numbers little-endian):
//
//   offset  size  content
//   0       8     magic 89 52 56 46 0D 0A 1A 0A ("\x89RVF\r\n\x1a\n")
//   8       2     format version, 1
//   10      2     flags; bit 0: the payload is one zlib stream. Other bits must be 0.
//   12      4     length of the RTF text
//   16      4     CRC-32 of the RTF text
//   20      4     length of the stored payload (the bytes that follow)
//   24      n     payload: the RTF text, compressed when flag bit 0 is set
//
// The RTF text is what the program's RTF writer produces, so it carries character and
// paragraph formats, tab stops, tables and pictures. docs/rvf-format.md describes the format
// for other readers.

#include <QByteArray>
#include <QString>
#include <optional>

namespace ru4::rvf {

inline constexpr char kMagic[8] = {'\x89', 'R', 'V', 'F', '\r', '\n', '\x1a', '\n'};
inline constexpr quint16 kVersion = 1;
inline constexpr quint16 kFlagCompressed = 1;
inline constexpr int kHeaderSize = 24;

// Wraps RTF text into an .rvf file's bytes (compressed payload).
QByteArray encode(const QByteArray &rtf);

// The RTF text of an .rvf file's bytes; std::nullopt with a reason for anything that is not a
// complete, intact file of this format (wrong magic, newer version, unknown flags, truncated or
// extended, checksum mismatch, a payload that is not RTF).
struct Decoded {
    std::optional<QByteArray> rtf;
    QString problem;
};
Decoded decode(const QByteArray &file);

// True when bytes start with the magic (a quick test of kind, not of integrity).
bool hasMagic(const QByteArray &bytes);

}  // namespace ru4::rvf
