#pragma once
// The message of the Error that f throws, or "(no error)" when it throws none.

#include "platform/error/error.h"

#include <QString>
#include <functional>

namespace ru4::test {

inline QString errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace ru4::test
