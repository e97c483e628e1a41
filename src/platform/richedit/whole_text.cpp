// A document's whole text, apart from the editor, so that programs that convert documents
// without one need not link it.

#include "platform/richedit/rich_edit.h"

namespace ru4 {

namespace {
// The marks Qt puts around a frame in a document's raw text.
constexpr char16_t kBeginFrame = 0xFDD0;
constexpr char16_t kEndFrame = 0xFDD1;
}  // namespace

QString toWholeText(QString raw) {
    QString out;
    out.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case kBeginFrame:
        case kEndFrame:
        case u'\n': out += QLatin1String("\r\n"); break;
        case QChar::LineSeparator: out += QChar(0x0B); break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace ru4
