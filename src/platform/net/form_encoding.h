#pragma once
// Form bodies of the library's requests: "name=value" pairs joined by '&', in the order given.
// Values are the program's 8-bit text (Windows-1250) with every byte outside the unreserved set
// (letters, digits, "-._~") written as %XX, a blank included.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ru4::net {

struct FormField {
    QString name;
    QString value;
};

QByteArray percentEncode(const QByteArray &bytes);
QByteArray formBody(const QList<FormField> &fields);

}  // namespace ru4::net
