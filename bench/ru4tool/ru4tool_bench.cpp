// How long ru4tool takes to start: `ru4tool --version` and the conversion of a small RTF
// document to text, each run as a program of its own, against the same command lines run by
// ru4tool-full, which holds every command and links every library the tool uses (as ru4tool
// was before its quick commands got a program of their own). Every figure is the mean of the
// runs, in wall time (wall_ms) and in the processor time of the process (cpu_ms: user and
// system); x_full is the processor time as a multiple of ru4tool-full's for the same command
// line, measured in the same run. On a machine shared with other work the processor times are
// the steadier figures.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Times {
    double wall = 0;
    double cpu = 0;
};

Times runOnce(const QString &program, const QStringList &args) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString &a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = -1;
    Times times;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        times.wall = double(t.nsecsElapsed()) / 1e6;
        times.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    posix_spawn_file_actions_destroy(&actions);
    return times;
}

struct Files {
    QTemporaryDir dir;
    QString rtf = dir.filePath(QStringLiteral("small.rtf"));
    QString txt = dir.filePath(QStringLiteral("small.txt"));
    Files() {
        QFile f(rtf);
        if (f.open(QIODevice::WriteOnly))
            f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A small {\\b document}, converted to text.\\par}");
    }
};

Files &files() {
    static Files f;
    return f;
}

QStringList commandLine(int which) {
    if (which == 0)
        return {QStringLiteral("--version")};
    return {QStringLiteral("convert"), files().rtf, files().txt};
}

// Mean processor time of the full tool per command line, measured before the quick one.
std::map<int, double> &fullCpu() {
    static std::map<int, double> m;
    return m;
}

void run(benchmark::State &state, const char *program, bool full) {
    const int which = int(state.range(0));
    Times sum;
    for (auto _ : state) {
        const Times t = runOnce(QString::fromLocal8Bit(program), commandLine(which));
        sum.wall += t.wall;
        sum.cpu += t.cpu;
    }
    const double n = double(state.iterations());
    state.counters["wall_ms"] = sum.wall / n;
    state.counters["cpu_ms"] = sum.cpu / n;
    if (full)
        fullCpu()[which] = sum.cpu / n;
    else if (fullCpu().count(which))
        state.counters["x_full"] = sum.cpu / n / fullCpu()[which];
    state.SetLabel(which == 0 ? "--version" : "convert small.rtf small.txt");
}

void BM_FullTool(benchmark::State &state) { run(state, RU4TOOL_FULL_PATH, true); }
void BM_QuickTool(benchmark::State &state) { run(state, RU4TOOL_PATH, false); }

BENCHMARK(BM_FullTool)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickTool)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
