// Uploaded works: taken from the FTP folder only under an identifier that waits for them,
// only whole compressed documents within the size limit; everything else removed and logged.
#include "documents/compressed_document.h"
#include "server/library_store.h"
#include "server/upload_intake.h"
#include "support/temp_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ru4;
using namespace ru4::server;

namespace {

// A valid upload: RTF text put through CompressStream; the tests make invalid uploads by cutting
// it, extending it or replacing it.
const QByteArray kDocument = CompressStream("{\\rtf1\\ansi Robot\\par}");

// Each test builds its own folder, SQLite store and intake, and collects the intake's log lines in
// log.
struct IntakeFixture {
    test::TempFolder dir;
    ServerSettings settings;
    std::unique_ptr<LibraryStore> store;
    QStringList log;
    std::unique_ptr<UploadIntake> intake;
    // Taken once at construction; tests pass now plus an offset to scan, so the timing does not
    // hang on how fast the test runs.
    qint64 now = QDateTime::currentMSecsSinceEpoch();

    IntakeFixture() {
        settings.dataDir = dir.path();
        settings.uploadDir = dir.file("ftp/knihy.example/web/knihy");
        // The offsets the tests use are set against these: 3000 ms is past the 2-second settling,
        // 61000 ms is past the 60-second staleness, and 5000 extra bytes exceed 4096.
        settings.uploadBytes = 4096;
        settings.settleSeconds = 2;
        settings.staleSeconds = 60;
        QDir().mkpath(settings.uploadDir);
        QDir().mkpath(settings.worksDir());
        store = std::make_unique<LibraryStore>(QString(), settings.sqliteFile());
        store->addWriter(QStringLiteral("Karel Čapek"));
        store->addStyle(QStringLiteral("drama"));
        // The callback appends to this fixture's log, which the tests read through last().
        intake = std::make_unique<UploadIntake>(*store, settings, [this](const QString &line) { log << line; });
    }
    QString issue(qint64 issuedAtMs) {
        QString id;
        // issuedAtMs is converted to whole seconds for issueWork; writer 1 and style 1 are taken
        // to be the rows the constructor added.
        store->issueWork(QStringLiteral("R.U.R."), 1, 1, 0, issuedAtMs / 1000, id);
        return id;
    }
    QString upload(const QString &name, const QByteArray &bytes) const {
        QFile f(QDir(settings.uploadDir).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return f.fileName();
    }
    // Hidden and System entries are listed too, so a leftover link or dot file still fails the
    // emptiness checks.
    QStringList uploads() const { return QDir(settings.uploadDir).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // An accepted work is stored in worksDir under its identifier plus .ru4.
    bool stored(const QString &id) const { return QFileInfo::exists(QDir(settings.worksDir()).filePath(id + ".ru4")); }
};

}  // namespace

TEST(UploadIntake, AWholeDocumentUnderAWaitingIdentifierBecomesAListedWork) {
    IntakeFixture f;
    const QString id = f.issue(f.now);
    f.upload(id + ".ru4", kDocument);
    // The file was just written, so a scan at the same moment still treats it as settling and
    // leaves it in place.
    EXPECT_EQ(f.intake->scan(f.now), 0);  // still settling: the transfer may go on
    EXPECT_EQ(f.uploads().size(), 1);
    // Three seconds later it is past settling: the file leaves the upload folder, keeps its bytes,
    // and is listed even at a limit of 0 because its price is 0.
    EXPECT_EQ(f.intake->scan(f.now + 3000), 1);
    EXPECT_TRUE(f.uploads().isEmpty());
    ASSERT_TRUE(f.stored(id));
    EXPECT_EQ(f.dir.read("works/" + id + ".ru4"), kDocument);
    ASSERT_EQ(f.store->listWorks(0, 10).size(), 1);
    EXPECT_EQ(f.store->listWorks(0, 10)[0].id, id);
    EXPECT_TRUE(f.log.join('\n').contains("accepted as work " + id)) << f.log.join('\n').toStdString();
    // The same name again is no longer expected.
    f.upload(id + ".ru4", kDocument);
    f.intake->scan(f.now + 6000);
    EXPECT_TRUE(f.uploads().isEmpty());
    EXPECT_TRUE(f.log.last().contains("no work waits under this name"));
}

TEST(UploadIntake, FilesThatCanNeverBeWorksAreRemovedAtOnceAndLogged) {
    const struct {
        const char *what;
        std::function<QString(IntakeFixture &)> make;  // returns the upload's name
        const char *reason;
    } cases[] = {
        {"unknown name", [](IntakeFixture &f) { f.upload("zzzzzzzz.ru4", kDocument); return QString("zzzzzzzz.ru4"); },
         "no work waits"},
        {"other kind", [](IntakeFixture &f) { f.upload("notes.txt", "x"); return QString("notes.txt"); }, "no work waits"},
        {"expired identifier",
         [](IntakeFixture &f) {
             // Issued two hours before now, past the hour a waiting identifier lasts.
             const QString id = f.issue(f.now - 2 * 3600 * 1000);
             f.upload(id + ".ru4", kDocument);
             return id + ".ru4";
         },
         "no work waits"},
        {"too large",
         [](IntakeFixture &f) {
             const QString id = f.issue(f.now);
             f.upload(id + ".ru4", kDocument + QByteArray(5000, 'x'));
             return id + ".ru4";
         },
         "larger than 4096 bytes"},
        {"symbolic link",
         [](IntakeFixture &f) {
             const QString id = f.issue(f.now);
             const QString target = f.dir.write("elsewhere.ru4", kDocument);
             // A link named like the upload pointing outside the upload folder; its removal must
             // leave the target untouched.
             QFile::link(target, QDir(f.settings.uploadDir).filePath(id + ".ru4"));
             return id + ".ru4";
         },
         "not a regular file"},
    };
    for (const auto &c : cases) {
        IntakeFixture f;
        const QString name = c.make(f);
        // now + 10000 is well short of the 60-second staleness, so each removal here happens at
        // the first scan.
        EXPECT_EQ(f.intake->scan(f.now + 10000), 0) << c.what;
        EXPECT_TRUE(f.uploads().isEmpty()) << c.what;
        ASSERT_FALSE(f.log.isEmpty()) << c.what;
        EXPECT_TRUE(f.log.last().contains(name)) << f.log.last().toStdString();
        EXPECT_TRUE(f.log.last().contains(QString::fromLatin1(c.reason))) << f.log.last().toStdString();
        EXPECT_TRUE(QDir(f.settings.worksDir()).isEmpty()) << c.what;
        EXPECT_TRUE(f.store->listWorks(1000, 10).isEmpty()) << c.what;
        if (QFileInfo::exists(f.dir.file("elsewhere.ru4"))) {
            EXPECT_EQ(f.dir.read("elsewhere.ru4"), kDocument);  // the link's target is left alone
        }
    }
}

TEST(UploadIntake, WhatIsNotADocumentWaitsUntilStaleAndIsThenRemoved) {
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"half a stream", kDocument.left(kDocument.size() / 2)},
        {"not compressed", "{\\rtf1 plain\\par}"},
        {"compressed but no RTF", CompressStream("hello world")},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        IntakeFixture f;
        const QString id = f.issue(f.now);
        f.upload(id + ".ru4", c.bytes);
        // Five seconds in, past settling but not stale: the file may be a paused transfer, so it
        // stays.
        EXPECT_EQ(f.intake->scan(f.now + 5000), 0) << c.what;
        EXPECT_EQ(f.uploads(), QStringList{id + ".ru4"}) << c.what;  // a transfer that paused
        // Past 60 seconds it is stale and removed, but its identifier keeps waiting.
        EXPECT_EQ(f.intake->scan(f.now + 61000), 0) << c.what;
        EXPECT_TRUE(f.uploads().isEmpty()) << c.what;
        EXPECT_FALSE(f.stored(id)) << c.what;
        EXPECT_TRUE(f.log.last().contains("not a valid compressed document")) << c.what;
        EXPECT_TRUE(f.store->isPendingSince(id, 0)) << c.what;  // a second try within the hour may still come
    }
}

TEST(UploadIntake, DocumentCheckUsesTheProgramsReader) {
    EXPECT_TRUE(UploadIntake::isCompressedDocument(kDocument, 1 << 20));
    // Bytes after a complete stream do not spoil it; the second argument caps the unpacked size,
    // so 5 is too small.
    EXPECT_TRUE(UploadIntake::isCompressedDocument(kDocument + "trailing bytes", 1 << 20));
    EXPECT_FALSE(UploadIntake::isCompressedDocument(kDocument, 5));  // unpacks beyond the limit
    EXPECT_FALSE(UploadIntake::isCompressedDocument(QByteArray(), 1 << 20));
}
