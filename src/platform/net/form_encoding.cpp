/*
 * Builds form bodies. Each name and value is converted to 8-bit text with codepage::toAnsi and
 * then percent-encoded byte by byte.
 */
#include "platform/net/form_encoding.h"

#include "platform/codepage/codepage.h"

namespace ru4::net {

QByteArray percentEncode(const QByteArray &bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    // Three output bytes per input byte covers the worst case, where every byte becomes %XX.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High nibble first, then low: a blank (0x20) becomes "%20".
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

QByteArray formBody(const QList<FormField> &fields) {
    QByteArray body;
    for (const FormField &f : fields) {
        if (!body.isEmpty())
            body += '&';
        body += percentEncode(codepage::toAnsi(f.name));
        body += '=';
        body += percentEncode(codepage::toAnsi(f.value));
    }
    return body;
}

}  // namespace ru4::net
