/*
 * Splits a reply body into fields decoded by codepage::fromAnsi, then reads them through checked
 * accessors: field, decimal and fileIdentifier throw BadReply on bad input. The list readers
 * validate the count in field 1 before slicing columns with mid.
 */
#include "online/library_reply.h"

#include "platform/codepage/codepage.h"

namespace ru4::library {

BadReply::BadReply(const ErrorArgument &what)
    : Error(ErrorKey::BadLibraryReply, what) {}

const QString &Reply::field(qsizetype n) const {
    if (n < 0 || n >= fields.size())
        throw BadReply(Error(ErrorKey::ReplyFieldMissing, n));
    return fields[n];
}

Reply parseReply(const QByteArray &body) {
    Reply reply;
    const QByteArray separator(kSeparator);
    qsizetype from = 0;
    for (;;) {
        // A body without the separator yields one field (an empty body gives one empty field); a
        // trailing separator adds an empty last field, so "a;knihyxo;" gives "a" and "".
        const qsizetype at = body.indexOf(separator, from);
        if (at < 0) {
            reply.fields << codepage::fromAnsi(body.constData() + from, body.size() - from);
            break;
        }
        reply.fields << codepage::fromAnsi(body.constData() + from, at - from);
        from = at + separator.size();
    }
    return reply;
}

qint64 decimal(const QString &text, ErrorKey what) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    bool digits = !text.isEmpty();
    // The loop refuses blanks and a plus sign whatever toLongLong accepts; a lone "-" fails, "-5"
    // passes, and overflow fails through ok.
    for (qsizetype i = 0; i < text.size() && digits; ++i)
        digits = text[i].isDigit() || (i == 0 && text[i] == u'-' && text.size() > 1);
    if (!ok || !digits)
        throw BadReply(Error(ErrorKey::NotWholeNumber, Error(what), text.left(40)));
    return value;
}

const QString &fileIdentifier(const QString &id) {
    bool safe = !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..") && id.size() <= 200;
    for (const QChar c : id)
        safe = safe && c != u'/' && c != u'\\' && c.unicode() >= 0x20 && c.unicode() != 0x7F;
    if (!safe)
        throw BadReply(Error(ErrorKey::NotAWorkId, id.left(40)));
    return id;
}

namespace {
// N from field 1, checked against the fields that follow: the reply must hold `blocks` blocks
// of N fields after the count.
qsizetype count(const Reply &reply, int blocks) {
    const qint64 n = decimal(reply.field(1), ErrorKey::ReplyCount);
    if (n < 0)
        throw BadReply(Error(ErrorKey::NegativeCount, n));
    const qint64 available = reply.fields.size() - 2;
    // Dividing rather than multiplying avoids overflow: with 12 fields and 5 blocks, available is
    // 10, so n may be at most 2 (2 ids plus 4 columns of 2).
    if (n > available / blocks)
        throw BadReply(Error(ErrorKey::CountTooHigh, n, available));
    return static_cast<qsizetype>(n);
}
}  // namespace

WorkList workList(const Reply &reply) {
    WorkList list;
    const qsizetype n = count(reply, 5);
    list.ids = reply.fields.mid(2, n);
    for (int c = 0; c < 4; ++c)
        list.columns[c] = reply.fields.mid(2 + (c + 1) * n, n);
    // Prices are only checked; a non-numeric one throws, and the value is discarded.
    for (const QString &price : list.columns[3])
        decimal(price, ErrorKey::ReplyPrice);
    return list;
}

NamedList namedList(const Reply &reply) {
    NamedList list;
    const qsizetype n = count(reply, 2);
    list.ids = reply.fields.mid(2, n);
    list.names = reply.fields.mid(2 + n, n);
    return list;
}

}  // namespace ru4::library
