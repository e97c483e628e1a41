#pragma once
// What a PDF file holds, read back with qpdf: its pages with their media boxes, their content
// streams and their image objects (by resource name) with the image's own dictionary entries and
// data. Also the outside checks of poppler-utils and the qpdf tool.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <vector>

namespace ru4::test {

struct PdfImageFacts {
    int width = 0;
    int height = 0;
    QString filter;      // "/FlateDecode", "/DCTDecode"
    QString colorSpace;  // "/DeviceGray", ...
    bool softMask = false;
    int bits = 8;        // /BitsPerComponent
    QByteArray raw;      // the stream's bytes as stored
    QByteArray decoded;  // Flate undone (empty for a JPEG)
};

struct PdfPageFacts {
    QRectF mediaBox;
    QString content;                             // the page's drawing operators
    std::map<QString, PdfImageFacts> images;     // by resource name, "/img1"
};

struct PdfFacts {
    QString error;  // qpdf's complaint; empty when the file was read
    std::vector<PdfPageFacts> pages;
};

inline QByteArray bytesOf(const std::shared_ptr<Buffer> &buffer) {
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

inline PdfFacts readPdf(const QString &path) {
    PdfFacts facts;
    try {
        QPDF pdf;
        pdf.processFile(path.toLocal8Bit().constData());
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            PdfPageFacts p;
            const QPDFObjectHandle::Rectangle box = page.getObjectHandle().getKey("/MediaBox").getArrayAsRectangle();
            p.mediaBox = QRectF(QPointF(box.llx, box.lly), QPointF(box.urx, box.ury));
            QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
            p.content = QString::fromLatin1(bytesOf(contents.getStreamData(qpdf_dl_generalized))).trimmed();
            for (auto &[name, image] : page.getImages()) {
                QPDFObjectHandle dict = image.getDict();
                PdfImageFacts i;
                i.width = dict.getKey("/Width").getIntValueAsInt();
                i.height = dict.getKey("/Height").getIntValueAsInt();
                i.filter = QString::fromStdString(dict.getKey("/Filter").isName() ? dict.getKey("/Filter").getName() : "");
                i.colorSpace = QString::fromStdString(dict.getKey("/ColorSpace").getName());
                i.softMask = dict.hasKey("/SMask");
                if (dict.getKey("/BitsPerComponent").isInteger())
                    i.bits = dict.getKey("/BitsPerComponent").getIntValueAsInt();
                i.raw = bytesOf(image.getRawStreamData());
                if (i.filter == QLatin1String("/FlateDecode"))
                    i.decoded = bytesOf(image.getStreamData(qpdf_dl_generalized));
                p.images.emplace(QString::fromStdString(name), i);
            }
            facts.pages.push_back(std::move(p));
        }
    } catch (const std::exception &e) {
        facts.error = QString::fromLocal8Bit(e.what());
    }
    return facts;
}

// The pixels of a Flate image of DeviceGray (8 or 1 bits) or DeviceRGB as an RGB32 image.
inline QImage imagePixels(const PdfImageFacts &image) {
    if (image.bits == 1) {
        const int rowBytes = (image.width + 7) / 8;
        if (image.colorSpace != QLatin1String("/DeviceGray") || image.decoded.size() != qsizetype(rowBytes) * image.height)
            return {};
        QImage out(image.width, image.height, QImage::Format_RGB32);
        for (int y = 0; y < image.height; ++y) {
            const auto *row = reinterpret_cast<const uchar *>(image.decoded.constData()) + qsizetype(y) * rowBytes;
            for (int x = 0; x < image.width; ++x)
                out.setPixel(x, y, (row[x >> 3] & (0x80 >> (x & 7))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        return out;
    }
    const int components = image.colorSpace == QLatin1String("/DeviceGray") ? 1 : 3;
    if (image.decoded.size() != qsizetype(image.width) * image.height * components)
        return {};
    QImage out(image.width, image.height, QImage::Format_RGB32);
    const auto *p = reinterpret_cast<const uchar *>(image.decoded.constData());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, p += components)
            out.setPixel(x, y, components == 1 ? qRgb(p[0], p[0], p[0]) : qRgb(p[0], p[1], p[2]));
    return out;
}

// Runs a tool; its standard output, or a null array when it failed.
inline QByteArray toolOutput(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// `qpdf --check` finds nothing wrong.
inline bool qpdfChecks(const QString &path) { return !toolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).isNull(); }

// The image rows of `pdfimages -list`: page, name-independent type, width, height, encoding.
inline QStringList pdfimagesList(const QString &path) {
    QStringList rows;
    const QByteArray out = toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    for (const QByteArray &line : out.split('\n').mid(2)) {
        const QStringList f = QString::fromLatin1(line).simplified().split(u' ', Qt::SkipEmptyParts);
        if (f.size() >= 9)
            rows << QStringLiteral("%1 %2 %3x%4 %5").arg(f[0], f[2], f[3], f[4], f[8]);
    }
    return rows;
}

}  // namespace ru4::test
