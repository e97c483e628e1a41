// Replays the fuzz corpora (fuzz/corpus/archive, fuzz/corpus/rvf) through the fuzz targets'
// entry functions. Every file must pass without a broken promise; files named "ok_" must be
// read whole and files named "bad_" must be refused.

#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

namespace {

using ru4::TRestoreMode;

std::vector<std::string> corpusFiles(const char *corpus) {
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(RU4_SOURCE_DIR "/fuzz/corpus/") + QLatin1String(corpus));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        files.push_back(dir.filePath(name).toStdString());
    return files;
}

QString baseName(const std::string &path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

QByteArray readCorpusFile(const std::string &path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return f.readAll();
}

const std::uint8_t *bytesOf(const QByteArray &b) { return reinterpret_cast<const std::uint8_t *>(b.constData()); }

void replayArchive(const std::string &path) {
    SCOPED_TRACE(path);
    const QByteArray input = readCorpusFile(path);
    const QString name = baseName(path);
    const ru4::fuzz::ArchiveOutcome outcome = ru4::fuzz::runArchive(bytesOf(input), std::size_t(input.size()));
    ASSERT_FALSE(outcome.skipped) << "corpus files must stay below the fuzz input limit";
    EXPECT_TRUE(outcome.violation.isEmpty()) << outcome.violation.toStdString();
    if (name.startsWith(QLatin1String("ok_"))) {
        EXPECT_EQ(outcome.infoError, 0);
        EXPECT_FALSE(outcome.headerRejected);
        EXPECT_TRUE(outcome.restored);
        EXPECT_EQ(outcome.restoreError, 0);
        // Into an empty folder these policies restore every entry.
        const bool restoresNew = outcome.mode == TRestoreMode::rmAll || outcome.mode == TRestoreMode::rmNoOverwrite ||
                                 outcome.mode == TRestoreMode::rmNewer;
        if (restoresNew)
            EXPECT_GT(outcome.restoredFiles, 0);
        else
            EXPECT_EQ(outcome.restoredFiles, 0);
    } else if (name.startsWith(QLatin1String("bad_"))) {
        // Refused: the header, an error code, or (for a missing volume nobody can be asked
        // for) a restore that ends unfinished.
        EXPECT_FALSE(outcome.restored);
    }
}

void replayDocument(const std::string &path) {
    SCOPED_TRACE(path);
    const QByteArray input = readCorpusFile(path);
    const QString name = baseName(path);
    const ru4::fuzz::DocumentOutcome outcome = ru4::fuzz::runDocument(bytesOf(input), std::size_t(input.size()));
    ASSERT_FALSE(outcome.skipped) << "corpus files must stay below the fuzz input limit";
    EXPECT_TRUE(outcome.violation.isEmpty()) << outcome.violation.toStdString();
    const bool ru4 = name.endsWith(QLatin1String(".ru4"));
    const bool rvf = name.endsWith(QLatin1String(".rvf"));
    if (name.startsWith(QLatin1String("ok_"))) {
        if (ru4) {
            EXPECT_TRUE(outcome.inflated);
            EXPECT_GT(outcome.inflatedSize, 0);
        }
        if (rvf)
            EXPECT_TRUE(outcome.rvfDecoded) << outcome.rvfProblem.toStdString();
    } else if (name.startsWith(QLatin1String("bad_"))) {
        if (ru4)
            EXPECT_FALSE(outcome.inflated);
        if (rvf) {
            EXPECT_FALSE(outcome.rvfDecoded);
            EXPECT_FALSE(outcome.rvfProblem.isEmpty());
        }
    }
}

// The files are listed when the test runs, so a file added to a corpus is replayed at once.
TEST(ArchiveCorpusReplay, EveryFileReadsWithoutBrokenPromise) {
    const std::vector<std::string> files = corpusFiles("archive");
    ASSERT_FALSE(files.empty());
    for (const std::string &path : files)
        replayArchive(path);
}

TEST(DocumentCorpusReplay, EveryFileReadsWithoutBrokenPromise) {
    const std::vector<std::string> files = corpusFiles("rvf");
    ASSERT_FALSE(files.empty());
    for (const std::string &path : files)
        replayDocument(path);
}

// The corpora must keep inputs of both kinds, so that the checks above keep meaning something.
TEST(FuzzCorpusReplay, EachCorpusHoldsAcceptedAndRefusedSeeds) {
    for (const char *corpus : {"archive", "rvf"}) {
        int ok = 0, bad = 0;
        for (const std::string &path : corpusFiles(corpus)) {
            ok += baseName(path).startsWith(QLatin1String("ok_"));
            bad += baseName(path).startsWith(QLatin1String("bad_"));
        }
        EXPECT_GE(ok, 2) << corpus;
        EXPECT_GE(bad, 2) << corpus;
    }
}

// The archive target reads the volumes of a bundle from one input, split at a separator line.
TEST(FuzzCorpusReplay, VolumesSplitAtTheSeparatorAndJoinBack) {
    const QByteArray sep(ru4::fuzz::kVolumeSeparator);
    struct Case {
        QByteArray input;
        QList<QByteArray> volumes;
    };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a" + sep + "b", {"a", "b"}},
        {sep + sep, {"", "", ""}},
        // Past the largest number of volumes the rest stays in the last one.
        {"1" + sep + "2" + sep + "3" + sep + "4" + sep + "5", {"1", "2", "3", "4" + sep + "5"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ru4::fuzz::splitVolumes(c.input), c.volumes) << c.input.toStdString();
        EXPECT_EQ(ru4::fuzz::joinVolumes(c.volumes), c.input);
    }
}

}  // namespace
