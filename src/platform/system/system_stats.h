#pragma once
// Processor and memory figures from the kernel: the processors' current clock
// (/sys/devices/system/cpu/cpu*/cpufreq, else /proc/cpuinfo), the time they spent idle and
// busy (/proc/stat) and the memory (/proc/meminfo). The folders are parameters so that the
// figures of a prepared tree can be read. Nothing here sleeps or changes a priority.

#include <QString>
#include <optional>

namespace ru4::sys {

struct KernelFolders {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
};

// The mean current clock of the processors in MHz; nothing when the kernel tells none.
std::optional<double> readCpuMhz(const KernelFolders &folders = {});

// The processors' time in clock ticks since start, from the first line of /proc/stat.
struct CpuTimes {
    quint64 idle = 0;   // idle and waiting for input/output
    quint64 total = 0;  // every state (guest time is counted inside user time already)
};
std::optional<CpuTimes> readCpuTimes(const KernelFolders &folders = {});

// The load between two samples: the busy share of the time that passed, in percent (0..100).
// The first sample gives nothing, and so does a sample in which no time passed.
class CpuLoadMeter {
public:
    std::optional<double> sample(const CpuTimes &now);
    void reset() { previous_.reset(); }

private:
    std::optional<CpuTimes> previous_;
};

struct MemoryInfo {
    qint64 totalKiB = 0;
    qint64 availableKiB = 0;  // what programs can still have without swapping
};
std::optional<MemoryInfo> readMemory(const KernelFolders &folders = {});

// Whole MiB, rounded.
qint64 roundedMiB(qint64 kib);

}  // namespace ru4::sys
