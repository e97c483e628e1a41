// Encrypting and decrypting a large text file, against cp of the same file in the same run
// (cp alone, and cp followed by sync of the copy, since the cipher syncs its target before it
// puts it in place). RU4_BENCH_MB sets the size of the file (default 200). The summary at the
// end gives MB/s and the ratios to cp.

#include "encryption/encryption_cipher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    QString plain;
    qint64 bytes = 0;
};

DataSet &data() {
    static DataSet set = [] {
        DataSet s;
        s.plain = s.dir.filePath(QStringLiteral("plain.txt"));
        const qint64 target = qEnvironmentVariableIntValue("RU4_BENCH_MB") > 0
                                  ? qint64(qEnvironmentVariableIntValue("RU4_BENCH_MB")) << 20
                                  : qint64(200) << 20;
        QRandomGenerator rng(63);
        QList<QByteArray> words;
        for (int i = 0; i < 5000; ++i) {
            QByteArray w;
            const int n = 2 + int(rng.bounded(9));
            for (int k = 0; k < n; ++k)
                w += char('a' + rng.bounded(26));
            words.append(w);
        }
        QFile f(s.plain);
        if (!f.open(QIODevice::WriteOnly))
            return s;
        QByteArray block;
        while (s.bytes < target) {
            block.clear();
            // Prose-like lines of about 70 characters with CR LF breaks.
            while (block.size() < (1 << 20)) {
                int line = 0;
                while (line < 70) {
                    const quint32 r = rng.bounded(5000u);
                    const QByteArray &w = words[int(r * r / 5000)];
                    block += w;
                    block += ' ';
                    line += int(w.size()) + 1;
                }
                block += "\r\n";
            }
            block.truncate(std::min<qint64>(block.size(), target - s.bytes));
            f.write(block);
            s.bytes += block.size();
        }
        return s;
    }();
    return set;
}

std::map<std::string, double> seconds;

void record(benchmark::State &state, const std::string &name, double elapsed) {
    seconds[name] = elapsed;
    state.counters["MB/s"] = benchmark::Counter(double(data().bytes) / (1 << 20) / elapsed);
}

bool runProgram(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void cipher(benchmark::State &state, ru4::encryption::Direction direction) {
    DataSet &d = data();
    const bool encrypt = direction == ru4::encryption::Direction::Encrypt;
    ru4::encryption::Request r;
    r.source = encrypt ? d.plain : d.dir.filePath(QStringLiteral("secret.txt"));
    r.target = d.dir.filePath(encrypt ? QStringLiteral("secret.txt") : QStringLiteral("back.txt"));
    r.password = "KlicTajemstvi";
    r.direction = direction;
    int updates = 0;
    r.progress = [&updates](int) { ++updates; };
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto result = ru4::encryption::run(r);
        if (result.outcome != ru4::encryption::Outcome::Finished)
            state.SkipWithError("the cipher failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, encrypt ? "encrypt" : "decrypt", double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["progress updates"] = updates;
}

void encrypt(benchmark::State &state) { cipher(state, ru4::encryption::Direction::Encrypt); }
void decrypt(benchmark::State &state) { cipher(state, ru4::encryption::Direction::Decrypt); }

void copy(benchmark::State &state, bool sync) {
    DataSet &d = data();
    const QString out = d.dir.filePath(sync ? QStringLiteral("copy-synced.txt") : QStringLiteral("copy.txt"));
    for (auto _ : state) {
        QFile::remove(out);
        QElapsedTimer t;
        t.start();
        if (!runProgram(QStringLiteral("cp"), {d.plain, out}) || (sync && !runProgram(QStringLiteral("sync"), {out})))
            state.SkipWithError("cp failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        record(state, sync ? "cp+sync" : "cp", double(t.nsecsElapsed()) / 1e9);
    }
}

void cp(benchmark::State &state) { copy(state, false); }
void cpSync(benchmark::State &state) { copy(state, true); }

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("copy/cp", cp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("copy/cp+sync", cpSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cipher/encrypt", encrypt)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cipher/decrypt", decrypt)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    std::printf("data: %lld MB of text\n", static_cast<long long>(data().bytes >> 20));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = double(data().bytes) / (1 << 20);
    for (const char *name : {"cp", "cp+sync", "encrypt", "decrypt"})
        if (seconds.count(name))
            std::printf("%-8s %8.1f MB/s\n", name, mb / seconds[name]);
    auto ratio = [](const char *a, const char *b) {
        return seconds.count(a) && seconds.count(b) && seconds[a] > 0 ? seconds[b] / seconds[a] : 0.0;
    };
    std::printf("\nspeed / cp:      encrypt %.2fx, decrypt %.2fx\n", ratio("encrypt", "cp"), ratio("decrypt", "cp"));
    std::printf("speed / cp+sync: encrypt %.2fx, decrypt %.2fx\n", ratio("encrypt", "cp+sync"),
                ratio("decrypt", "cp+sync"));
    return 0;
}
