// The print preview's costs in the real main window: a rebuild of the preview for documents of
// 10 and 300 pages, a keystroke in a 300-page document with the preview open against the same
// keystroke with it closed, writing a page as WMF and EMF, and reading our own EMF back.
//
//   build/bench/preview_bench --benchmark_min_time=0.2
#include "app/main_window.h"
#include "output/preview_window.h"
#include "platform/picture/metafile.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/rich_edit.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <benchmark/benchmark.h>

namespace {

// About 84 lines of text a page.
QString pagesOfText(int pages) {
    QString text;
    for (int i = 0; i < pages * 84; ++i)
        text += QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, řádek %1 dokumentu.\n").arg(i);
    return text;
}

struct Window {
    QTemporaryDir dir;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;
    ru4::TForm6 *preview = nullptr;
    explicit Window(int pages) {
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(dir.path()), &prompts, nullptr, {}});
        form->FormCreate();
        form->Noveokno1Click();
        ru4::RichEdit *e = form->activeEditor();
        e->setPlainText(pagesOfText(pages));
        QTextCursor c = e->textCursor();
        c.movePosition(QTextCursor::End);
        e->setTextCursor(c);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<ru4::TForm6 *>(w))
                preview = f;
    }
};

void typeOne(ru4::RichEdit *e) {
    QTextCursor c = e->textCursor();
    c.insertText(QStringLiteral("x"));
    e->setTextCursor(c);
}

// Layout of the whole document and the page list; the first page's picture drawn as it is shown.
void BM_PreviewRebuild(benchmark::State &state) {
    Window w(int(state.range(0)));
    for (auto _ : state) {
        w.preview->rebuildFrom(w.form->activeEditor());
        benchmark::DoNotOptimize(w.preview->preview()->page(0).metafile(ru4::picture::MetafileKind::Emf).size());
    }
    state.SetLabel(std::to_string(w.preview->preview()->pageCount()) + " pages");
}

void BM_KeystrokePreviewClosed(benchmark::State &state) {
    Window w(300);
    for (auto _ : state)
        typeOne(w.form->activeEditor());
}

// With the preview open a keystroke schedules one rebuild; the rebuild itself runs at most four
// times a second (BM_PreviewRebuild/300 shows its cost).
void BM_KeystrokePreviewOpen(benchmark::State &state) {
    Window w(300);
    w.preview->showMaximizedPreview();
    for (auto _ : state)
        typeOne(w.form->activeEditor());
    state.SetLabel(w.preview->rebuildPending() ? "rebuild pending" : "no rebuild pending");
}

QSize kPage(2480, 3507);

void BM_WritePage(benchmark::State &state) {
    Window w(2);
    w.preview->rebuildFrom(w.form->activeEditor());
    const auto kind = state.range(0) ? ru4::picture::MetafileKind::Emf : ru4::picture::MetafileKind::Wmf;
    const ru4::PagePicture &page = w.preview->preview()->page(0);
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = ru4::picture::writeMetafile([&](QPainter &p) { page.paint(p); }, page.device().physical,
                                            page.device().dpiX, kind)
                    .size();
    state.SetLabel((state.range(0) ? "emf " : "wmf ") + std::to_string(bytes) + " bytes");
}

void BM_ReadOwnEmf(benchmark::State &state) {
    Window w(2);
    w.preview->rebuildFrom(w.form->activeEditor());
    const QByteArray emf = w.preview->preview()->page(0).metafile(ru4::picture::MetafileKind::Emf);
    for (auto _ : state)
        benchmark::DoNotOptimize(ru4::picture::metafileToImage(emf, kPage / 4).width());
}

}  // namespace

BENCHMARK(BM_PreviewRebuild)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokePreviewClosed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokePreviewOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOwnEmf)->Unit(benchmark::kMillisecond);
