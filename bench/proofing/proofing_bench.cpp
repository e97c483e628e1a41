// The spelling check over long Czech documents.
//
// - Walk: a document of 1, 5 and 10 MB whose every word is known, read from its QTextDocument
//   and checked to its end through the word list's key index alone, and through the system's cs_CZ dictionary alone (a new
//   dictionary object each run, so its answers are not remembered from the run before).
// - Peer: `hunspell -l -d cs_CZ` on the same 1 MB text, and on an empty text (the cost of
//   starting and loading the dictionary), in the same run.
// - Add all: a 1 MB text of unknown words added to a list of 300 000 words, list written at the
//   end; against one step of adding by rewriting the sorted list in full.
// - Word list memory: `ru4tool spell --list` of a 100 MB word list (one in order, one out of
//   order), its peak resident memory against the list's size, with the same command on a
//   list of two words as the peer (the program's own start-up memory).
// The summary at the end gives the figures per word and the ratios. Times are processor time
// (the child's for hunspell), so a busy machine does not skew the ratios.

#include "platform/codepage/codepage.h"
#include "proofing/document_check.h"
#include "proofing/letters.h"

#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

using namespace ru4::proofing;

namespace {

// The machine is shared: figures are processor time, not wall-clock time.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct CpuTimer {
    double start = cpuSeconds();
    double seconds() const { return cpuSeconds() - start; }
};

bool plainWord(const QString &w) {
    if (w.size() < 2 || !isStartLetter(w.at(0)))
        return false;
    for (qsizetype i = 1; i < w.size(); ++i)
        if (!isContinuationLetter(w.at(i)))
            return false;
    return ru4::codepage::representable(w);
}

// Words of the Czech dictionary that it accepts as they stand and that the checker reads as
// one word each.
const QStringList &czechWords() {
    static const QStringList words = [] {
        QStringList out;
        QFile file(QStringLiteral("/usr/share/hunspell/cs_CZ.dic"));
        auto dictionary = SystemDictionary::open(QStringLiteral("cz"));
        if (!dictionary || !file.open(QIODevice::ReadOnly))
            return out;
        file.readLine();
        QRandomGenerator rng(7);
        while (!file.atEnd() && out.size() < 40000) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const QString word = line.section(u'/', 0, 0);
            if (rng.bounded(4) == 0 && plainWord(word) && dictionary->accepts(word))
                out << word;
        }
        return out;
    }();
    return words;
}

// About mb million characters of those words: sentences in paragraphs.
QString czechText(int mb) {
    const QStringList &words = czechWords();
    QString text;
    if (words.isEmpty())
        return text;
    const qsizetype target = qsizetype(mb) << 20;
    text.reserve(target + 64);
    QRandomGenerator rng(11);
    int inSentence = 0;
    while (text.size() < target) {
        // Common words come back often, as in real prose.
        const double r = rng.generateDouble();
        const qsizetype index = qsizetype(r * r * r * words.size());
        text += words.at(index);
        if (++inSentence % 12 == 0)
            text += (inSentence % 60 == 0) ? QStringLiteral(".") + QChar(QChar::ParagraphSeparator) : QStringLiteral(", ");
        else
            text += u' ';
    }
    return text;
}

qint64 proofingLength(const QString &text) { return text.size() + text.count(QChar(QChar::ParagraphSeparator)); }

std::map<std::string, double> &figures() {
    static std::map<std::string, double> f;
    return f;
}

void recordPerWord(benchmark::State &state, const std::string &name, qint64 words, double seconds) {
    state.counters["words"] = double(words);
    state.counters["ns/word"] = seconds * 1e9 / double(words);
    figures()[name] = seconds * 1e9 / double(words);
}

