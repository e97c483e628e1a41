// Encrypting and decrypting a large file, against `openssl enc -aes-128-ctr` on the same file in
// the same run (with a raw key, so that openssl spends nothing on a key derivation). The
// program's run derives its key with Argon2id first; that fixed cost is measured on its own and
// taken out of the ratios. Each round runs the peer and then the program on the same file, so
// that both meet the same load of the machine; the best round of each is compared.
// RU4_BENCH_MB sets the size of the file (default 50). The summary at the end gives MB/s and
// the ratios to openssl (the goal is at most 1.5).

#include "encryption/encryption_cipher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
                                  : qint64(50) << 20;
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

// The best time of each measurement, in seconds.
std::map<std::string, double> seconds;

void record(const std::string &name, double elapsed) {
    auto [it, fresh] = seconds.emplace(name, elapsed);
    if (!fresh)
        it->second = std::min(it->second, elapsed);
}

void record(benchmark::State &state, const std::string &name, double elapsed) {
    record(name, elapsed);
    state.counters["MB/s"] = benchmark::Counter(double(data().bytes) / (1 << 20) / elapsed);
}

// Processor time (user and system) of this process or of its finished children, in seconds.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

bool runProgram(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using ru4::encryption::Direction;
using ru4::encryption::Format;

const QString kKey = QStringLiteral("000102030405060708090a0b0c0d0e0f");
const QString kIv = QStringLiteral("f0e0d0c0b0a090807060504030201000");

// One run of the peer; returns its time in seconds, or a negative number when it failed.
double openssl(bool encrypt) {
    DataSet &d = data();
    const QString secret = d.dir.filePath(QStringLiteral("secret.ctr"));
    const QString in = encrypt ? d.plain : secret;
    const QString out = encrypt ? secret : d.dir.filePath(QStringLiteral("back.ctr"));
    QFile::remove(out);
    ::sync();  // neither side pays for writing back what the other left in the page cache
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    if (!runProgram(QStringLiteral("openssl"),
                    {QStringLiteral("enc"), encrypt ? QStringLiteral("-e") : QStringLiteral("-d"),
                     QStringLiteral("-aes-128-ctr"), QStringLiteral("-K"), kKey, QStringLiteral("-iv"), kIv,
                     QStringLiteral("-in"), in, QStringLiteral("-out"), out}))
        return -1;
    const double elapsed = double(t.nsecsElapsed()) / 1e9;
    record(std::string("openssl ") + (encrypt ? "encrypt" : "decrypt") + " cpu", cpuSeconds(RUSAGE_CHILDREN) - cpu);
    return elapsed;
}

void cipher(benchmark::State &state, Direction direction, Format format, bool cheapKey = false) {
    DataSet &d = data();
    const bool encrypt = direction == Direction::Encrypt;
    const bool legacy = format == Format::Legacy;
    const QString secret = d.dir.filePath(legacy ? QStringLiteral("secret.old") : QStringLiteral("secret.sif"));
    ru4::encryption::Request r;
    r.source = encrypt ? d.plain : secret;
    r.target = encrypt ? secret : d.dir.filePath(QStringLiteral("back.txt"));
    r.password = ru4::encryption::passwordBytes(QStringLiteral("KlicTajemstvi"));
    r.direction = direction;
    r.format = format;
    if (cheapKey)
        r.cost = ru4::encryption::KeyCost::cheapest();
    const std::string name =
        std::string(encrypt ? "encrypt" : "decrypt") + (legacy ? " old" : "") + (cheapKey ? " cheap-key" : "");
    const std::string peer = std::string("openssl ") + (encrypt ? "encrypt" : "decrypt");
    for (auto _ : state) {
        const double peerTime = openssl(encrypt);
        if (peerTime < 0)
            state.SkipWithError("openssl failed (is it installed?)");
        else
            record(state, peer, peerTime);
        QFile::remove(r.target);  // as for the peer: dropping the old output is not timed
        ::sync();
        const double cpu = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        const auto result = ru4::encryption::run(r);
        const double elapsed = double(t.nsecsElapsed()) / 1e9;
        record(name + " cpu", cpuSeconds(RUSAGE_SELF) - cpu);
        if (result.outcome != ru4::encryption::Outcome::Finished)
            state.SkipWithError("the cipher failed");
        state.SetIterationTime(elapsed);
        record(state, name, elapsed);
        if (!legacy && !cheapKey) {
            record(state, name + " key", result.keySeconds);
            record(state, name + " data", elapsed - result.keySeconds);
            state.counters["key s"] = result.keySeconds;
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    constexpr int kRounds = 5;
    auto add = [](const char *name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
    };
    // Encrypting first: decrypting reads what it wrote.
    add("sealed/encrypt", [](benchmark::State &s) { cipher(s, Direction::Encrypt, Format::Sealed); });
    add("sealed/decrypt", [](benchmark::State &s) { cipher(s, Direction::Decrypt, Format::Sealed); });
    // The same with the cheapest key derivation, which shows the data's cost without the
    // memory-hard step before it.
    add("sealed-cheap-key/encrypt", [](benchmark::State &s) { cipher(s, Direction::Encrypt, Format::Sealed, true); });
    add("sealed-cheap-key/decrypt", [](benchmark::State &s) { cipher(s, Direction::Decrypt, Format::Sealed, true); });
    add("old/encrypt", [](benchmark::State &s) { cipher(s, Direction::Encrypt, Format::Legacy); });
    add("old/decrypt", [](benchmark::State &s) { cipher(s, Direction::Decrypt, Format::Legacy); });
    std::printf("data: %lld MB of text\n", static_cast<long long>(data().bytes >> 20));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = double(data().bytes) / (1 << 20);
    std::printf("\nbest of %d runs:\n", kRounds);
    for (const auto &[name, s] : seconds)
        std::printf("  %-26s %8.3f s %9.1f MB/s\n", name.c_str(), s,
                    name.ends_with(" key") || name.ends_with(" cpu") ? 0.0 : mb / s);
    auto ratio = [](const std::string &a, const std::string &b) {
        return seconds.count(a) && seconds.count(b) && seconds[b] > 0 ? seconds[a] / seconds[b] : 0.0;
    };
    std::printf("\nkey derivation (Argon2id, moderate): encrypt %.3f s, decrypt %.3f s\n",
                seconds.count("encrypt key") ? seconds["encrypt key"] : 0.0,
                seconds.count("decrypt key") ? seconds["decrypt key"] : 0.0);
    std::printf("time / openssl, key derivation aside:      encrypt %.2fx, decrypt %.2fx (goal <= 1.5x)\n",
                ratio("encrypt data", "openssl encrypt"), ratio("decrypt data", "openssl decrypt"));
    std::printf("cheapest key / openssl (all of it):        encrypt %.2fx, decrypt %.2fx\n",
                ratio("encrypt cheap-key", "openssl encrypt"), ratio("decrypt cheap-key", "openssl decrypt"));
    std::printf("processor time / openssl's (load aside):   encrypt %.2fx, decrypt %.2fx with the cheapest key; "
                "old format %.2fx, %.2fx\n",
                ratio("encrypt cheap-key cpu", "openssl encrypt cpu"), ratio("decrypt cheap-key cpu", "openssl decrypt cpu"),
                ratio("encrypt old cpu", "openssl encrypt cpu"), ratio("decrypt old cpu", "openssl decrypt cpu"));
    std::printf("old format / openssl:                      encrypt %.2fx, decrypt %.2fx\n",
                ratio("encrypt old", "openssl encrypt"), ratio("decrypt old", "openssl decrypt"));
    return 0;
}
