// One open of one file in a process of its own, so that its peak memory is its own: the open
// benchmark runs this program once per way of opening and compares the figures of one run.
//
//   open_probe bare  FILE   Qt's QTextEdit::setPlainText of the file's text (decoded as the
//                           editor decodes it and with its line breaks made single before the
//                           clock starts)
//   open_probe lines FILE   the same with Qt's QPlainTextEdit, whose layout works line by line
//   open_probe plain FILE   the editor's plain load (ru4::loadTextFile, as a dropped file)
//   open_probe rich  FILE   the editor's rich load (RTF, or plain text when the file is none)
//   open_probe reader FILE  the RTF reader alone into a QTextDocument without a view
//   open_probe app   FILE   the main window opening the file as a handed-over path, status bar
//                           included
//
// Every way shows the text in a window of the same size and paints it once before the clock
// stops; with "idle" after FILE the clock stops only when the widget has laid out the whole text
// (what it would otherwise go on doing in idle time). Prints one line: "ms=<wall time>
// peak_kb=<VmHWM> start_kb=<VmRSS before> chars=<n> words=<n>"; the counts are the status bar's (the bare widget reports 0 words).
#include "process_memory.h"
#include "app/main_window.h"
#include "documents/document_files.h"
#include "documents/compressed_document.h"
#include "documents/text_loading.h"
#include "platform/codepage/plain_text.h"
#include "platform/prompts/scripted_prompts.h"
#include "platform/richedit/plain_layout.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace {

const QSize kWindow(1000, 700);
bool toIdle = false;

void showAndPaint(QWidget &w) {
    if (!w.isVisible()) {
        w.resize(kWindow);
        w.show();
    }
    QApplication::processEvents();
    w.repaint();
    if (!toIdle)
        return;
    // What a text widget lays out in idle time, laid out now: asking for the size of the whole
    // document finishes the layout of every paragraph.
    auto finish = [](QTextDocument *document) {
        if (ru4::PlainLayout::isInstalled(document))
            ru4::PlainLayout::layOutAll(document);  // what the line layout does while idle
        else
            document->documentLayout()->documentSize();
    };
    QList<QTextEdit *> edits = w.findChildren<QTextEdit *>();
    QList<QPlainTextEdit *> lineEdits = w.findChildren<QPlainTextEdit *>();
    if (auto *self = qobject_cast<QTextEdit *>(&w))
        edits << self;
    if (auto *self = qobject_cast<QPlainTextEdit *>(&w))
        lineEdits << self;
    for (QTextEdit *e : edits)
        finish(e->document());
    for (QPlainTextEdit *e : lineEdits)
        finish(e->document());
}

int usage() {
    std::fputs("usage: open_probe bare|lines|plain|rich|reader|app FILE [idle]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "idle"))
        return usage();
    toIdle = argc == 4;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);

    QElapsedTimer clock;
    long startKb = 0;
    qint64 chars = 0, words = 0;
    auto start = [&] {
        startKb = statusKb("VmRSS:");
        clock.start();
    };

    // Kept until the figures are taken: what shows the document is part of its cost.
    std::unique_ptr<QWidget> view;
    std::unique_ptr<QTextDocument> bareDocument;
    QTemporaryDir folder;
    ru4::ScriptedPrompts prompts;
    std::unique_ptr<ru4::TForm1> form;

    if (mode == "bare" || mode == "lines") {
        QString text;
        {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            text = ru4::decodePlainText(f.readAll());  // as the editor decides: mark, UTF-8, Windows-1250
        }
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        auto open = [&](auto edit) {
            edit->resize(kWindow);
            edit->show();
            QApplication::processEvents();
            start();
            edit->setPlainText(text);
            showAndPaint(*edit);
            chars = edit->document()->characterCount() - 1;
            view = std::move(edit);
        };
        if (mode == "bare")
            open(std::make_unique<QTextEdit>());
        else
            open(std::make_unique<QPlainTextEdit>());
    } else if (mode == "plain" || mode == "rich") {
        auto edit = std::make_unique<ru4::RichEdit>();
        edit->resize(kWindow);
        edit->show();
        QApplication::processEvents();
        start();
        ru4::loadTextFile(*edit, path, mode == "plain" ? ru4::StreamFormat::PlainText : ru4::StreamFormat::RichText);
        showAndPaint(*edit);
        chars = edit->characterCount();
        words = edit->wordCount();
        view = std::move(edit);
    } else if (mode == "reader") {
        start();
        bareDocument = std::make_unique<QTextDocument>();
        const QByteArray data = ru4::readWholeFile(path);
        ru4::rtf::load(bareDocument.get(), data);
        chars = bareDocument->characterCount() - 1;
    } else if (mode == "app") {
        form = std::make_unique<ru4::TForm1>(ru4::TForm1::Options{ru4::AppPaths(folder.path()), &prompts, nullptr, {}});
        form->FormCreate();
        form->resize(kWindow);
        form->show();
        QApplication::processEvents();
        start();
        form->files().openHandedOverPath(path);
        showAndPaint(*form);
        if (ru4::RichEdit *e = form->activeEditor()) {
            chars = e->characterCount();
            words = e->wordCount();
        }
        std::fprintf(stderr, "status: %s\n", form->statusPanel(1).toUtf8().constData());
    } else {
        return usage();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("ms=%.1f peak_kb=%ld start_kb=%ld chars=%lld words=%lld\n", ms, statusKb("VmHWM:"), startKb,
                static_cast<long long>(chars), static_cast<long long>(words));
    return 0;
}
