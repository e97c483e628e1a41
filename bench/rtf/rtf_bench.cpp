// Reading and writing large RTF documents (1 MB and 10 MB: mixed formatting, tables, a picture),
// with pandoc and LibreOffice reading the same file as peers where they are installed.
// Throughput is bytes_per_second of wall time (the peers run as processes); compare the rows of
// one run.

#include "platform/rtf/rtf.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <map>

namespace {

QByteArray pictureHex() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

// A document of about `target` bytes.
QByteArray makeDocument(qsizetype target) {
    // \ansicpg1250 and \fcharset238 name the code page the \'xx escapes below are read in; the
    // colour table's first entry is empty, so \cf1 is the red entry and \highlight3 the yellow
    // one.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman\\fcharset238 Times New Roman;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue200;\\red255\\green255\\blue0;}\r\n";
    rtf += "\\pard\\qc\\fs32\\b Zku\\'9aebn\\'ed dokument\\b0\\fs24\\par\r\n";
    rtf += "\\pard{\\pict\\pngblip\\picw64\\pich48\\picwgoal960\\pichgoal720 " + pictureHex() + "}\\par\r\n";
    int n = 0;
    // The loop stops only once the size reaches the target, so the result overshoots by up to one
    // paragraph (and a table) plus the closing brace.
    while (rtf.size() < target) {
        ++n;
        rtf += "\\pard\\li360\\fi-180\\sa120\\tx1440\\tqr\\tldot\\tx5000 Odstavec " + QByteArray::number(n) +
               ": P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2 {\\b tu\\'e8n\\'e9}, {\\i kurz\\'edva}, {\\ul podtr\\'9een\\'e9}, "
               "{\\cf1 barva}, {\\highlight3 zv\\'fdrazn\\'ecn\\'ed}, {\\f1 jin\\'e9 p\\'edsmo}, x{\\super 2}, H{\\sub 2}O, \\u8364? a "
               "\\tab sloupec\\tab {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt odkaz}} konec odstavce.\\par\r\n";
        // After every 50th paragraph (n = 50, 100, ...) comes a three-row table whose cells end at
        // 2000, 4000 and 6000 twips.
        if (n % 50 == 0) {
            rtf += "\\trowd\\trgaph30\\cellx2000\\cellx4000\\cellx6000\r\n";
            for (int r = 0; r < 3; ++r)
                rtf += "\\pard\\intbl bu\\'f2ka A\\cell {\\b bu\\'f2ka B}\\cell 123,45\\cell\\row\r\n";
        }
    }
    rtf += "}";
    return rtf;
}

// Caches one document per size in a function-local map, so every case with the same argument
// shares it and it is built outside any timed loop; std::map keeps the returned reference valid as
// later sizes are added.
const QByteArray &document(int megabytes) {
    static std::map<int, QByteArray> cache;
    auto it = cache.find(megabytes);
    if (it == cache.end())
        it = cache.emplace(megabytes, makeDocument(qsizetype(megabytes) << 20)).first;
    return it->second;
}

// Each iteration parses into a fresh document; characterCount goes to DoNotOptimize so the load
// cannot be dropped, and throughput counts input bytes.
void BM_Read(benchmark::State &state) {
    const QByteArray &rtf = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        ru4::rtf::load(&doc, rtf);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

// Only saving is timed, from a document loaded once; output_bytes holds the last output's size,
// while throughput still counts the input, so rows of one size compare.
void BM_Write(benchmark::State &state) {
    const QByteArray &rtf = document(static_cast<int>(state.range(0)));
    QTextDocument doc;
    ru4::rtf::load(&doc, rtf);
    qsizetype written = 0;
    for (auto _ : state) {
        const QByteArray out = ru4::rtf::save(&doc);
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output_bytes"] = static_cast<double>(written);
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

// A peer reading the same file: its whole run, start-up included, as a user would see it.
void runPeer(benchmark::State &state, const QString &program, const QStringList &argsBeforeFile, const QStringList &argsAfterFile) {
    // findExecutable searches PATH; a missing program skips the case instead of failing the run.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        state.SkipWithError((program + QStringLiteral(" is not installed")).toUtf8().constData());
        return;
    }
    const QByteArray &rtf = document(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.rtf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(rtf);
    f.close();
    for (auto _ : state) {
        QProcess p;
        // The relative output names in the argument lists (out.txt, out) resolve inside the
        // temporary directory.
        p.setWorkingDirectory(dir.path());
        p.start(path, argsBeforeFile + QStringList{file} + argsAfterFile);
        // Waits up to 600000 ms (10 minutes); a timeout or non-zero exit marks the case skipped
        // and stops iterating.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("peer failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_PeerPandoc(benchmark::State &state) {
    runPeer(state, QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"), QStringLiteral("native"), QStringLiteral("-o"), QStringLiteral("out.txt")}, {});
}

void BM_PeerLibreOffice(benchmark::State &state) {
    runPeer(state, QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("odt"), QStringLiteral("--outdir"), QStringLiteral("out")}, {});
}

// An embedded object of n MB against a picture of the same size (the baseline): both are hex
// read byte by byte, so an object should cost what a picture costs.
QByteArray embeddedDocument(int megabytes, bool object) {
    // 1 MB gives 1048576 bytes of (i * 131) >> 3 kept as char, which toHex doubles to 2 MB of
    // digits.
    QByteArray payload(qsizetype(megabytes) << 20, '\0');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>((i * 131) >> 3);
    const QByteArray hex = payload.toHex();
    QByteArray rtf = "{\\rtf1\\ansi x ";
    // Both branches carry the same hex; the object's \result holds only a one-byte picture.
    if (object)
        rtf += "{\\object\\objemb{\\*\\objclass Package}\\objw1440\\objh1440{\\*\\objdata " + hex +
               "}{\\result{\\pict\\pngblip\\picwgoal1440\\pichgoal1440 00}}}";
    else
        rtf += "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal1440 " + hex + "}";
    return rtf + "\\par}";
}

void readEmbedded(benchmark::State &state, bool object) {
    // Built per case and not cached, outside the timed loop.
    const QByteArray rtf = embeddedDocument(static_cast<int>(state.range(0)), object);
    for (auto _ : state) {
        QTextDocument doc;
        ru4::rtf::load(&doc, rtf);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_ReadPictureBaseline(benchmark::State &state) { readEmbedded(state, false); }
void BM_ReadEmbeddedObject(benchmark::State &state) { readEmbedded(state, true); }

BENCHMARK(BM_ReadPictureBaseline)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEmbeddedObject)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Write)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration per size, since every peer run includes its process start-up.
BENCHMARK(BM_PeerPandoc)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PeerLibreOffice)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
