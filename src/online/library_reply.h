#pragma once
// The library server's replies: text (Windows-1250) split into fields at every ";knihyxo;".
// Field 0 is the status, "nacteno" for success. The list replies carry a count and then their
// columns one after another. Everything is read with bounds checks: a successful reply that
// promises more fields than it has, a count or a number that is not a decimal integer, or an
// identifier that could not name a file on the server throws BadReply.

#include "platform/error/error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace ru4::library {

inline constexpr char kSeparator[] = ";knihyxo;";
inline constexpr char kSuccess[] = "nacteno";

class BadReply : public Error {
public:
    explicit BadReply(const ErrorArgument &what);
};

struct Reply {
    QStringList fields;
    bool succeeded() const { return !fields.isEmpty() && fields.front() == QLatin1String(kSuccess); }
    // Field n, or BadReply when the reply is shorter.
    const QString &field(qsizetype n) const;
};

Reply parseReply(const QByteArray &body);

// A decimal integer (optional minus sign, no blanks), or BadReply naming what.
qint64 decimal(const QString &text, ErrorKey what);

// An identifier the server gave, checked before it names a file: not empty, no '/' or '\',
// no control character, not "." or "..".
const QString &fileIdentifier(const QString &id);

struct WorkList {
    QStringList ids;
    std::array<QStringList, 4> columns;  // column 3 is the price
};
// "nacteno", N, N identifiers, then four blocks of N fields.
WorkList workList(const Reply &reply);

struct NamedList {
    QStringList ids;
    QStringList names;
};
// "nacteno", N, N identifiers, then N names.
NamedList namedList(const Reply &reply);

}  // namespace ru4::library
