// Opening and showing a 200 KB document whose metafile pictures are built to be costly (text
// records of 8192 glyphs at the largest font size, full-frame ellipses with a wide pen), against
// a document of the same size whose pictures are ordinary pages of text and shapes. Each case
// reads the RTF and draws every picture as the editor does when it shows them. The work budget
// of one picture keeps the hostile document within a small multiple of the ordinary one.

#include "platform/picture/metafile.h"
#include "platform/rtf/rtf.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

using ru4::picture::MetafileKind;

constexpr QSize kPage(600, 400);

QByteArray glyphPicture() {
    return ru4::picture::writeMetafile(
        [](QPainter &p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(2000);
            p.setFont(font);
            p.drawText(QPointF(0, 1500), QString(8192, u'W'));
        },
        kPage, 96, MetafileKind::Emf);
}

QByteArray ellipsePicture() {
    return ru4::picture::writeMetafile(
        [](QPainter &p) {
            p.setPen(QPen(Qt::blue, 200));
            p.setBrush(Qt::yellow);
            for (int i = 0; i < 2000; ++i)
                p.drawEllipse(QRect(QPoint(-50, -50), kPage + QSize(100, 100)));
        },
        kPage, 96, MetafileKind::Emf);
}

QByteArray ordinaryPicture() {
    return ru4::picture::writeMetafile(
        [](QPainter &p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(14);
            p.setFont(font);
            for (int line = 0; line < 20; ++line) {
                p.fillRect(QRect(20, 20 + line * 18, 10, 10), QColor(line * 12, 100, 200));
                p.drawText(QPointF(40, 30 + line * 18), QStringLiteral("P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148 %1").arg(line));
            }
        },
        kPage, 96, MetafileKind::Emf);
}

// About `size` bytes of RTF holding the pictures again and again.
QByteArray document(const QList<QByteArray> &pictures, qsizetype size) {
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; rtf.size() < size; ++i) {
        // Each picture once more with a byte of its own, so that none is shared.
        QByteArray data = pictures[i % pictures.size()];
        data.append(char(i));
        rtf += "\\par {\\pict\\emfblip\\picwgoal9000\\pichgoal6000 " + data.toHex() + "}";
    }
    return rtf + "}";
}

void openAndShow(benchmark::State &state, const QByteArray &rtf) {
    for (auto _ : state) {
        QTextDocument doc;
        ru4::rtf::load(&doc, rtf);
        int drawn = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    drawn += !doc.resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                                  .isNull();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["bytes"] = double(rtf.size());
}

void BM_OrdinaryPictures200KB(benchmark::State &state) {
    static const QByteArray rtf = document({ordinaryPicture()}, 200 * 1024);
    openAndShow(state, rtf);
}

void BM_HostilePictures200KB(benchmark::State &state) {
    static const QByteArray rtf = document({glyphPicture(), ellipsePicture()}, 200 * 1024);
    openAndShow(state, rtf);
}

BENCHMARK(BM_OrdinaryPictures200KB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostilePictures200KB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