void BM_WalkListIndex(benchmark::State &state) {
    // The text as an editor holds it: the check reads the document's raw text once.
    QString plain = czechText(int(state.range(0)));
    plain.replace(QChar(QChar::ParagraphSeparator), u'\n');
    QTextDocument document;
    document.setPlainText(plain);
    plain.clear();
    if (document.isEmpty()) {
        state.SkipWithError("no cs_CZ dictionary");
        return;
    }
    WordList list;
    list.setFileBytes(WordList::initialFileBytes());
    for (const QString &w : czechWords())
        list.add(w);
    const Speller speller(list, nullptr);
    qint64 words = 0;
    double seconds = 0;
    for (auto _ : state) {
        const CpuTimer t;
        const QString text = document.toRawText();
        CheckState check;
        words = 0;
        const bool stopped = walkToUnknown(
            text, check, proofingLength(text), [&](QStringView w) { ++words; return speller.known(w); }, [](qint64) {});
        seconds = t.seconds();
        benchmark::DoNotOptimize(stopped);
        if (stopped)
            state.SkipWithError("stopped at an unknown word");
    }
    recordPerWord(state, "list index " + std::to_string(state.range(0)) + " MB", words, seconds);
}
BENCHMARK(BM_WalkListIndex)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WalkHunspell(benchmark::State &state) {
    const QString text = czechText(1);
    if (text.isEmpty()) {
        state.SkipWithError("no cs_CZ dictionary");
        return;
    }
    WordList list;
    list.setFileBytes(WordList::initialFileBytes());
    qint64 words = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto dictionary = SystemDictionary::open(QStringLiteral("cz"));
        const Speller speller(list, dictionary.get());
        const CpuTimer t;
        CheckState check;
        words = 0;
        const bool stopped = walkToUnknown(
            text, check, proofingLength(text), [&](QStringView w) { ++words; return speller.known(w); }, [](qint64) {});
        seconds = t.seconds();
        if (stopped)
            state.SkipWithError("stopped at an unknown word");
    }
    recordPerWord(state, "hunspell in the checker 1 MB", words, seconds);
}
BENCHMARK(BM_WalkHunspell)->Unit(benchmark::kMillisecond)->Iterations(1);

double runHunspellList(const QByteArray &input) {
    QProcess p;
    const double before = childCpuSeconds();
    p.start(QStringLiteral("hunspell"), {QStringLiteral("-l"), QStringLiteral("-d"), QStringLiteral("cs_CZ")});
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return childCpuSeconds() - before;
}

void BM_PeerHunspellList(benchmark::State &state) {
    const QString text = czechText(1);
    if (text.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("hunspell")).isEmpty()) {
        state.SkipWithError("no hunspell program or cs_CZ dictionary");
        return;
    }
    QString lines = text;
    lines.replace(QChar(QChar::ParagraphSeparator), u'\n');
    const QByteArray input = lines.toUtf8();
    qint64 words = 0;
    {
        CheckState check;
        walkToUnknown(text, check, proofingLength(text), [&](QStringView) { ++words; return true; }, [](qint64) {});
    }
    double full = 0, empty = 0;
    for (auto _ : state) {
        empty = runHunspellList(QByteArray());
        full = runHunspellList(input);
    }
    recordPerWord(state, "hunspell -l 1 MB", words, full);
    figures()["hunspell -l 1 MB without start-up"] = (full - empty) * 1e9 / double(words);
    state.counters["start-up ms"] = empty * 1e3;
}
BENCHMARK(BM_PeerHunspellList)->Unit(benchmark::kMillisecond)->Iterations(1);

QString randomWord(QRandomGenerator &rng) {
    static const QString letters = QString::fromUtf8("abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž");
    QString w;
    const int n = 4 + int(rng.bounded(8));
    for (int k = 0; k < n; ++k)
        w += letters.at(rng.bounded(int(letters.size())));
    return w;
}

void BM_AddAll(benchmark::State &state) {
    QRandomGenerator rng(5);
    QByteArray listBytes = WordList::initialFileBytes();
    for (int i = 0; i < 300000; ++i)
        listBytes += ru4::codepage::toAnsi(randomWord(rng)) + "\r\n";
    QString text;
    while (text.size() < (1 << 20))
        text += randomWord(rng) + u' ';
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cz.dic"));
    qint64 added = 0;
    double seconds = 0, oneRewrite = 0;
    for (auto _ : state) {
        WordList list;
        list.setFileBytes(listBytes);
        const qint64 before = list.size();
        const CpuTimer t;
        CheckState check;
        QElapsedTimer lastWrite;
        lastWrite.start();
        while (check.position < text.size()) {
            const QStringView word = check.step(text);
            if (!list.contains(word)) {
                list.add(word.toString().toLower());
                if (lastWrite.elapsed() >= 1000) {
                    list.save(path);
                    lastWrite.restart();
                }
            }
        }
        list.save(path);
        seconds = t.seconds();
        added = list.size() - before;

        // One addition the way of rewriting the list in full: append, sort all, write all.
        QStringList plain = list.words();
        const auto collation = Collation::forUser();
        const CpuTimer r;
        plain << QStringLiteral("zzzz");
        std::stable_sort(plain.begin(), plain.end(),
                         [&](const QString &a, const QString &b) { return collation->compare(a, b) < 0; });
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const QString &w : plain)
            out.write(ru4::codepage::toAnsi(w) + "\r\n");
        out.close();
        oneRewrite = r.seconds();
    }
    state.counters["added"] = double(added);
    figures()["add all, words added"] = double(added);
    figures()["add all 1 MB into 300 000, s"] = seconds;
    figures()["one full rewrite of the list, s"] = oneRewrite;
}
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of one run of the tool, in bytes, or -1.
double toolPeakBytes(const QStringList &args) {
    std::vector<QByteArray> bytes{QByteArrayLiteral(RU4TOOL_PATH)};
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // fork, not vfork: the child's figure starts from this process's present size, not
    // from its peak.
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_maxrss) * 1024.0;
}

