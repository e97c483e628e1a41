// The library's store, on SQLite and on a PostgreSQL cluster of the test's own: the same
// tables and statements must behave the same on both.
#include "server/library_store.h"
#include "server/pg_cluster.h"
#include "support/temp_folder.h"

#include <QSet>
#include <algorithm>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace ru4;
using namespace ru4::server;

namespace {

// The two backends each TEST_P below runs against, once apiece, through the
// INSTANTIATE_TEST_SUITE_P at the end of the file.
enum class Backend { Sqlite, Postgres };

// Every test gets its own temporary folder and, for Postgres, its own cluster; url_ stays empty
// for SQLite, so open() passes an empty URL beside the SQLite path.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // Only the Postgres case builds a cluster, and its url() is kept so that every open() and
        // each thread of the concurrency test reach the same database.
        if (GetParam() == Backend::Postgres) {
            cluster_ = std::make_unique<test::PostgresCluster>();
            RU4_REQUIRE_POSTGRES(*cluster_);
            url_ = cluster_->url();
        }
    }
    // Each call makes a new store over the same URL and the same library.sqlite path, so a test
    // can close a store by ending its scope and reopen it to see what survived.
    std::unique_ptr<LibraryStore> open() const { return std::make_unique<LibraryStore>(url_, dir_.file("library.sqlite")); }

    // A writer, a style and a ready work of the given price; returns the work's identifier.
    static QString readyWork(LibraryStore &s, const QString &name, qint64 price) {
        // Repeated calls reuse one writer and one style: adding a name that exists is refused with
        // Exists, as a later test checks, so front() keeps returning the same rows.
        s.addWriter(QStringLiteral("Božena Němcová"));
        s.addStyle(QStringLiteral("román"));
        const qint64 writer = s.writers(100).front().id;
        const qint64 style = s.styles(100).front().id;
        QString id;
        // 1000 is the issue time in seconds; issueWork leaves the work waiting, and only
        // acceptWork makes it ready, the state that listWorks and download look for.
        EXPECT_EQ(s.issueWork(name, writer, style, price, 1000, id), AddOutcome::Added);
        EXPECT_TRUE(s.acceptWork(id));
        return id;
    }

    // Declared first, so it is destroyed last, after the cluster and after every store a test
    // still holds.
    test::TempFolder dir_;
    std::unique_ptr<test::PostgresCluster> cluster_;
    QString url_;
};

// Names the instantiated tests with a Sqlite or Postgres suffix instead of a number.
std::string backendName(const ::testing::TestParamInfo<Backend> &info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace

TEST_P(StoreTest, TheTablesAreMadeOnceAndKeepTheirVersionAndRows) {
    QString code;
    {
        auto store = open();
        EXPECT_EQ(store->schemaVersion(), kSchemaVersion);
        // The code is kept outside the scope so the reopened store can be asked for the credit of
        // 7 it was registered with.
        code = store->registerUser(7, 1000);
    }
    {
        auto store = open();  // a second start migrates nothing and keeps the rows
        EXPECT_EQ(store->schemaVersion(), kSchemaVersion);
        EXPECT_EQ(store->credit(code), 7);
        QSqlQuery q(store->database());
        // Sets the stored version past kSchemaVersion, so the next open() must refuse the database
        // rather than migrate it.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE schema_version SET version = 99")));
    }
    // open() is expected to throw StoreError; reaching FAIL means the constructor accepted the
    // newer version.
    try {
        open();
        FAIL() << "a database of a newer server was opened";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains("newer server")) << e.message().toStdString();
    }
}

