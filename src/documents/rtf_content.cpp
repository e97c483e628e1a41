#include "documents/rtf_content.h"

#include "documents/file_encoding.h"
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf.h"

namespace ru4 {

QByteArray rtfContent(const QByteArray &data) {
    if (rtf::isRtf(data))
        return data;
    if (data.startsWith("\xEF\xBB\xBF") && rtf::isRtf(data.mid(3)))
        return data.mid(3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // RTF is 7-bit text; in UTF-16 it comes back to bytes through the ANSI code page.
        const std::optional<QString> text = decodeByByteOrderMark(data.left(64));
        if (text && rtf::isRtf(text->toLatin1()))
            return codepage::toAnsi(*decodeByByteOrderMark(data));
    }
    return {};
}

}  // namespace ru4
