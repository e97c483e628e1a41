/*
 * Reads the boot-time clock in milliseconds, throwing with the system's error text on failure. It
 * also formats a count of milliseconds as unbounded hours, minutes and seconds.
 */
#include "platform/system/uptime.h"

#include "platform/error/error.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace ru4::sys {

qint64 millisecondsSinceBoot() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        throw Error(ErrorKey::Uptime, QString::fromLocal8Bit(std::strerror(errno)));
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QString formatUptime(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    // For example, 93784000 ms gives "26:03:04".
    return QStringLiteral("%1:%2:%3")
        .arg(milliseconds / 3600000)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace ru4::sys
