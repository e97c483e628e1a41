#pragma once
// Memory figures of this process from /proc/self/status, in kB: "VmRSS:" (now) and "VmHWM:"
// (the peak since start or since the peak was last set back).

#include <QByteArray>
#include <QFile>

inline long statusKb(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}
