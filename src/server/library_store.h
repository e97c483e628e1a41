#pragma once
// The library's data: login codes and their credit, writers, styles, works and the record of
// downloads, in SQLite (one file in the data folder) or PostgreSQL (shared by several server
// processes). Both get the same tables and the same statements; the store creates and
// migrates the tables itself and keeps its version in "schema_version".
//
// Every statement is prepared once and takes its values as bound parameters. Login codes are
// kept only as their SHA-256. Taking credit and recording a download happen in one
// transaction whose update cannot take the credit below 0 (and the table refuses a negative
// credit), so concurrent downloads of one user, from any number of processes, never spend more
// than the credit.

#include "platform/error/error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace ru4::server {

class StoreError : public Error {
public:
    using Error::Error;
};

inline constexpr int kSchemaVersion = 2;
// Column sizes, in characters; longer names are refused before they reach the database.
inline constexpr int kWriterNameLength = 100;
inline constexpr int kStyleNameLength = 100;
inline constexpr int kWorkNameLength = 200;

struct ListedWork {
    QString id, name, writer, style;
    qint64 price = 0;
};

struct Named {
    qint64 id = 0;
    QString name;
};

struct StoredWork {
    QString id, name, writer, style;
    qint64 price = 0;
    bool ready = false;
    qint64 issued = 0;
};

enum class DownloadOutcome { Recorded, UnknownCode, UnknownWork, LowCredit };
struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::UnknownWork;
    qint64 price = 0;
    qint64 credit = 0;  // after the download, when recorded
};

enum class AddOutcome { Added, Exists, UnknownWriter, UnknownStyle };

class LibraryStore {
public:
    // databaseUrl empty: SQLite in sqliteFile. Otherwise "postgresql://user:password@host:port/db"
    // with optional query items host (a socket folder), sslmode, connect_timeout,
    // application_name. Opens the connection and brings the tables to the current version.
    LibraryStore(const QString &databaseUrl, const QString &sqliteFile);
    ~LibraryStore();
    LibraryStore(const LibraryStore &) = delete;
    LibraryStore &operator=(const LibraryStore &) = delete;

    bool isPostgres() const { return postgres_; }
    int schemaVersion();
    // Where the data is, for messages and logs: the SQLite file, or host/port/database
    // (never the password).
    QString description() const { return description_; }

    // The SHA-256 of a code (trimmed, in capitals) in hexadecimal: what the users table keeps.
    static QString codeHash(const QString &code);
    // A new random login code: 16 characters from digits and capital letters without I, L, O, U.
    static QString newCode();
    // A new random work identifier: 16 characters from digits and small letters.
    static QString newWorkId();
    static bool isWorkId(const QString &text);

    // Grows with every change of works, writers or styles, in whichever process made it.
    qint64 generation();

    // Users.
    std::optional<qint64> credit(const QString &code);
    QString registerUser(qint64 startCredit, qint64 now);
    // Adds delta to the credit; nullopt for an unknown code or when the credit would go below 0.
    std::optional<qint64> adjustCredit(const QString &code, qint64 delta);

    // The lists of the library window.
    QList<ListedWork> listWorks(qint64 priceLimit, int limit);
    QList<Named> writers(int limit);
    QList<Named> styles(int limit);
    AddOutcome addWriter(const QString &name);
    AddOutcome addStyle(const QString &name);

    // Uploads: a pending work waits for its file under the identifier it was given.
    AddOutcome issueWork(const QString &name, qint64 writer, qint64 style, qint64 price, qint64 now, QString &id);
    bool isPendingSince(const QString &id, qint64 since);
    bool acceptWork(const QString &id);
    int forgetPendingBefore(qint64 before);

    // Downloads. The price is the work's own; the client's is never used.
    DownloadResult download(const QString &code, const QString &workId, const QString &address, qint64 now);
    std::optional<qint64> readyWorkPrice(const QString &workId);
    bool paidFrom(const QString &workId, const QString &address, qint64 since);
    qint64 downloadCount(const QString &workId);

    // Administration.
    QList<StoredWork> allWorks();
    bool setPrice(const QString &workId, qint64 price);
    bool removeWork(const QString &workId);

    // Whole-library copies (export and import).
    struct Rows {
        QList<QVariantList> writers, styles, works, users, downloads;
    };
    Rows allRows();
    bool isEmpty();
    // Adds rows into an empty library in one transaction; identifiers of writers, styles and
    // users are given afresh, the works keep theirs.
    void importRows(const Rows &rows);

    // After a failed statement: when the connection itself is gone (a restarted database
    // server), opens it again. False when it cannot be reached.
    bool reconnectIfLost();

    QSqlDatabase &database() { return db_; }

private:
    QSqlQuery &prepared(const char *sql);
    QSqlQuery &run(const char *sql, const QVariantList &values);
    // The first value of the first row (nullopt: no row), with the statement closed again.
    std::optional<QVariant> one(const char *sql, const QVariantList &values);
    // The number of rows a statement changed.
    int change(const char *sql, const QVariantList &values);
    void migrate();
    AddOutcome addNamed(const char *insertSql, const QString &name);
    // Runs change in a transaction that also moves the generation on; false (and nothing
    // changed) when change returns false.
    bool changeLists(const std::function<bool()> &change);
    void begin();
    void commit();
    void rollback();
    [[noreturn]] void fail(const QString &what, const QSqlError &error) const;

    QString connectionName_;
    QSqlDatabase db_;
    bool postgres_ = false;
    QString description_;
    std::unordered_map<const char *, std::unique_ptr<QSqlQuery>> queries_;
};

}  // namespace ru4::server
