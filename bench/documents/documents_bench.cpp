// Opening and saving large documents as the program does: a 10 MB RTF document as ".rtf" and
// as ".ru4", and a 50 MB plain-text file (in Windows-1250, and the same text in UTF-8). Each case reports its wall time and the peak memory
// of the process during the case (peak_MB) and above what the process held when it began
// (extra_MB). The ".ru4" save is compared with its two parts done by separate tools in the
// same run: the RTF writer alone plus "gzip -9" of the same bytes (ratio in BM_Ru4SaveRatio).
// The opens of the 50 MB plain text and of the 10 MB RTF document are also compared with Qt's
// bare widget, each in a process of its own (open_probe), so that each peak memory is its own;
// the plain text also opened to idle beside Qt's line-by-line QPlainTextEdit.

#include "process_memory.h"
#include "documents/compressed_document.h"
#include "documents/text_loading.h"
#include "platform/richedit/rich_edit.h"
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}
QString file(const char *name) { return folder().filePath(QString::fromLatin1(name)); }

// --- memory -------------------------------------------------------------------------------

// Starts a new peak: the kernel sets the high-water mark back to the present size.
void resetPeak() {
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
struct PeakMemory {
    long startKb = statusKb("VmRSS:");
    PeakMemory() { resetPeak(); }
    void report(benchmark::State &state) const {
        const long peak = statusKb("VmHWM:");
        state.counters["peak_MB"] = peak / 1024.0;
        state.counters["extra_MB"] = (peak - startKb) / 1024.0;
    }
};

// --- fixtures -----------------------------------------------------------------------------

// An RTF document of about target bytes: formatted paragraphs, tab stops, a table every 40
// paragraphs. Written here rather than taken from a sample so that its size is exact.
QByteArray makeRtf(qsizetype target) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}"
                     "{\\f1\\froman\\fcharset238 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue160;}\r\n";
    for (int n = 1; rtf.size() < target; ++n) {
        rtf += "\\pard\\sa100\\tx2000\\tqc\\tx4000 \\f0\\fs20 Kapitola " + QByteArray::number(n) +
               ": \\'8elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2 {\\b p\\'f8eskakuje} {\\i p\\'f8es} {\\ul plot}\\tab "
               "{\\cf1\\f1 modr\\'e1 v\\'fdpl\\'f2}\\tab konec \\u8364? a \\'e8\\'edslo " + QByteArray::number(n * 7) +
               ".\\par\r\n";
        if (n % 40 == 0)
            rtf += "\\trowd\\cellx2500\\cellx5000\\pard\\intbl A\\cell {\\b B}\\cell\\row\r\n";
    }
    return rtf + "}";
}

