#pragma once
// The whole-document transforms of the edit menu (upper case, lower case, to and from UTF-8)
// and the date stamp, as functions on text and on an editor.
//
// Case changes map each character on its own (one UTF-16 unit to one), so every character keeps
// its own format and the result does not depend on how the text is cut into lines. A character
// of the ANSI code page changes only into another character of that code page (µ stays µ, ß
// stays ß); characters outside the code page take Unicode's simple case mapping.
//
// The UTF-8 transforms work paragraph by paragraph (the caller switches wrapping off first, so
// a line is a paragraph). To UTF-8 writes every UTF-16 unit of a line as one to three bytes
// (surrogates as three bytes each) and shows each byte as the ANSI character of that code. From
// UTF-8 reads the line's characters back as bytes and decodes sequences of one to three bytes.
// Embedded objects and line breaks inside a paragraph are not text: they stay where they are,
// and the runs between them are converted.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace ru4 {

class RichEdit;

namespace edit {

QChar upperChar(QChar c);
QChar lowerChar(QChar c);
QString upperText(const QString &text);
QString lowerText(const QString &text);

// A line's text to UTF-8 bytes shown as ANSI characters ("č" gives the characters 0xC4 0x8D).
QString toUtf8Line(const QString &line);

// The reverse. A lead byte of 0x80 or above starts a sequence of three bytes when its bit 0x20
// is set and of two bytes otherwise; every following byte must lie in 0x80-0xBF. A line that
// breaks these rules (a sequence cut short, a following byte out of range) gives no result:
// the caller keeps such a line as it is. A character that is no ANSI byte passes through where a
// sequence could start; decoded units that cannot stand alone (lone surrogates, U+0000) become
// "?".
std::optional<QString> fromUtf8Line(const QString &line);

// The current time in the locale's long time format (without a time zone), one blank, and the
// date in its short date format.
QString dateStamp(const QDateTime &when, const QLocale &locale);

// Whole-document case change of an editor, not recorded for undo (the undo history is dropped
// when anything changes, as the control does for edits it does not record). Returns the number
// of characters changed.
qint64 changeCase(RichEdit &editor, bool upper);

// Converts every paragraph of the editor (wrapping must be off). Not recorded for undo.
// Returns the number of paragraphs changed; ill-formed lines (from UTF-8) stay as they are.
qint64 convertUtf8(RichEdit &editor, bool toUtf8);

}  // namespace edit
}  // namespace ru4
