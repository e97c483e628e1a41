// The library server under the library window's refresh: the four requests one refresh sends
// (log-in with one of 10 000 login codes, the works up to a price of 99, the writers, the
// styles), from 1, 16 and 128 connections at once, against the real ru4-library process on
// loopback, with a library of 100 000 works (1 000 of them at a price up to 99) in SQLite and
// in PostgreSQL (a cluster of the benchmark's own; skipped when PostgreSQL is not installed),
// there also with two server processes sharing the database.
//
// Each case runs for RU4_BENCH_SECONDS (default 3) seconds of refreshes and reports
// refreshes per second and the p50/p99 latency of one refresh. Its peer, measured just before
// at the same number of connections for a third of that time, is the bare round trip
// (GET /health): "health_per_refresh" is how many bare requests cost as much as one refresh.
#include "server/http_connection.h"
#include "server/library_server_process.h"
#include "server/library_store.h"
#include "server/pg_cluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>
#include <thread>

using namespace ru4;

namespace {

constexpr int kWorks = 100000;
constexpr int kUsers = 10000;

double benchSeconds() {
    const double s = qEnvironmentVariable("RU4_BENCH_SECONDS").toDouble();
    return s > 0 ? s : 3.0;
}

// Rows in batches of one multi-row INSERT each, in one transaction.
void insertRows(server::LibraryStore &store, const QString &head, const QString &row, int count,
                const std::function<QVariantList(int)> &values) {
    QSqlDatabase &db = store.database();
    db.transaction();
    constexpr int kBatch = 500;
    for (int from = 0; from < count; from += kBatch) {
        const int n = std::min(kBatch, count - from);
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << row;
        QSqlQuery q(db);
        q.prepare(head + rows.join(u','));
        int at = 0;
        for (int i = 0; i < n; ++i)
            for (const QVariant &v : values(from + i))
                q.bindValue(at++, v);
        if (!q.exec())
            qFatal("filling the library failed: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

struct Library {
    std::unique_ptr<test::PostgresCluster> cluster;
    QTemporaryDir dir;
    std::unique_ptr<test::LibraryServerProcess> server;
    std::unique_ptr<test::LibraryServerProcess> second;  // a second process on the same database
    QStringList extra;
    QString data;
    QStringList codes;
    QString problem;
};

Library *library(bool postgres) {
    static std::map<bool, std::unique_ptr<Library>> made;
    auto &slot = made[postgres];
    if (slot)
        return slot.get();
    slot = std::make_unique<Library>();
    Library &l = *slot;
    QString url;
    if (postgres) {
        l.cluster = std::make_unique<test::PostgresCluster>();
        if (!l.cluster->running()) {
            l.problem = l.cluster->problem();
            return &l;
        }
        url = l.cluster->url();
    }
    const QString data = l.dir.filePath("data");
    QDir().mkpath(data);
    {
        server::LibraryStore store(url, data + "/library.sqlite");
        insertRows(store, "INSERT INTO writers (name) VALUES ", "(?)", 20, [](int i) { return QVariantList{QStringLiteral("Spisovatel %1").arg(i)}; });
        insertRows(store, "INSERT INTO styles (name) VALUES ", "(?)", 10, [](int i) { return QVariantList{QStringLiteral("Styl %1").arg(i)}; });
        insertRows(store, "INSERT INTO works (id, name, writer_id, style_id, price, state, issued) VALUES ", "(?, ?, ?, ?, ?, 1, 0)",
                   kWorks, [](int i) {
                       return QVariantList{QStringLiteral("w%1").arg(i), QStringLiteral("Dílo číslo %1").arg(i), i % 20 + 1,
                                           i % 10 + 1, i % 10000};
                   });
        for (int i = 0; i < kUsers; ++i)
            l.codes << server::LibraryStore::newCode();
        insertRows(store, "INSERT INTO users (code_hash, credit, created) VALUES ", "(?, 100, 0)", kUsers,
                   [&l](int i) { return QVariantList{server::LibraryStore::codeHash(l.codes[i])}; });
        QSqlQuery analyse(store.database());
        analyse.exec(QStringLiteral("ANALYZE"));
    }
    const QString config = l.dir.filePath("bench.ini");
    QFile settings(config);
    settings.open(QIODevice::WriteOnly);
    settings.write("[limits]\nloginsPerMinute=0\nregistrationsPerHour=0\n");
    settings.close();
    QStringList extra{"--config", config};
    if (postgres)
        extra << "--database" << url;
    l.server = std::make_unique<test::LibraryServerProcess>(data, extra);
    if (l.server->port() == 0)
        l.problem = l.server->startProblem();
    l.extra = extra;
    l.data = data;
    return &l;
}

struct Run {
    qint64 done = 0;
    std::vector<double> latenciesMs;
    int failures = 0;
};

// connections threads, each on its own keep-alive connection, repeat `one` until the time is up.
Run load(const std::vector<int> &ports, int connections, double seconds, const std::function<bool(test::HttpConnection &, std::mt19937 &)> &one) {
    std::vector<Run> runs(connections);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            test::HttpConnection http(ports[c % ports.size()]);
            std::mt19937 random(c);
            http.get("/health");
            while (!go)
                std::this_thread::yield();
            while (std::chrono::steady_clock::now() < deadline) {
                QElapsedTimer t;
                t.start();
                if (!one(http, random)) {
                    ++runs[c].failures;
                    continue;
                }
                runs[c].latenciesMs.push_back(t.nsecsElapsed() / 1e6);
                ++runs[c].done;
            }
        });
    }
    go = true;
    for (std::thread &t : threads)
        t.join();
    Run all;
    for (Run &r : runs) {
        all.done += r.done;
        all.failures += r.failures;
        all.latenciesMs.insert(all.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    std::sort(all.latenciesMs.begin(), all.latenciesMs.end());
    return all;
}

double percentile(const std::vector<double> &sorted, double p) {
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
}

void BM_Refresh(benchmark::State &state) {
    const bool postgres = state.range(0) >= 1;
    const bool twoServers = state.range(0) == 2;
    const int connections = static_cast<int>(state.range(1));
    Library *l = library(postgres);
    if (l->problem.isEmpty() && twoServers && !l->second) {
        l->second = std::make_unique<test::LibraryServerProcess>(l->data, l->extra);
        if (l->second->port() == 0)
            l->problem = l->second->startProblem();
    }
    if (!l->problem.isEmpty()) {
        state.SkipWithError(l->problem.toUtf8().constData());
        return;
    }
    std::vector<int> port{l->server->port()};
    if (twoServers)
        port.push_back(l->second->port());
    const QStringList &codes = l->codes;
    const double seconds = benchSeconds();
    for (auto _ : state) {
        const Run bare = load(port, connections, seconds / 3, [](test::HttpConnection &http, std::mt19937 &) {
            return http.get("/health").status == 200;
        });
        const Run refresh = load(port, connections, seconds, [&codes](test::HttpConnection &http, std::mt19937 &random) {
            const QByteArray code = codes[static_cast<int>(random() % codes.size())].toLatin1();
            return http.post("/knihylogin.php", "jmeno=" + code).body.startsWith("nacteno;") &&
                   http.post("/knihy.php", "cena=99").body.startsWith("nacteno;knihyxo;1000;") &&
                   http.post("/knihyspisovatel.php", {}).body.startsWith("nacteno;knihyxo;20;") &&
                   http.post("/knihystyl.php", {}).body.startsWith("nacteno;knihyxo;10;");
        });
        const double refreshesPerSecond = refresh.done / seconds;
        const double barePerSecond = bare.done / (seconds / 3);
        state.counters["refreshes_per_s"] = refreshesPerSecond;
        state.counters["p50_ms"] = percentile(refresh.latenciesMs, 0.50);
        state.counters["p99_ms"] = percentile(refresh.latenciesMs, 0.99);
        state.counters["health_per_s"] = barePerSecond;
        state.counters["health_per_refresh"] = refreshesPerSecond > 0 ? barePerSecond / refreshesPerSecond : 0;
        state.counters["failures"] = refresh.failures + bare.failures;
    }
}

}  // namespace

// range(0): 0 SQLite, 1 PostgreSQL, 2 PostgreSQL behind two server processes (connections
// shared out between them, as a load balancer would); range(1): connections.
BENCHMARK(BM_Refresh)
    ->ArgNames({"postgres", "connections"})
    ->ArgsProduct({{0, 1, 2}, {1, 16, 128}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