// Plain text of about target bytes in Windows-1250, lines of varied length.
QByteArray makePlain(qsizetype target) {
    QByteArray text;
    text.reserve(target + 200);
    static const char *const words[] = {"slovo", "\x9elu\x9do\xe8k\xfd", "k\xf9\xf2", "p\xf8\xedli\x9a", "text",
                                        "\xfap\xecl", "\xef\xe1\x62\x65lsk\xe9", "\xf3\x64y", "1234", "a"};
    for (int n = 0; text.size() < target; ++n) {
        for (int w = 0; w < 4 + n % 11; ++w) {
            text += words[(n + w * 3) % 10];
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

struct Fixtures {
    QByteArray rtf;
    QString rtfPath, ru4Path, plainPath, utf8Path;
    Fixtures() {
        rtf = makeRtf(10 << 20);
        rtfPath = file("doc.rtf");
        ru4Path = file("doc.ru4");
        plainPath = file("plain.txt");
        utf8Path = file("utf8.txt");
        QFile a(rtfPath), b(ru4Path), c(plainPath), d(utf8Path);
        a.open(QIODevice::WriteOnly);
        a.write(rtf);
        b.open(QIODevice::WriteOnly);
        b.write(ru4::CompressStream(rtf));
        c.open(QIODevice::WriteOnly);
        const QByteArray plain = makePlain(50 << 20);
        c.write(plain);
        d.open(QIODevice::WriteOnly);
        d.write(ru4::codepage::fromAnsi(plain).toUtf8());
    }
};
const Fixtures &fixtures() {
    static Fixtures f;
    return f;
}

std::unique_ptr<ru4::RichEdit> loaded(const QString &path, bool compressed, ru4::StreamFormat format) {
    auto editor = std::make_unique<ru4::RichEdit>();
    if (compressed)
        ru4::readCompressedDocument(*editor, path);
    else
        ru4::loadTextFile(*editor, path, format);
    return editor;
}

// --- one open per process (open_probe) ---------------------------------------------------

struct ProbeFigures {
    double ms = 0;
    double peakMb = 0;
    qint64 chars = 0;
    qint64 words = 0;
};

// Runs open_probe (beside this program) for one way of opening path; toIdle waits for the whole
// text to be laid out.
ProbeFigures probe(const char *mode, const QString &path, bool toIdle = false) {
    QProcess p;
    QStringList arguments{QString::fromLatin1(mode), path};
    if (toIdle)
        arguments << QStringLiteral("idle");
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/open_probe"), arguments);
    p.waitForFinished(-1);
    ProbeFigures f;
    for (const QByteArray &field : p.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = field.split('=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == "ms")
            f.ms = kv[1].toDouble();
        else if (kv[0] == "peak_kb")
            f.peakMb = kv[1].toDouble() / 1024;
        else if (kv[0] == "chars")
            f.chars = kv[1].toLongLong();
        else if (kv[0] == "words")
            f.words = kv[1].toLongLong();
    }
    return f;
}

// Adds one run's figures to a sum: times add up, the peak memory is the highest seen.
void add(ProbeFigures &sum, const ProbeFigures &run) {
    sum.ms += run.ms;
    sum.peakMb = std::max(sum.peakMb, run.peakMb);
}

// Mean time and peak memory of each side, and each side's ratios to the base ("<name>_x" for
// time, "<name>_mem_x" for memory).
void reportAgainst(benchmark::State &state, const char *baseName, const ProbeFigures &base,
                   std::initializer_list<std::pair<const char *, const ProbeFigures &>> sides) {
    const double n = static_cast<double>(state.iterations());
    const std::string b = baseName;
    state.counters[b + "_ms"] = base.ms / n;
    state.counters[b + "_peak_MB"] = base.peakMb;
    for (const auto &[name, side] : sides) {
        const std::string s = name;
        state.counters[s + "_ms"] = side.ms / n;
        state.counters[s + "_x"] = side.ms / base.ms;
        state.counters[s + "_peak_MB"] = side.peakMb;
        state.counters[s + "_mem_x"] = side.peakMb / base.peakMb;
    }
}

// The 50 MB plain text opened by the editor (as a dropped file) and by the main window (as a
// handed-over path, status bar counts included) against Qt's bare QTextEdit::setPlainText of
// the same text, each in a process of its own, shown and painted once. Ratios of time and of
// the process's peak memory. The Windows-1250 file is told from UTF-8 at its first accented
// letter; the UTF-8 file is decoded and checked in the same pass to its end.
void openAgainstBareWidget(benchmark::State &state, const QString &path) {
    ProbeFigures bare, plain, window;
    for (auto _ : state) {
        const ProbeFigures b = probe("bare", path), p = probe("plain", path), w = probe("app", path);
        if (b.ms <= 0 || p.ms <= 0 || w.ms <= 0 || p.chars != b.chars || w.words != p.words) {
            state.SkipWithError("open_probe failed or the figures disagree");
            return;
        }
        add(bare, b), add(plain, p), add(window, w);
    }
    reportAgainst(state, "bare", bare, {{"editor", plain}, {"window", window}});
}

void BM_OpenPlainAgainstBareWidget(benchmark::State &state) { openAgainstBareWidget(state, fixtures().plainPath); }

// The 50 MB plain text opened to idle (shown, painted and laid out to its end) by the editor,
// by Qt's QPlainTextEdit, whose layout works line by line, and by Qt's bare QTextEdit, each
// with setPlainText of the same text and each in a process of its own. Ratios of the editor's
// time and peak memory to the line widget's (editor_x, editor_mem_x) and to the bare widget's.
void BM_OpenPlainToIdleAgainstLineWidget(benchmark::State &state) {
    const QString &path = fixtures().plainPath;
    ProbeFigures lines, bare, editor;
    for (auto _ : state) {
        const ProbeFigures l = probe("lines", path, true), b = probe("bare", path, true),
                           e = probe("plain", path, true);
        if (l.ms <= 0 || b.ms <= 0 || e.ms <= 0 || e.chars != l.chars || e.chars != b.chars) {
            state.SkipWithError("open_probe failed or the figures disagree");
            return;
        }
        add(lines, l), add(bare, b), add(editor, e);
    }
    reportAgainst(state, "lines", lines, {{"editor", editor}, {"bare", bare}});
}
void BM_OpenUtf8PlainAgainstBareWidget(benchmark::State &state) { openAgainstBareWidget(state, fixtures().utf8Path); }

// The 10 MB RTF document opened by the editor against its two parts measured in the same run:
// the RTF reader alone into a document without a view, plus Qt's bare widget showing the
// document's text with setPlainText. ratio = editor_ms / (reader_ms + layout_ms).
void BM_OpenRtfAgainstReaderAndLayout(benchmark::State &state) {
    const Fixtures &f = fixtures();
    const QString textPath = file("rtf_text.txt");
    {
        QTextDocument doc;
        ru4::rtf::load(&doc, f.rtf);
        QFile out(textPath);
        out.open(QIODevice::WriteOnly);
        out.write(ru4::codepage::toAnsi(doc.toPlainText()));
    }
    double reader = 0, layout = 0, editor = 0, readerPeak = 0, layoutPeak = 0, editorPeak = 0;
    for (auto _ : state) {
        const ProbeFigures r = probe("reader", f.rtfPath), l = probe("bare", textPath), e = probe("rich", f.rtfPath);
        if (r.ms <= 0 || l.ms <= 0 || e.ms <= 0) {
            state.SkipWithError("open_probe failed");
            return;
        }
        reader += r.ms, layout += l.ms, editor += e.ms;
        readerPeak = std::max(readerPeak, r.peakMb);
        layoutPeak = std::max(layoutPeak, l.peakMb);
        editorPeak = std::max(editorPeak, e.peakMb);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = reader / n;
    state.counters["layout_ms"] = layout / n;
    state.counters["editor_ms"] = editor / n;
    state.counters["ratio"] = editor / (reader + layout);
    state.counters["reader_peak_MB"] = readerPeak;
    state.counters["layout_peak_MB"] = layoutPeak;
    state.counters["editor_peak_MB"] = editorPeak;
}

// --- cases --------------------------------------------------------------------------------

void BM_OpenRtf(benchmark::State &state) {
    const Fixtures &f = fixtures();
    PeakMemory memory;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded(f.rtfPath, false, ru4::StreamFormat::RichText)->document()->characterCount());
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * f.rtf.size());
}

void BM_OpenRu4(benchmark::State &state) {
    const Fixtures &f = fixtures();
    PeakMemory memory;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded(f.ru4Path, true, ru4::StreamFormat::RichText)->document()->characterCount());
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * f.rtf.size());
}

void BM_OpenPlain(benchmark::State &state) {
    const Fixtures &f = fixtures();
    PeakMemory memory;
    for (auto _ : state)
        benchmark::DoNotOptimize(loaded(f.plainPath, false, ru4::StreamFormat::PlainText)->document()->characterCount());
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.plainPath).size());
}

