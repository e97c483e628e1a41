// All pages of a document as a PDF, as the preview's export writes it, for documents of 10 and
// 100 pages: time and file size per page, the share of each step (the page's metafile, its
// temporary file and rasterisation at 300 dpi, compressing its pixels, writing the PDF), and the same
// document printed to a PDF through QPrinter in the same run, as ratios.
//
//   build/bench/pdf_export_bench --benchmark_min_time=1
#include "output/page_exports.h"
#include "output/paged_document.h"
#include "output/pdf_document.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 84 lines of text a page.
std::unique_ptr<QTextDocument> documentOf(int pages) {
    QString text;
    for (int i = 0; i < pages * 84; ++i)
        text += QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, řádek %1 dokumentu.\n").arg(i);
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(text);
    return doc;
}

// The preview's pages on its first device, made afresh (a page keeps its metafile once made).
struct Pages {
    std::shared_ptr<const ru4::PagedDocument> laidOut;
    std::vector<ru4::PagePicture> pictures;
    std::vector<const ru4::PagePicture *> pointers;
    explicit Pages(const QTextDocument &doc) {
        const ru4::PageDevice device = ru4::PageDevice::initial();
        const QRect content = device.contentRect();
        laidOut = std::make_shared<const ru4::PagedDocument>(
            doc, QSizeF(content.width() * 96.0 / device.dpiX, content.height() * 96.0 / device.dpiY));
        for (int i = 0; i < laidOut->pageCount(); ++i)
            pictures.emplace_back(laidOut, i, device);
        for (const ru4::PagePicture &p : pictures)
            pointers.push_back(&p);
    }
};

qint64 printWithQPrinter(const QTextDocument &doc, const QString &path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ru4::printDocument(doc, printer, QStringLiteral("bench"));
    return QFileInfo(path).size();
}

void BM_AllPagesPdf(benchmark::State &state) {
    const auto doc = documentOf(int(state.range(0)));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Pages fresh(*doc);
        state.ResumeTiming();
        ru4::writePagesPdf(fresh.pointers, out);
        pages = int(fresh.pointers.size());
    }
    const qint64 size = QFileInfo(out).size();
    // QPrinter on the same document, timed here so that both figures come from one run.
    QElapsedTimer clock;
    int runs = 0;
    qint64 printerSize = 0;
    clock.start();
    do {
        printerSize = printWithQPrinter(*doc, dir.filePath(QStringLiteral("printer.pdf")));
        ++runs;
    } while (clock.elapsed() < 500 || runs < 2);
    const double printerSecondsPerPage = clock.nsecsElapsed() / 1e9 / runs / pages;
    // Our own time per page measured the same way, so that the ratio compares like with like.
    clock.restart();
    int ownRuns = 0;
    do {
        Pages fresh(*doc);
        ru4::writePagesPdf(fresh.pointers, out);
        ++ownRuns;
    } while (clock.elapsed() < 500 || ownRuns < 2);
    const double ownSecondsPerPage = clock.nsecsElapsed() / 1e9 / ownRuns / pages;
    state.counters["pages"] = pages;
    state.counters["ms/page"] = ownSecondsPerPage * 1000;
    state.counters["KB/page"] = size / 1024.0 / pages;
    state.counters["qprinter ms/page"] = printerSecondsPerPage * 1000;
    state.counters["qprinter KB/page"] = printerSize / 1024.0 / pages;
    state.counters["time ratio"] = ownSecondsPerPage / printerSecondsPerPage;
    state.counters["size ratio"] = double(size) / double(printerSize);
}

// Where the time of one page goes, as shares of the whole: the page's metafile, the temporary
// file written and loaded back (rasterised), its pixels compressed into an image object, and the
// PDF written.
void BM_PdfPageSteps(benchmark::State &state) {
    const auto doc = documentOf(int(state.range(0)));
    QTemporaryDir dir;
    double metafile = 0, raster = 0, image = 0, write = 0;
    for (auto _ : state) {
        Pages fresh(*doc);
        ru4::PdfDocument pdf;
        QElapsedTimer clock;
        for (size_t i = 0; i < fresh.pointers.size(); ++i) {
            clock.start();
            const QByteArray emf = fresh.pointers[i]->metafile(ru4::picture::MetafileKind::Emf);
            metafile += clock.nsecsElapsed();
            clock.start();
            const QString path = dir.filePath(QStringLiteral("%1.emf").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(emf);
            file.close();
            file.open(QIODevice::ReadOnly);
            const ru4::PdfPicture picture = ru4::pagePdfPicture(file.readAll(), fresh.pointers[i]->device());
            file.close();
            QFile::remove(path);
            raster += clock.nsecsElapsed();
            clock.start();
            ru4::addPictureAsPage(pdf, picture, int(i + 1));
            image += clock.nsecsElapsed();
        }
        clock.start();
        pdf.save(dir.filePath(QStringLiteral("steps.pdf")));
        write += clock.nsecsElapsed();
    }
    const double total = metafile + raster + image + write;
    state.counters["metafile share"] = metafile / total;
    state.counters["rasterise share"] = raster / total;
    state.counters["compress share"] = image / total;
    state.counters["write share"] = write / total;
}

}  // namespace

BENCHMARK(BM_AllPagesPdf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfPageSteps)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
