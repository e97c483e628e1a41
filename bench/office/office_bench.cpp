// Opening a 50-page .docx and saving it as .docx through the LibreOffice converters: the first
// conversion of a run (the helper and its headless office start) and the second one (the office
// is warm), against a cold `soffice --headless --convert-to docx` of the same file. All three in
// the same profile folder, measured in one run; the counters give the ratios.
//
//   build/bench/office_bench
#include "office/libreoffice_converter.h"
#include "office/office_bridge.h"
#include "platform/richview/rich_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

using ru4::office::OfficeBridge;
using ru4::office::OfficeSetup;

OfficeSetup benchSetup() {
    return ru4::office::findOffice(QStringLiteral(RU4_SOURCE_DIR "/data"), QStringLiteral(RU4_BENCH_OFFICE_DIR));
}

// 50 pages of paragraphs with bold and italic words, as RTF.
QByteArray fiftyPages() {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs22 ";
    for (int page = 0; page < 50; ++page) {
        for (int p = 0; p < 30; ++p)
            rtf += "Odstavec " + QByteArray::number(page * 30 + p) +
                   " obsahuje {\\b tu\\'e8n\\'e9} i {\\i kurz\\'edvu} a dost textu na \\'f8\\'e1dek nebo dva, "
                   "aby str\\'e1nka byla pln\\'e1.\\par ";
        if (page < 49)
            rtf += "\\page ";
    }
    return rtf + "}";
}

// Open the .docx and save it as .docx, as the open command and save elsewhere do.
double convertOnce(ru4::office::LibreOfficeConverter &converter, const QString &in, const QString &out) {
    QElapsedTimer t;
    t.start();
    ru4::RichViewEdit view;
    if (!converter.importFile(view, in, 1) || !converter.exportFile(view, out, 1))
        throw std::runtime_error(converter.lastProblem().toStdString());
    return t.nsecsElapsed() / 1e9;
}

void BM_DocxThroughConverters(benchmark::State &state) {
    const OfficeSetup setup = benchSetup();
    if (!setup.available()) {
        state.SkipWithError(setup.missingText().toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("padesat.rtf"));
    const QString docx = dir.filePath(QStringLiteral("padesat.docx"));
    QFile f(rtf);
    f.open(QIODevice::WriteOnly);
    f.write(fiftyPages());
    f.close();
    {
        OfficeBridge maker(setup);  // also builds the profile once, outside the measurements
        maker.convert(rtf, docx);
    }
    double first = 0, second = 0, cold = 0;
    int runs = 0;
    for (auto _ : state) {
        OfficeBridge bridge(setup);
        auto shared = std::shared_ptr<OfficeBridge>(&bridge, [](OfficeBridge *) {});
        ru4::office::LibreOfficeConverter converter(shared);
        const double a = convertOnce(converter, docx, dir.filePath(QStringLiteral("prvni.docx")));
        const double b = convertOnce(converter, docx, dir.filePath(QStringLiteral("druhy.docx")));
        bridge.stop();  // frees the profile for the cold start

        QElapsedTimer t;
        t.start();
        QProcess soffice;
        soffice.start(setup.soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                      QStringLiteral("-env:UserInstallation=") +
                                          QUrl::fromLocalFile(setup.conversionProfile).toString(),
                                      QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"),
                                      dir.filePath(QStringLiteral("cold")), docx});
        soffice.waitForFinished(600000);
        const double c = t.nsecsElapsed() / 1e9;
        if (!QFile::exists(dir.filePath(QStringLiteral("cold/padesat.docx"))))
            state.SkipWithError("soffice --convert-to wrote nothing");
        state.SetIterationTime(b);
        first += a;
        second += b;
        cold += c;
        ++runs;
    }
    state.counters["first_s"] = first / runs;
    state.counters["second_s"] = second / runs;
    state.counters["cold_soffice_s"] = cold / runs;
    state.counters["cold_over_second"] = cold / second;
    state.counters["first_over_second"] = first / second;
}
BENCHMARK(BM_DocxThroughConverters)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