void BM_SaveRtf(benchmark::State &state) {
    const Fixtures &f = fixtures();
    auto editor = loaded(f.rtfPath, false, ru4::StreamFormat::RichText);
    PeakMemory memory;
    for (auto _ : state)
        ru4::writeFileSafely(file("out.rtf"), editor->saveToStream());
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file("out.rtf")).size());
}

void BM_SaveRu4(benchmark::State &state) {
    const Fixtures &f = fixtures();
    auto editor = loaded(f.rtfPath, false, ru4::StreamFormat::RichText);
    PeakMemory memory;
    for (auto _ : state)
        ru4::Ulozita(*editor, file("out.ru4"));
    memory.report(state);
    state.counters["file_MB"] = QFileInfo(file("out.ru4")).size() / 1048576.0;
}

void BM_SavePlain(benchmark::State &state) {
    const Fixtures &f = fixtures();
    auto editor = loaded(f.plainPath, false, ru4::StreamFormat::PlainText);
    PeakMemory memory;
    for (auto _ : state) {
        editor->setStreamFormat(ru4::StreamFormat::PlainText);
        ru4::writeFileSafely(file("out.txt"), editor->saveToStream());
    }
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file("out.txt")).size());
}

// The ".ru4" save against the RTF writer alone plus gzip -9 of the same bytes, each timed in
// this run: ratio = ru4_ms / (writer_ms + gzip_ms).
void BM_Ru4SaveRatio(benchmark::State &state) {
    const Fixtures &f = fixtures();
    auto editor = loaded(f.rtfPath, false, ru4::StreamFormat::RichText);
    double ru4Ms = 0, writerMs = 0, gzipMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ru4::Ulozita(*editor, file("ratio.ru4"));
        ru4Ms += t.nsecsElapsed() / 1e6;

        t.restart();
        const QByteArray rtf = editor->saveToStream();
        writerMs += t.nsecsElapsed() / 1e6;
        QFile out(file("ratio.rtf"));
        out.open(QIODevice::WriteOnly);
        out.write(rtf);
        out.close();

        QProcess gzip;
        gzip.setStandardOutputFile(file("ratio.rtf.gz"));
        t.restart();
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-9"), QStringLiteral("-c"), file("ratio.rtf")});
        gzip.waitForFinished(-1);
        gzipMs += t.nsecsElapsed() / 1e6;
        if (gzip.exitCode() != 0)
            state.SkipWithError("gzip failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ru4_ms"] = ru4Ms / n;
    state.counters["writer_ms"] = writerMs / n;
    state.counters["gzip9_ms"] = gzipMs / n;
    state.counters["ratio"] = ru4Ms / (writerMs + gzipMs);
    state.counters["ru4_MB"] = QFileInfo(file("ratio.ru4")).size() / 1048576.0;
    state.counters["gz_MB"] = QFileInfo(file("ratio.rtf.gz")).size() / 1048576.0;
}

BENCHMARK(BM_OpenRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenRu4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveRu4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Ru4SaveRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenPlainAgainstBareWidget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenPlainToIdleAgainstLineWidget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenUtf8PlainAgainstBareWidget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenRtfAgainstReaderAndLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
