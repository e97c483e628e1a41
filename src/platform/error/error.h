#pragma once
// The error that platform operations throw (a file that cannot be opened, a stream that
// cannot be read, a conversion that fails). The command guard ends the command and shows
// message() in a message box; nothing else catches it broadly.

#include <QString>
#include <stdexcept>

namespace ru4 {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

}  // namespace ru4
