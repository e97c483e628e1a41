// Replace all and the whole-document transforms on documents of 1 and 10 MB, beside loading the
// same text into the editor (the baseline every figure is read against). The editor is shown and
// wraps, as in the program; each iteration starts from a fresh copy of the text.
//
//   build/bench/edit_bench --benchmark_min_time=0.01
#include "editing/edit_transforms.h"
#include "editing/find_replace.h"
#include "platform/richedit/rich_edit.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kMB = 1 << 20;

// Czech text in paragraphs of about 360 characters, with the word "NEEDLE" spread evenly
// `needles` times.
QString sampleText(qint64 chars, qint64 needles) {
    const QString sentence = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, zatímco rychlá liška skáče. ");
    QString text;
    // The reserve covers the last sentence, which can overshoot `chars`, plus the needle words,
    // which are seven characters each.
    text.reserve(chars + sentence.size() + needles * 8);
    // Needles are placed `every` characters apart, starting half a gap in. For example, 10 MB with
    // 1000 needles gives every = 10485, so the first needle lands after about 5242 characters.
    // With no needles, every = chars + 1 and the needle branch is never taken.
    const qint64 every = needles > 0 ? chars / needles : chars + 1;
    qint64 nextNeedle = every / 2;
    qint64 placed = 0;
    int n = 0;
    while (text.size() < chars) {
        text += sentence;
        if (placed < needles && text.size() >= nextNeedle) {
            text += QStringLiteral("NEEDLE ");
            ++placed;
            nextNeedle += every;
        }
        // A break after every fifth sentence makes the paragraphs.
        if (++n % 5 == 0)
            text += u'\n';
    }
    // Any needles the loop had no room for go at the end, so the text always holds exactly
    // `needles` of them, which BM_ReplaceAll checks.
    while (placed++ < needles)
        text += QStringLiteral(" NEEDLE");
    return text;
}

struct Editor {
    ru4::RichEdit edit;
    QString text;
    Editor(qint64 chars, qint64 needles) : text(sampleText(chars, needles)) {
        edit.resize(900, 700);
        edit.show();
    }
    // processEvents lets the editor lay out and paint the new text. In BM_Load this is the timed
    // work; in the others it runs while timing is paused.
    void reset() {
        edit.setPlainText(text);
        QApplication::processEvents();
    }
};

void BM_Load(benchmark::State &state) {
    // Sizes count characters, not bytes: 1 << 20 = 1 048 576 per unit.
    Editor e(state.range(0) * kMB, 0);
    for (auto _ : state)
        e.reset();
    state.SetLabel("baseline: the text into the editor");
}

void BM_ReplaceAll(benchmark::State &state) {
    const qint64 needles = state.range(1);
    Editor e(state.range(0) * kMB, needles);
    ru4::EditorSearch &search = ru4::EditorSearch::of(e.edit, {});
    ru4::FindDialog &d = search.replaceDialog();
    d.setFindText(QStringLiteral("NEEDLE"));
    d.setReplaceText(QStringLiteral("jehla"));
    for (auto _ : state) {
        // The reload to a fresh copy is left out of the time, so each iteration starts from
        // untouched text.
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
        const qsizetype n = search.replaceAll(d);
        // The events after the replacement are timed, so the editor's relayout and repaint count
        // as part of the cost.
        QApplication::processEvents();
        if (n != needles)
            state.SkipWithError("wrong number of replacements");
    }
    state.counters["replaced"] = double(needles);
}

void BM_UpperCase(benchmark::State &state) {
    Editor e(state.range(0) * kMB, 0);
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
        ru4::edit::changeCase(e.edit, true);
        QApplication::processEvents();
    }
}

void BM_ToUtf8(benchmark::State &state) {
    Editor e(state.range(0) * kMB, 0);
    e.edit.setWordWrap(false);
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
        ru4::edit::convertUtf8(e.edit, true);
        QApplication::processEvents();
    }
}

void BM_FromUtf8(benchmark::State &state) {
    Editor e(state.range(0) * kMB, 0);
    // reset now loads the converted text, so convertUtf8(false) has UTF-8 line form to read back.
    e.text = ru4::edit::toUtf8Line(e.text);  // breaks are ASCII and stay breaks
    e.edit.setWordWrap(false);
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
        ru4::edit::convertUtf8(e.edit, false);
        QApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
// Each pair is {size in MB, number of needles}.
BENCHMARK(BM_ReplaceAll)
    ->Args({10, 1000})
    ->Args({10, 10000})
    ->Args({10, 100000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_UpperCase)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ToUtf8)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FromUtf8)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);
