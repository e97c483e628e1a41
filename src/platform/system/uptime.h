#pragma once
// The time since the computer started, counted by the kernel's boot-time clock (which keeps
// counting while the computer is suspended and never wraps).

#include <QString>

namespace ru4::sys {

qint64 millisecondsSinceBoot();

// "hours:minutes:seconds" as "%d:%2.2d:%2.2d": hours are not bounded (50 days are 1200 hours).
QString formatUptime(qint64 milliseconds);

}  // namespace ru4::sys
