// The file finder on a tree of 200 000 files (2 000 folders of 100 files, 60 of them *.txt or
// *.rtf), against find(1) on the same tree:
//   find ROOT -name '*.txt' -o -name '*.rtf'
// Every finder figure carries x_find, its time as a multiple of find's, measured in the same
// run, and max_stall_ms, the longest time the window's event loop went without a turn while
// the rows arrived. A last benchmark feeds a million rows into the results list.
//
// `ru4tool find ROOT` prints path, size, time and attributes of every file; its peer is
//   find ROOT -printf '%p\t%s\t%T@\t%m\n'
// which prints the same figures. x_printf is its wall time as a multiple of that find's, and
// cpu_x_printf the same for processor time (user and system, of the whole process); on a
// machine shared with other work the processor times are the steadier figures.

#include "app/main_window.h"
#include "platform/prompts/scripted_prompts.h"
#include "finder/finder_model.h"
#include "finder/finder_search.h"
#include "finder/finder_walker.h"
#include "finder/finder_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <memory>
#include <ctime>
#include <unistd.h>

namespace {

qint64 threadCpuNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Runs a program with its output to nowhere; its wall and processor time in seconds.
struct ChildTimes {
    double wall = 0;
    double cpu = 0;
};

ChildTimes runChild(const QStringList &args) {
    std::vector<QByteArray> bytes;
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
    ChildTimes times;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        times.wall = double(t.nsecsElapsed()) / 1e9;
        times.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    return times;
}

double processCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 100;

struct Tree {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/ru4-finder-bench-XXXXXX")};
    double findSeconds = 0;
    int findRows = 0;
    ChildTimes printfTimes;  // find -printf, best of five each

    QStringList printfCommand() const {
        return {QStringLiteral("find"), dir.path(), QStringLiteral("-printf"), QStringLiteral("%p\t%s\t%T@\t%m\n")};
    }

    Tree() {
        for (int f = 0; f < kFolders; ++f) {
            const QByteArray folder = QFile::encodeName(dir.path()) + "/d" + QByteArray::number(f / 100) + "/f" +
                                      QByteArray::number(f);
            QDir().mkpath(QFile::decodeName(folder));
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const char *ext = i < 40 ? ".txt" : i < 60 ? ".rtf" : ".dat";
                const QByteArray path = folder + "/file" + QByteArray::number(i) + ext;
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
                    ::close(fd);
                }
            }
        }
        // find(1), best of five, printing to nowhere.
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer t;
            t.start();
            p.start(QStringLiteral("find"), {dir.path(), QStringLiteral("-name"), QStringLiteral("*.txt"),
                                             QStringLiteral("-o"), QStringLiteral("-name"), QStringLiteral("*.rtf")});
            p.waitForFinished(-1);
            best = std::min(best, double(t.nsecsElapsed()) / 1e9);
        }
        findSeconds = best;
        printfTimes = {1e9, 1e9};
        for (int run = 0; run < 5; ++run) {
            const ChildTimes c = runChild(printfCommand());
            printfTimes.wall = std::min(printfTimes.wall, c.wall);
            printfTimes.cpu = std::min(printfTimes.cpu, c.cpu);
        }
    }
};

Tree &tree() {
    static Tree t;
    return t;
}

void BM_FindCommand(benchmark::State &state) {
    Tree &t = tree();
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("find"), {t.dir.path(), QStringLiteral("-name"), QStringLiteral("*.txt"),
                                         QStringLiteral("-o"), QStringLiteral("-name"), QStringLiteral("*.rtf")});
        p.waitForFinished(-1);
    }
    state.counters["x_find"] = 1.0;
}

void reportAgainstPrintf(benchmark::State &state, const ChildTimes &sum) {
    const Tree &t = tree();
    const double n = double(state.iterations());
    state.counters["wall_ms"] = sum.wall / n * 1e3;
    state.counters["cpu_ms"] = sum.cpu / n * 1e3;
    state.counters["x_printf"] = sum.wall / n / t.printfTimes.wall;
    state.counters["cpu_x_printf"] = sum.cpu / n / t.printfTimes.cpu;
}

// find -printf, the peer of ru4tool find.
void BM_FindPrintf(benchmark::State &state) {
    Tree &t = tree();
    ChildTimes sum;
    for (auto _ : state) {
        const ChildTimes c = runChild(t.printfCommand());
        sum.wall += c.wall;
        sum.cpu += c.cpu;
    }
    reportAgainstPrintf(state, sum);
}

// ru4tool find over the whole tree: every file with its size, time and attributes.
void BM_Ru4toolFind(benchmark::State &state) {
    Tree &t = tree();
    ChildTimes sum;
    for (auto _ : state) {
        const ChildTimes c = runChild({QStringLiteral(RU4TOOL_PATH), QStringLiteral("find"), t.dir.path()});
        sum.wall += c.wall;
        sum.cpu += c.cpu;
    }
    reportAgainstPrintf(state, sum);
}

