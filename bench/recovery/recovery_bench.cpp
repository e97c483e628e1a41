// What a recovery copy costs the user-interface thread, beside a keystroke, in documents of
// 1, 5 and 10 MB (plain and rich), measured in one run:
//   Keystroke            one character typed into the real main window (the recovery
//                        subsystem's change handler included)
//   CopyOnInterface      what the interface thread does for a copy after a keystroke: the
//                        document taken in one step and handed to the writer (counter
//                        first_ms: the document's first copy, after its paragraphs were read
//                        ahead in idle slices of at most 4 ms)
//   CopyAllOnInterface   the peer: the whole copy (RTF or encoding, compression, durable write)
//                        done where it was taken, as it would cost without the writer thread
// CopyOnInterface reports its ratio to the keystroke and to the peer, its milliseconds (ms)
// and the interface thread's processor time (cpu_ms: what the copy costs on a machine that is
// busy with other work as well), and the processor time of the first keystroke after a copy.
//
//   build/bench/recovery_bench --benchmark_min_time=0.2
#include "app/main_window.h"
#include "documents/compressed_document.h"
#include "documents/document_tabs.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "recovery/recovery_subsystem.h"
#include "recovery/rich_runs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>

namespace {

using namespace ru4::recovery;

QString sampleText(qint64 bytes) {
    const QString paragraph = QStringLiteral(
        "Příliš žluťoučký kůň úpěl ďábelské ódy, zatímco rychlá hnědá liška skáče přes líného psa. ");
    QString text;
    text.reserve(bytes + paragraph.size());
    int n = 0;
    while (text.size() < bytes) {
        text += paragraph;
        if (++n % 4 == 0)
            text += u'\n';
    }
    return text;
}

// RTF of about that many bytes of text, with a bold and an italic run in every paragraph.
QByteArray sampleRtf(qint64 bytes, bool table) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs20 ";
    if (table)
        rtf += "\\trowd\\cellx3000\\cellx6000 a\\cell b\\cell\\row\\pard ";
    const QByteArray paragraph = "Prilis {\\b zlutoucky} kun upel {\\i dabelske} ody, {\\f1 zatimco} rychla hneda liska "
                                 "skace pres lineho psa. Prilis zlutoucky kun upel dabelske ody.\\par\n";
    rtf.reserve(bytes + 4096);
    while (rtf.size() < bytes)
        rtf += paragraph;
    return rtf + "}";
}

struct Window {
    QTemporaryDir dir;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;
    ru4::RichEdit *editor = nullptr;
    // kind: 0 plain, 1 rich, 2 rich with a table (taken as a clone of the document)
    Window(qint64 bytes, int kind) {
        const bool rich = kind != 0;
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(dir.path()), &prompts, nullptr, {}});
        form->FormCreate();
        form->Noveokno1Click();
        editor = form->activeEditor();
        editor->setWordWrap(false);
        if (rich) {
            editor->setStreamFormat(ru4::StreamFormat::RichText);
            editor->loadFromStream(sampleRtf(bytes, kind == 2));
        } else {
            // A plain text file: the caption says so.
            form->tabs().setCaption(form->tabs().activeTab(), dir.path() + QStringLiteral("/text.txt"));
            editor->setPlainText(sampleText(bytes));
        }
        QTextCursor c = editor->textCursor();
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
    }
    RecoverySubsystem &recovery() { return *RecoverySubsystem::of(*form); }
    Header header() {
        QWidget *sheet = form->tabs().activeTab();
        Header h;
        h.name = form->tabs().caption(sheet);
        h.kind = form->tabs().isUntitled(sheet) ? Kind::Rich : Kind::Plain;
        return h;
    }
};

const char *const kLabels[] = {"plain", "rich", "rich with a table"};

std::map<std::pair<int, qint64>, double> keystrokeSeconds, wholeSeconds;  // (rich, size) -> s

void typeOne(ru4::RichEdit *e) {
    QTextCursor c = e->textCursor();
    c.insertText(QStringLiteral("x"));
    e->setTextCursor(c);
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time of the calling thread: on a shared machine, the work itself.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_Keystroke(benchmark::State &state) {
    Window w(state.range(1), int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        typeOne(w.editor);
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(t);
        total += t;
    }
    keystrokeSeconds[{int(state.range(0)), state.range(1)}] = total / double(state.iterations());
    state.SetLabel(kLabels[state.range(0)]);
}

void BM_CopyAllOnInterface(benchmark::State &state) {
    Window w(state.range(1), int(state.range(0)));
    Writer &writer = w.recovery().writer();
    const QString path = w.dir.path() + QStringLiteral("/whole.ru4r");
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Snapshot s = writer.take(*w.editor, w.header());
        const QByteArray bytes = snapshotBytes(s);
        s.header.size = bytes.size();
        writeDurably(path, encode(s.header, ru4::CompressStream(bytes)));
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(t);
        total += t;
    }
    wholeSeconds[{int(state.range(0)), state.range(1)}] = total / double(state.iterations());
    state.SetLabel(kLabels[state.range(0)]);
}

void BM_CopyOnInterface(benchmark::State &state) {
    Window w(state.range(1), int(state.range(0)));
    Writer &writer = w.recovery().writer();
    const QString path = w.dir.path() + QStringLiteral("/copy.ru4r");
    // The paragraphs are read ahead in idle slices (as during the pause before a first copy);
    // the first copy comes after that.
    if (RunsTracker *tracker = RunsTracker::of(w.editor->document())) {
        tracker->prepare();
        while (tracker->reading())
            QCoreApplication::processEvents();
    }
    const auto first = std::chrono::steady_clock::now();
    writer.write(path, writer.take(*w.editor, w.header()));
    state.counters["first_ms"] = seconds(std::chrono::steady_clock::now() - first) * 1e3;
    writer.flush();
    double total = 0, cpu = 0, keyCpu = 0;
    for (auto _ : state) {
        // A change to copy (not timed): the first keystroke after a copy, whose paragraph list
        // is no longer shared with the copy taken, is counted apart.
        const double k0 = threadSeconds();
        typeOne(w.editor);
        keyCpu += threadSeconds() - k0;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadSeconds();
        writer.write(path, writer.take(*w.editor, w.header()));
        cpu += threadSeconds() - c0;
        const double t = seconds(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(t);
        total += t;
        writer.flush();  // the writer's work is not the interface thread's (not timed)
    }
    const double mean = total / double(state.iterations());
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1e3;
    state.counters["key_after_copy_cpu_ms"] = keyCpu / double(state.iterations()) * 1e3;
    const auto key = std::make_pair(int(state.range(0)), state.range(1));
    state.counters["ms"] = mean * 1e3;
    if (keystrokeSeconds.count(key))
        state.counters["x_keystroke"] = mean / keystrokeSeconds[key];
    if (wholeSeconds.count(key))
        state.counters["share_of_whole"] = mean / wholeSeconds[key];
    state.counters["failed"] = writer.result().failed;
    state.SetLabel(kLabels[state.range(0)]);
}

void sizes(benchmark::internal::Benchmark *b) {
    for (int kind : {0, 1})
        for (qint64 mb : {1, 5, 10})
            b->Args({kind, mb << 20});
    b->Args({2, 1 << 20});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_Keystroke)->Apply(sizes)->Iterations(200);
BENCHMARK(BM_CopyAllOnInterface)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CopyOnInterface)->Apply(sizes)->Iterations(10);

}  // namespace
