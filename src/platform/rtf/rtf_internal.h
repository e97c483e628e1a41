#pragma once
// Pieces shared by the RTF reader, the writer and their glue in rtf.cpp.

#include "platform/rtf/rtf.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

class QTextCursor;
class QTextDocument;

namespace ru4::rtf::detail {

// Reads RTF into a document that the caller has just cleared, at the cursor. Picture resources
// are registered in that document; their names are returned so that a caller that moves the
// content elsewhere can register them there too.
// *limit (when given) gets the limit that stopped the reading, or an empty text.
QHash<QUrl, QImage> readInto(QTextDocument *document, const QByteArray &data, QString *limit = nullptr,
                             const ReadLimits &limits = {});

// Writes the whole document.
QByteArray write(const QTextDocument *document);

// Unicode text of bytes in a Windows code page (1250, 1252, 932 …); unknown pages read as 1252.
class CodePageTable {
public:
    // 256 UTF-16 units for a single-byte page, or nullptr for a multi-byte page.
    static const char16_t *singleByte(int codePage);
    static QString decodeMultiByte(int codePage, const char *data, qsizetype size);
    // For the double-byte pages 932, 936, 949 and 950: whether b starts a two-byte character,
    // and the character of one byte or of a lead and trail byte (0 where the page has none).
    static bool isLeadByte(int codePage, unsigned char b);
    static char16_t doubleByte(int codePage, unsigned char lead, unsigned char trail);
    static char16_t singleOfDoubleBytePage(int codePage, unsigned char b);
    static int fromCharset(int charset);  // \fcharset value -> code page, 0 when it names none
};

// Plain text in the ANSI code page, CR LF / CR / LF ending paragraphs.
QString plainText(const QByteArray &data);

}  // namespace ru4::rtf::detail