// The walk alone, on the calling thread, with a sink that only counts.
void BM_Walk(benchmark::State &state) {
    Tree &t = tree();
    struct Counting : ru4::finder::WalkSink {
        qint64 rows = 0;
        void folderEntered(const QString &) override {}
        void entryFound(ru4::finder::FoundEntry &&) override { ++rows; }
        void folderSkipped(const QString &, int) override {}
    };
    ru4::finder::SearchOptions o;
    o.roots = {t.dir.path()};
    o.masks = {QStringLiteral("*.txt"), QStringLiteral("*.rtf")};
    o.attributes.set(ru4::finder::Directory, ru4::finder::AttributeFilter::Interest::Rejected);
    qint64 rows = 0;
    QElapsedTimer clock;
    qint64 ns = 0;
    double cpu = 0;
    for (auto _ : state) {
        Counting sink;
        const std::atomic<bool> stop{false};
        const double cpuBefore = processCpuSeconds();
        clock.start();
        ru4::finder::walk(o, sink, stop);
        ns += clock.nsecsElapsed();
        cpu += processCpuSeconds() - cpuBefore;
        rows = sink.rows;
    }
    state.counters["rows"] = double(rows);
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1e3;  // all the walk's threads
    state.counters["x_find"] = double(ns) / 1e9 / double(state.iterations()) / t.findSeconds;
}

// The window's search from Start to the end handler, live update on (1) or off (0).
void BM_FinderWindow(benchmark::State &state) {
    Tree &t = tree();
    ru4::ScriptedPrompts prompts;
    QTemporaryDir programDir;
    ru4::TForm1 main(ru4::TForm1::Options{ru4::AppPaths(programDir.path()), &prompts, nullptr, {}});
    auto *finder = main.findChild<ru4::TForm7 *>(QStringLiteral("Form7"));
    finder->show();
    finder->findChild<QLineEdit *>(QStringLiteral("RootDirInput"))->setText(t.dir.path());
    finder->findChild<QLineEdit *>(QStringLiteral("FileMaskInput"))->setText(QStringLiteral("*.txt;*.rtf"));
    finder->findChild<QCheckBox *>(QStringLiteral("cbDisplayLiveUpdate"))->setChecked(state.range(0) != 0);
    auto *start = finder->findChild<QPushButton *>(QStringLiteral("StartBtn"));

    // A timer that fires at every turn of the event loop measures the longest gap between turns:
    // in wall time (which includes the time other processes had the processor) and in the
    // processor time the window's thread spent between two turns (the work it did itself).
    qint64 maxStallNs = 0;
    qint64 maxWorkNs = 0;
    QElapsedTimer sinceTurn;
    qint64 cpuAtTurn = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        maxStallNs = std::max(maxStallNs, sinceTurn.nsecsElapsed());
        sinceTurn.start();
        const qint64 cpu = threadCpuNs();
        maxWorkNs = std::max(maxWorkNs, cpu - cpuAtTurn);
        cpuAtTurn = cpu;
    });
    qint64 ns = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        start->click();
        sinceTurn.start();
        cpuAtTurn = threadCpuNs();
        turn.start();
        finder->search().waitForEnd();
        turn.stop();
        ns += clock.nsecsElapsed();
        QCoreApplication::processEvents();  // the repaint after the end
    }
    state.counters["rows"] = double(finder->model().rowCount());
    state.counters["max_stall_ms"] = double(maxStallNs) / 1e6;
    state.counters["max_turn_cpu_ms"] = double(maxWorkNs) / 1e6;
    state.counters["x_find"] = double(ns) / 1e9 / double(state.iterations()) / t.findSeconds;
}

// A million rows arriving in batches into the list on screen, then a jump to the end.
void BM_MillionRows(benchmark::State &state) {
    for (auto _ : state) {
        ru4::finder::FileListModel model;
        QTableView view;  // set up as the finder's FileList
        view.setModel(&model);
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(800, 400);
        view.show();
        QCoreApplication::processEvents();
        qint64 maxBatchNs = 0;
        QElapsedTimer clock;
        for (int b = 0; b < 1000000 / 2048 + 1; ++b) {
            ru4::finder::FinderBatch batch;
            if (b == 0)
                batch.newFolders << QStringLiteral("/some/folder/");
            for (int i = 0; i < 2048; ++i)
                batch.rows.push_back({0, {QStringLiteral("file%1.txt").arg(b * 2048 + i), 1234, 1600000000, 32}});
            const qint64 cpu = threadCpuNs();
            model.append(batch);
            QCoreApplication::processEvents();
            maxBatchNs = std::max(maxBatchNs, threadCpuNs() - cpu);
        }
        clock.start();
        view.scrollToBottom();
        view.repaint();
        state.counters["scroll_end_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["max_batch_cpu_ms"] = double(maxBatchNs) / 1e6;
        state.counters["rows"] = model.rowCount();
    }
}

BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ru4toolFind)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FinderWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
