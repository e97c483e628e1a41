#pragma once
// The program's 8-bit text: settings, language files, word lists and plain-text documents
// are Windows-1250 bytes. These two calls are the only way between those bytes and Unicode.

#include <QByteArray>
#include <QString>

namespace ru4::codepage {

// Unicode -> Windows-1250. Characters the code page lacks become '?', as the system's
// ANSI conversion does.
QByteArray toAnsi(const QString &text);

// Windows-1250 -> Unicode. Every byte maps to a character; the five bytes that the code page
// leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) come back as the C1 control of the same value,
// so that toAnsi(fromAnsi(bytes)) == bytes for any bytes.
QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
// The same into out, which has room for size characters.
void fromAnsi(const char *data, qsizetype size, QChar *out);

// True when every character of text has a Windows-1250 byte (toAnsi would lose nothing).
bool representable(const QString &text);

}  // namespace ru4::codepage
