// Moving about and typing in a 50 MB plain text, each action paired in the same run with the
// same action in a 1 MB text: the main window opens both (as handed-over paths) and lays them
// out completely first, as the editor does on its own while the program is idle after an open.
// Every action ends with the window's events processed, the repaint included.
//
//   build/bench/large_document_bench
//
// Counters: small_us and large_us per action, ratio = large / small.
#include "app/main_window.h"
#include "documents/document_files.h"
#include "editing/find_replace.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/plain_layout.h"
#include "platform/richedit/rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

const char kFar[] = "hledanyvyraz";  // the word Find next looks for, once, near the end

QByteArray plainText(qsizetype target) {
    static const char *const words[] = {"slovo", "\x9elu\x9do\xe8k\xfd", "k\xf9\xf2", "p\xf8\xedli\x9a", "text",
                                        "\xfap\xecl", "\xef\xe1\x62\x65lsk\xe9", "\xf3\x64y", "1234", "a"};
    QByteArray text;
    text.reserve(target + 200);
    for (int n = 0; text.size() < target; ++n) {
        for (int w = 0; w < 4 + n % 11; ++w) {
            text += words[(n + w * 3) % 10];
            text += ' ';
        }
        text += "\r\n";
    }
    text += QByteArray("the end holds ") + kFar + " and www.example.org\r\n";
    return text;
}

struct Window {
    QTemporaryDir dir;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;
    ru4::RichEdit *editor = nullptr;
    explicit Window(qsizetype bytes) {
        const QString path = dir.filePath(QStringLiteral("large.log"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(plainText(bytes));
        f.close();
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(dir.path()), &prompts, nullptr, {}});
        form->FormCreate();
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
        form->files().openHandedOverPath(path);
        editor = form->activeEditor();
        // The idle-time layout, done now.
        if (ru4::PlainLayout::isInstalled(editor->document()))
            ru4::PlainLayout::layOutAll(editor->document());
        else
            editor->document()->documentLayout()->documentSize();
        QApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(editor, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    void caretAt(int position) {
        QTextCursor c(editor->document());
        c.setPosition(position);
        editor->setTextCursor(c);
        editor->ensureCursorVisible();
        QApplication::processEvents();
    }
    int end() const { return editor->document()->characterCount() - 1; }
};

Window &window(qsizetype bytes) {
    static std::map<qsizetype, std::unique_ptr<Window>> windows;
    auto &w = windows[bytes];
    if (!w)
        w = std::make_unique<Window>(bytes);
    return *w;
}

constexpr qsizetype kSmall = qsizetype(1) << 20;
constexpr qsizetype kLarge = qsizetype(50) << 20;

// Runs prepare (not timed) and action (timed) in both windows once per iteration.
void paired(benchmark::State &state, const std::function<void(Window &)> &prepare,
            const std::function<void(Window &)> &action) {
    Window &small = window(kSmall);
    Window &large = window(kLarge);
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        for (Window *w : {&small, &large}) {
            prepare(*w);
            QElapsedTimer t;
            t.start();
            action(*w);
            (w == &small ? smallNs : largeNs) += double(t.nsecsElapsed());
        }
    }
    const double n = double(state.iterations());
    state.counters["small_us"] = smallNs / n / 1e3;
    state.counters["large_us"] = largeNs / n / 1e3;
    state.counters["ratio"] = largeNs / smallNs;
}

void BM_CtrlEnd(benchmark::State &state) {
    paired(state, [](Window &w) { w.caretAt(0); }, [](Window &w) { w.key(Qt::Key_End, Qt::ControlModifier); });
}

void BM_PageDownNearTheEnd(benchmark::State &state) {
    paired(state, [](Window &w) { w.caretAt(w.end() - 20000); }, [](Window &w) { w.key(Qt::Key_PageDown); });
}

void BM_PageUpFromTheEnd(benchmark::State &state) {
    paired(state, [](Window &w) { w.caretAt(w.end()); }, [](Window &w) { w.key(Qt::Key_PageUp); });
}

// Find next from some 20,000 characters before the end to the word near the end.
void BM_FindNextNearTheEnd(benchmark::State &state) {
    paired(
        state,
        [](Window &w) {
            auto &search = ru4::EditorSearch::of(*w.editor, {});
            search.findDialog().setFindText(QString::fromLatin1(kFar));
            w.caretAt(w.end() - 20000);
        },
        [](Window &w) {
            auto &search = ru4::EditorSearch::of(*w.editor, {});
            if (!search.search(search.findDialog(), false))
                std::abort();
            QApplication::processEvents();
        });
}

// One character typed at the end, with the status bar's refresh and the repaint.
void BM_KeystrokeAtTheEnd(benchmark::State &state) {
    paired(state, [](Window &w) { w.caretAt(w.end()); }, [](Window &w) { w.key(Qt::Key_X); });
}

BENCHMARK(BM_CtrlEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PageDownNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PageUpFromTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindNextNearTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KeystrokeAtTheEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
