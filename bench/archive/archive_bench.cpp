// Packing and unpacking a folder of mixed files as a tab bundle, against zip -9 -r and unzip
// of the same files in the same run. RU4_BENCH_MB sets the size of the data (default 200).
// The summary at the end gives the speed and size ratios.

#include "archive/backup_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

struct DataSet {
    QTemporaryDir dir;
    QString src;
    qint64 bytes = 0;
};

DataSet &data() {
    static DataSet set = [] {
        DataSet s;
        s.src = s.dir.filePath(QStringLiteral("data"));
        QDir().mkpath(s.src + QStringLiteral("/text"));
        QDir().mkpath(s.src + QStringLiteral("/binary"));
        // The size comes from RU4_BENCH_MB in megabytes, shifted into bytes; unset, zero or
        // non-numeric gives 0 there and falls back to 200 MB. For example, RU4_BENCH_MB=50 gives
        // 50 << 20 = 52428800 bytes.
        const qint64 target = qEnvironmentVariableIntValue("RU4_BENCH_MB") > 0
                                  ? qint64(qEnvironmentVariableIntValue("RU4_BENCH_MB")) << 20
                                  : qint64(200) << 20;
        // A fixed seed makes the file sizes, the words and the random bytes the same on every run,
        // so results from different runs compare.
        QRandomGenerator rng(2024);
        QList<QByteArray> words;
        // Builds 5000 words of 2 to 10 lowercase letters, because bounded(9) yields 0 to 8.
        for (int i = 0; i < 5000; ++i) {
            QByteArray w;
            const int n = 2 + int(rng.bounded(9));
            for (int k = 0; k < n; ++k)
                w += char('a' + rng.bounded(26));
            words.append(w);
        }
        int index = 0;
        while (s.bytes < target) {
            // Three text files to two of incompressible data, of 64 KB to 8 MB.
            const qint64 size = std::min<qint64>(target - s.bytes, qint64(64 << 10) << rng.bounded(8));
            QByteArray bytes;
            bytes.reserve(size);
            // Indices 0, 1 and 2 of every five are text and 3 and 4 are binary.
            const bool text = index % 5 < 3;
            if (text) {
                while (bytes.size() < size) {
                    // Common words far more often than rare ones, as in prose.
                    const quint32 r = rng.bounded(5000u);
                    // r is below 5000, so r * r stays under 25,000,000 and fits in quint32.
                    // Squaring skews toward low indices: half the draws have r < 2500, which gives
                    // an index below 1250.
                    bytes += words[int(r * r / 5000)];
                    // About one separator in 12 ends a line with ".\r\n".
                    bytes += rng.bounded(12) == 0 ? ".\r\n" : " ";
                }
                // The last word can run past size, so the text is cut back to the planned length.
                bytes.truncate(size);
            } else {
                bytes.resize(size);
                rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
            }
            // Paths look like data/text/f0.txt and data/binary/f3.bin.
            QFile f(QStringLiteral("%1/%2/f%3.%4")
                        .arg(s.src, text ? QStringLiteral("text") : QStringLiteral("binary"))
                        .arg(index)
                        .arg(text ? QStringLiteral("txt") : QStringLiteral("bin")));
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
            s.bytes += size;
            ++index;
        }
        return s;
    }();
    return set;
}

// Keyed by case name. record fills these during the runs, and main reads them for the summary once
// all benchmarks are done.
std::map<std::string, double> seconds;
std::map<std::string, qint64> archiveSize;

