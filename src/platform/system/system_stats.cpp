/*
 * Reads processor and memory figures from kernel files under folders given as parameters. Each
 * reader takes one whole file through readSmallFile, which returns empty bytes on failure. The
 * parsers then return nothing when the fields they need are absent. CpuLoadMeter turns successive
 * readCpuTimes results into a load by keeping the previous sample.
 */
#include "platform/system/system_stats.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cmath>

namespace ru4::sys {

namespace {

// The kernel's files are small (and report no size); a read that fails gives nothing.
QByteArray readSmallFile(const QString &path) {
    QFile file(path);
    // Unbuffered, with readAll reading to the end, because these files report no size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.readAll();
}

}  // namespace

std::optional<double> readCpuMhz(const KernelFolders &folders) {
    // The kernel's current frequency of every processor (kHz).
    const QDir cpus(folders.sys + QStringLiteral("/devices/system/cpu"));
    double sumKHz = 0;
    int count = 0;
    const QStringList names =
        cpus.entryList({QStringLiteral("cpu[0-9]*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // For each processor the first file with a positive value counts, and the rest are
        // skipped.
        for (const char *file : {"scaling_cur_freq", "cpuinfo_cur_freq"}) {
            bool ok = false;
            const qint64 khz =
                readSmallFile(cpus.filePath(name + QStringLiteral("/cpufreq/") + QLatin1String(file))).trimmed().toLongLong(&ok);
            if (ok && khz > 0) {
                sumKHz += double(khz);
                ++count;
                break;
            }
        }
    }
    if (count > 0)
        return std::round(sumKHz / count) / 1000.0;
    // Without frequency scaling the kernel names each processor's clock in /proc/cpuinfo.
    double sumMhz = 0;
    // Here count is still zero, so it counts only cpuinfo lines.
    for (const QByteArray &line : readSmallFile(folders.proc + QStringLiteral("/cpuinfo")).split('\n')) {
        if (!line.startsWith("cpu MHz"))
            continue;
        bool ok = false;
        // "cpu MHz\t: 2394.454" gives 2394.454.
        const double mhz = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok);
        if (ok && mhz > 0) {
            sumMhz += mhz;
            ++count;
        }
    }
    if (count > 0)
        return std::round(sumMhz / count * 1000.0) / 1000.0;
    return std::nullopt;
}

std::optional<CpuTimes> readCpuTimes(const KernelFolders &folders) {
    const QByteArray text = readSmallFile(folders.proc + QStringLiteral("/stat"));
    const QByteArray first = text.left(text.indexOf('\n'));
    // simplified collapses the double space after "cpu", so each number becomes one field.
    const QList<QByteArray> fields = first.simplified().split(' ');
    // "cpu user nice system idle iowait irq softirq steal [guest guest_nice]"
    if (fields.size() < 5 || fields[0] != "cpu")
        return std::nullopt;
    quint64 values[8] = {};
    // Up to eight values are read, through steal. Guest fields are left out, and values a short
    // line lacks stay zero.
    for (int i = 0; i < 8 && i + 1 < fields.size(); ++i) {
        bool ok = false;
        values[i] = fields[i + 1].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    CpuTimes t;
    // The idle figure is idle plus iowait.
    t.idle = values[3] + values[4];
    for (quint64 v : values)
        t.total += v;
    return t;
}

std::optional<double> CpuLoadMeter::sample(const CpuTimes &now) {
    std::optional<double> load;
    // Both counters must have moved forward since the previous sample, or no load is given.
    if (previous_ && now.total > previous_->total && now.idle >= previous_->idle) {
        // For example, total up 200 and idle up 150 give 0.75 idle, which is a load of 25.
        const double idle = double(now.idle - previous_->idle) / double(now.total - previous_->total);
        load = std::clamp(100.0 - idle * 100.0, 0.0, 100.0);
    }
    // The sample is stored even when no load was given, so after the counters go backwards the
    // next sample works again.
    previous_ = now;
    return load;
}

std::optional<MemoryInfo> readMemory(const KernelFolders &folders) {
    MemoryInfo m;
    bool total = false, available = false;
    for (const QByteArray &line : readSmallFile(folders.proc + QStringLiteral("/meminfo")).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        QByteArray value = line.mid(colon + 1).trimmed();
        // "MemTotal:  16318412 kB" gives 16318412.
        if (value.endsWith(" kB"))
            value.chop(3);
        bool ok = false;
        const qint64 kib = value.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        if (key == "MemTotal") {
            m.totalKiB = kib;
            total = true;
        } else if (key == "MemAvailable") {
            m.availableKiB = kib;
            available = true;
        }
    }
    // Both MemTotal and MemAvailable must be present.
    if (!total || !available)
        return std::nullopt;
    return m;
}

// 1536 KiB is 1.5 MiB, which llround turns into 2.
qint64 roundedMiB(qint64 kib) { return qint64(std::llround(double(kib) / 1024.0)); }

}  // namespace ru4::sys