TEST_P(StoreTest, ADatabaseOfTheFirstVersionIsBroughtUpToDateWithItsRows) {
    QString code, work;
    {
        auto store = open();
        code = store->registerUser(4, 1000);
        work = readyWork(*store, QStringLiteral("Babička"), 2);
        // As the first version left it: no generation row.
        QSqlQuery q(store->database());
        // Dropping library_state and writing version 1 leaves the database in its first-version
        // shape, so the reopen below must migrate it while keeping the user and the work.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE library_state")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE schema_version SET version = 1")));
    }
    auto store = open();
    EXPECT_EQ(store->schemaVersion(), kSchemaVersion);
    EXPECT_EQ(store->credit(code), 4);
    // The work costs 2, within the limit of 5, so it is listed only if it is still ready after the
    // migration.
    EXPECT_EQ(store->listWorks(5, 10).size(), 1);
    const qint64 before = store->generation();
    EXPECT_GE(before, 0);
    // A price change that hits a row raises the generation by exactly one, from before to before +
    // 1.
    EXPECT_TRUE(store->setPrice(work, 3));
    EXPECT_EQ(store->generation(), before + 1);
    EXPECT_FALSE(store->setPrice(QStringLiteral("nothing"), 3));  // no change, no new generation
    EXPECT_EQ(store->generation(), before + 1);
}