// Waits with no timeout. The result is true only for a normal exit with code 0, and false when the
// program cannot start.
bool run(const QString &program, const QStringList &args, const QString &folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A size of 0 keeps a case out of archiveSize and out of ratio%. For example, 200 MB packed in 4 s
// gives MB/s 50, and a 60 MB archive of 200 MB gives ratio% 30.
void record(benchmark::State &state, const std::string &name, double elapsed, qint64 size) {
    seconds[name] = elapsed;
    if (size > 0)
        archiveSize[name] = size;
    state.counters["MB/s"] = benchmark::Counter(double(data().bytes) / (1 << 20) / elapsed);
    if (size > 0)
        state.counters["ratio%"] = double(size) * 100.0 / double(data().bytes);
}

// Writes bundle.qvz, which unpackRu4 reads, so this case must run before that one. Only the
// BackupFiles call is timed.
void packRu4(benchmark::State &state) {
    DataSet &d = data();
    const QString out = d.dir.filePath(QStringLiteral("bundle.qvz"));
    for (auto _ : state) {
        ru4::TBackupFile backup;
        backup.setCompressionLevel(ru4::TCompressionLevel::clMax);
        QElapsedTimer t;
        t.start();
        if (!backup.BackupFiles({d.src + QStringLiteral("/*.* /s")}, out))
            state.SkipWithError("BackupFiles failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, "pack ru4", double(t.nsecsElapsed()) / 1e9, QFileInfo(out).size());
    }
}

void unpackRu4(benchmark::State &state) {
    DataSet &d = data();
    const QString in = d.dir.filePath(QStringLiteral("bundle.qvz"));
    const QString target = d.dir.filePath(QStringLiteral("out-ru4"));
    for (auto _ : state) {
        ru4::TBackupFile backup;
        backup.setRestoreFullPath(true);
        QElapsedTimer t;
        t.start();
        if (!backup.RestoreFiles(in, target))
            state.SkipWithError("RestoreFiles failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, "unpack ru4", double(t.nsecsElapsed()) / 1e9, 0);
    }
}

void packZip(benchmark::State &state) {
    DataSet &d = data();
    const QString out = d.dir.filePath(QStringLiteral("bundle.zip"));
    for (auto _ : state) {
        // zip updates an archive that already exists, so removing it first makes each iteration
        // build a fresh one.
        QFile::remove(out);
        QElapsedTimer t;
        t.start();
        // Runs in the temporary folder with the relative name "data", so the archive stores paths
        // starting with data/, as the source folder is laid out.
        if (!run(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-r"), QStringLiteral("-q"), out,
                                         QStringLiteral("data")},
                 d.dir.path()))
            state.SkipWithError("zip failed (is zip installed?)");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, "pack zip", double(t.nsecsElapsed()) / 1e9, QFileInfo(out).size());
    }
}

void unpackZip(benchmark::State &state) {
    DataSet &d = data();
    const QString in = d.dir.filePath(QStringLiteral("bundle.zip"));
    const QString target = d.dir.filePath(QStringLiteral("out-zip"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // -o overwrites existing files without asking, so a repeated unpack into out-zip cannot
        // stop on a prompt.
        if (!run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), in, QStringLiteral("-d"), target},
                 d.dir.path()))
            state.SkipWithError("unzip failed (is unzip installed?)");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, "unpack zip", double(t.nsecsElapsed()) / 1e9, 0);
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Registration order is also run order when no filter is given, so each pack runs before its
    // unpack.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("pack/ru4", packRu4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pack/zip-9", packZip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("unpack/ru4", unpackRu4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("unpack/unzip", unpackZip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    // Calling data() here generates the files before any timed case starts.
    std::printf("data: %lld MB of mixed files\n", static_cast<long long>(data().bytes >> 20));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Returns b's time over a's, so a value above 1 means ru4 was faster; for example, ru4 2 s
    // against zip 6 s prints 3.00x. The result is 0 when either case is missing or a's time is
    // zero.
    auto ratio = [](const char *a, const char *b) {
        return seconds.count(a) && seconds.count(b) && seconds[a] > 0 ? seconds[b] / seconds[a] : 0.0;
    };
    std::printf("\nspeed ru4 / zip: pack %.2fx, unpack %.2fx\n", ratio("pack ru4", "pack zip"),
                ratio("unpack ru4", "unpack zip"));
    // The size line is printed only when both packs recorded an archive size.
    if (archiveSize.count("pack ru4") && archiveSize.count("pack zip"))
        std::printf("size ru4 / zip: %.3f (%lld / %lld bytes)\n",
                    double(archiveSize["pack ru4"]) / double(archiveSize["pack zip"]),
                    static_cast<long long>(archiveSize["pack ru4"]), static_cast<long long>(archiveSize["pack zip"]));
    return 0;
}
