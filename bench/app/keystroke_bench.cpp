// One keystroke in documents of growing size: the character goes into the active editor of the
// real main window, whose selection refresh writes the status bar's info line (caret, character
// and word counts). The same keystroke followed by a straightforward recount of the whole text
// is measured beside it, so the ratio shows what the incremental counts save.
//
//   build/bench/keystroke_bench --benchmark_min_time=0.2
#include "app/main_window.h"
#include "documents/document_tabs.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/richedit/text_counts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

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

struct Window {
    QTemporaryDir dir;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;
    explicit Window(qint64 bytes) {
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(dir.path()), &prompts, nullptr, {}});
        form->FormCreate();
        form->Noveokno1Click();
        ru4::RichEdit *e = form->activeEditor();
        e->setWordWrap(false);
        e->setPlainText(sampleText(bytes));
        QTextCursor c = e->textCursor();
        c.movePosition(QTextCursor::End);
        e->setTextCursor(c);
    }
};

void typeOne(ru4::RichEdit *e) {
    QTextCursor c = e->textCursor();
    c.insertText(QStringLiteral("x"));
    e->setTextCursor(c);  // the editor's selection event runs the selection refresh
}

void BM_KeystrokeIncremental(benchmark::State &state) {
    Window w(state.range(0));
    ru4::RichEdit *e = w.form->activeEditor();
    for (auto _ : state) {
        typeOne(e);
        benchmark::DoNotOptimize(w.form->statusPanel(1));
    }
    state.SetLabel(w.form->statusPanel(1).toStdString());
}

void BM_KeystrokeWholeTextCount(benchmark::State &state) {
    Window w(state.range(0));
    ru4::RichEdit *e = w.form->activeEditor();
    for (auto _ : state) {
        typeOne(e);
        // What reading the whole text twice per caret move costs.
        QString whole = e->wholeText();
        whole.replace(QLatin1String("\r\n"), QLatin1String(" "));
        benchmark::DoNotOptimize(whole.size());
        benchmark::DoNotOptimize(ru4::TextCounts::wordsOf(e->wholeText()));
    }
}

// The keystroke and the repaint of the editor's visible part at the end of the document, which
// includes finding the visible paragraphs for the tab leaders.
void BM_KeystrokeAndRepaint(benchmark::State &state) {
    Window w(state.range(0));
    ru4::RichEdit *e = w.form->activeEditor();
    w.form->resize(800, 600);
    w.form->show();
    e->ensureCursorVisible();
    QApplication::processEvents();
    for (auto _ : state) {
        typeOne(e);
        e->viewport()->repaint();
    }
}

#define SIZES ->Arg(10 << 10)->Arg(1 << 20)->Arg(5 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_KeystrokeIncremental) SIZES;
BENCHMARK(BM_KeystrokeWholeTextCount) SIZES;
BENCHMARK(BM_KeystrokeAndRepaint) SIZES;

}  // namespace