TEST_P(StoreTest, LoginCodesAreRandomAndKeptOnlyAsTheirHash) {
    auto store = open();
    QSet<QString> codes;
    QSet<QChar> firstCharacters;
    for (int i = 0; i < 200; ++i) {
        const QString code = store->registerUser(5, 1000);
        // Each code is 16 characters, every one from the 32-symbol alphabet below.
        ASSERT_EQ(code.size(), 16);
        for (const QChar c : code)
            ASSERT_TRUE(QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ").contains(c)) << code.toStdString();
        codes.insert(code);
        firstCharacters.insert(code[0]);
    }
    // All 200 codes differ.
    EXPECT_EQ(codes.size(), 200);
    // Codes from a counter would share nearly all their first characters; 200 random draws from 32
    // symbols give far more than 16 distinct ones.
    EXPECT_GT(firstCharacters.size(), 16);  // 200 draws from 32 symbols, not a counter
    const QString code = *codes.begin();
    EXPECT_EQ(store->credit(code), 5);
    EXPECT_EQ(store->credit(code.toLower()), 5);  // typed in small letters
    // An unknown code gives nullopt, not a credit of 0.
    EXPECT_EQ(store->credit(QStringLiteral("vzor")), std::nullopt);
    const LibraryStore::Rows rows = store->allRows();
    ASSERT_EQ(rows.users.size(), 200);
    // Column 1 of a user row holds the hash, never the code itself; the any_of then finds the hash
    // that codeHash gives for one known code.
    for (const QVariantList &user : rows.users)
        EXPECT_FALSE(codes.contains(user[1].toString()));
    EXPECT_TRUE(std::any_of(rows.users.begin(), rows.users.end(),
                            [&](const QVariantList &u) { return u[1].toString() == LibraryStore::codeHash(code); }));
}

TEST_P(StoreTest, CreditChangesNeverTakeItBelowZero) {
    auto store = open();
    const QString code = store->registerUser(5, 1000);
    const struct {
        qint64 delta;
        std::optional<qint64> after;
    } steps[] = {{+7, 12}, {-12, 0}, {-1, std::nullopt}, {+3, 3}};
    for (const auto &s : steps)
        EXPECT_EQ(store->adjustCredit(code, s.delta), s.after) << s.delta;
    EXPECT_EQ(store->credit(code), 3);
    EXPECT_EQ(store->adjustCredit(QStringLiteral("NOPE"), 5), std::nullopt);
}

TEST_P(StoreTest, TheListShowsReadyWorksUpToThePriceCheapestFirst) {
    auto store = open();
    const QString a = readyWork(*store, QStringLiteral("Babička"), 50);
    const QString b = readyWork(*store, QStringLiteral("Divá Bára"), 5);
    const QString c = readyWork(*store, QStringLiteral("Pan Theodor Mundstock"), 51);
    const QString d = readyWork(*store, QStringLiteral("Zdarma"), 0);
    QString pending;
    // Waiting work of price 1, never accepted: it would fit every limit from 1 up, yet no case
    // below lists it.
    store->issueWork(QStringLiteral("Čeká"), store->writers(1)[0].id, store->styles(1)[0].id, 1, 1000, pending);

    const struct {
        qint64 limit;
        int count;
        QStringList ids;
    } cases[] = {{50, 100, {d, b, a}}, {51, 100, {d, b, a, c}}, {4, 100, {d}}, {-1, 100, {}}, {99, 2, {d, b}}};
    for (const auto &k : cases) {
        QStringList ids;
        for (const ListedWork &w : store->listWorks(k.limit, k.count))
            ids << w.id;
        EXPECT_EQ(ids, k.ids) << k.limit << " " << k.count;
    }
    // back() of the list up to 50 is the dearest listed work, the one priced 50.
    const ListedWork first = store->listWorks(50, 100).back();
    EXPECT_EQ(first.name, QStringLiteral("Babička"));
    EXPECT_EQ(first.writer, QStringLiteral("Božena Němcová"));
    EXPECT_EQ(first.style, QStringLiteral("román"));
    EXPECT_EQ(first.price, 50);

    // Names are unique; a work needs a writer and a style that exist.
    EXPECT_EQ(store->addWriter(QStringLiteral("Božena Němcová")), AddOutcome::Exists);
    EXPECT_EQ(store->addStyle(QStringLiteral("drama")), AddOutcome::Added);
    EXPECT_EQ(store->writers(100).size(), 1);
    EXPECT_EQ(store->styles(100).size(), 2);
    QString id;
    // 999 names no writer or style these tests made, so each unknown reference gets its own
    // outcome.
    EXPECT_EQ(store->issueWork(QStringLiteral("x"), 999, store->styles(1)[0].id, 0, 1000, id), AddOutcome::UnknownWriter);
    EXPECT_EQ(store->issueWork(QStringLiteral("x"), store->writers(1)[0].id, 999, 0, 1000, id), AddOutcome::UnknownStyle);

    // A waiting work is forgotten once its hour is over.
    EXPECT_TRUE(store->isPendingSince(pending, 1000));
    EXPECT_FALSE(store->isPendingSince(pending, 1001));
    // Only the one waiting work was issued before 1001 and not accepted; the four ready works
    // stay, as allWorks shows.
    EXPECT_EQ(store->forgetPendingBefore(1001), 1);
    EXPECT_FALSE(store->isPendingSince(pending, 0));
    EXPECT_EQ(store->allWorks().size(), 4);
}

TEST_P(StoreTest, ADownloadTakesTheWorksOwnPriceOnlyWhileTheCreditCoversIt) {
    auto store = open();
    const QString code = store->registerUser(50, 1000);
    const QString fifty = readyWork(*store, QStringLiteral("Padesát"), 50);
    const QString more = readyWork(*store, QStringLiteral("Padesát jedna"), 51);
    QString pending;
    store->issueWork(QStringLiteral("Čeká"), store->writers(1)[0].id, store->styles(1)[0].id, 0, 1000, pending);

    const struct {
        QString code, work;
        DownloadOutcome outcome;
        qint64 credit;
    } steps[] = {
        {code, more, DownloadOutcome::LowCredit, 50},      // one above the credit
        {code, fifty, DownloadOutcome::Recorded, 0},       // equal to the credit
        {code, fifty, DownloadOutcome::LowCredit, 0},      // nothing left
        {QStringLiteral("NOPE"), fifty, DownloadOutcome::UnknownCode, 0},
        {code, pending, DownloadOutcome::UnknownWork, 0},  // not uploaded yet
        {code, QStringLiteral("nothing"), DownloadOutcome::UnknownWork, 0},
    };
    for (const auto &s : steps) {
        const DownloadResult r = store->download(s.code, s.work, QStringLiteral("10.0.0.1"), 2000);
        EXPECT_EQ(r.outcome, s.outcome) << s.work.toStdString();
        // Only these two outcomes carry a credit worth checking.
        if (r.outcome == DownloadOutcome::Recorded || r.outcome == DownloadOutcome::LowCredit) {
            EXPECT_EQ(r.credit, s.credit);
        }
    }
    // Refused attempts record nothing: one download of the work of 50, none of the work of 51.
    EXPECT_EQ(store->downloadCount(fifty), 1);
    EXPECT_EQ(store->downloadCount(more), 0);
    EXPECT_EQ(store->credit(code), 0);
    // The payment is matched by address and time: true from 2000, the time of the download, false
    // from 2001, and false for another address even from 0.
    EXPECT_TRUE(store->paidFrom(fifty, QStringLiteral("10.0.0.1"), 2000));
    EXPECT_FALSE(store->paidFrom(fifty, QStringLiteral("10.0.0.1"), 2001));
    EXPECT_FALSE(store->paidFrom(fifty, QStringLiteral("10.0.0.2"), 0));
}

TEST_P(StoreTest, FiftyConcurrentDownloadsOnTheirOwnConnectionsSpendACreditOfTenExactly) {
    QString code, work;
    {
        auto store = open();
        // A credit of 10 and a price of 1 allow exactly 10 of the 50 downloads.
        code = store->registerUser(10, 1000);
        work = readyWork(*store, QStringLiteral("Jedna koruna"), 1);
    }
    std::atomic<int> recorded{0}, low{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i) {
        threads.emplace_back([&] {
            try {
                // Each thread opens its own store before waiting, so the downloads race on
                // separate connections and the opening takes no part in the race.
                LibraryStore own(url_, dir_.file("library.sqlite"));
                // Every thread spins until go is set, so the downloads start as close together as
                // possible.
                while (!go)
                    std::this_thread::yield();
                const DownloadResult r = own.download(code, work, QStringLiteral("127.0.0.1"), 2000);
                (r.outcome == DownloadOutcome::Recorded ? recorded : low)++;
            } catch (const std::exception &) {
                failed++;
            }
        });
    }
    // Set only after all 50 threads exist.
    go = true;
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(recorded, 10);
    EXPECT_EQ(low, 40);
    // A fresh store reads what the threads left: 10 downloads recorded and a credit of 0.
    auto store = open();
    EXPECT_EQ(store->downloadCount(work), 10);
    EXPECT_EQ(store->credit(code), 0);
}

TEST_P(StoreTest, AllRowsGoIntoAnEmptyLibraryOnly) {
    LibraryStore::Rows rows;
    QString code, work;
    {
        auto store = open();
        code = store->registerUser(9, 1000);
        work = readyWork(*store, QStringLiteral("Babička"), 3);
        // 9 less the price 3 leaves 6, the credit the copy must report.
        store->download(code, work, QStringLiteral("10.0.0.1"), 2000);
        rows = store->allRows();
        EXPECT_FALSE(store->isEmpty());
    }
    test::TempFolder other;
    // An empty URL and a separate folder give an empty store whatever the test's backend parameter
    // is.
    LibraryStore copy(QString(), other.file("copy.sqlite"));
    EXPECT_TRUE(copy.isEmpty());
    copy.importRows(rows);
    EXPECT_EQ(copy.credit(code), 6);
    EXPECT_EQ(copy.downloadCount(work), 1);
    ASSERT_EQ(copy.listWorks(10, 10).size(), 1);
    EXPECT_EQ(copy.listWorks(10, 10)[0].writer, QStringLiteral("Božena Němcová"));
    // The second import meets a work that exists, throws, and leaves the copy with one work.
    EXPECT_THROW(copy.importRows(rows), StoreError);  // the same work twice: nothing is added
    EXPECT_EQ(copy.allWorks().size(), 1);
}

// Runs each TEST_P once per backend, with names from backendName.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);