// About mb MB of words of 9 letters: in order (counting through the letters, none that
// Czech sorts apart from their code: no "c", so no "ch") or at random.
QByteArray bigWordList(int mb, bool ordered) {
    static const char letters[] = "abdefgijklmnopqrstuvxyz";
    const int n = int(sizeof letters) - 1;
    QByteArray out;
    out.reserve((qsizetype(mb) << 20) + 64);
    int digits[9] = {};
    QRandomGenerator rng(3);
    while (out.size() < (qsizetype(mb) << 20)) {
        char word[11];
        for (int i = 0; i < 9; ++i)
            word[i] = letters[ordered ? digits[i] : int(rng.bounded(n))];
        word[9] = '\r';
        word[10] = '\n';
        out.append(word, 11);
        for (int i = 8; i >= 0 && ++digits[i] == n; --i)
            digits[i] = 0;
    }
    return out;
}

void BM_SpellListMemory(benchmark::State &state) {
    const bool ordered = state.range(0) != 0;
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString doc = write("doc.txt", "Praha abdefg zzz\r\n");
    const QString small = write("small.dic", "\r\nQV\r\n");
    QByteArray listBytes = bigWordList(100, ordered);
    const QString big = write("big.dic", listBytes);
    const double listSize = double(listBytes.size());
    // This process shrinks again before the tool runs (see toolPeakBytes).
    listBytes.clear();
    listBytes.squeeze();
    double peer = 0, peak = 0;
    for (auto _ : state) {
        peer = toolPeakBytes({QStringLiteral("spell"), doc, QStringLiteral("--no-system"), QStringLiteral("--list"), small});
        peak = toolPeakBytes({QStringLiteral("spell"), doc, QStringLiteral("--no-system"), QStringLiteral("--list"), big});
    }
    if (peak < 0 || peer < 0) {
        state.SkipWithError("ru4tool spell failed");
        return;
    }
    state.counters["list_MB"] = listSize / 1048576.0;
    state.counters["peak_MB"] = peak / 1048576.0;
    state.counters["peer_MB"] = peer / 1048576.0;
    state.counters["ratio"] = peak / listSize;
    state.counters["ratio_above_peer"] = (peak - peer) / listSize;
    const std::string name = ordered ? "100 MB list in order" : "100 MB list out of order";
    figures()[name + ", peak / list size"] = peak / listSize;
    figures()[name + ", (peak - peer) / list size"] = (peak - peer) / listSize;
}
BENCHMARK(BM_SpellListMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs last: the ratios of the figures gathered above.
void BM_Summary(benchmark::State &state) {
    for (auto _ : state) {
    }
    auto &f = figures();
    std::printf("\n-- per word, ns --\n");
    for (const auto &[name, value] : f)
        std::printf("  %-40s %12.1f\n", name.c_str(), value);
    const auto ratio = [&](const char *a, const char *b) {
        if (f.count(a) && f.count(b) && f[a] > 0)
            std::printf("  %s / %s = %.1fx\n", b, a, f[b] / f[a]);
    };
    ratio("list index 1 MB", "hunspell -l 1 MB");
    ratio("hunspell in the checker 1 MB", "hunspell -l 1 MB");
    ratio("hunspell in the checker 1 MB", "hunspell -l 1 MB without start-up");
    if (f.count("add all 1 MB into 300 000, s")) {
        const double all = f["add all 1 MB into 300 000, s"];
        const double rewrite = f["one full rewrite of the list, s"];
        const double added = f["add all, words added"];
        std::printf("  add all: %.0f words in %.3f s; rewriting in full after each: %.0f s estimated (%.0fx)\n", added,
                    all, rewrite * added, rewrite * added / all);
    }
}
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace
