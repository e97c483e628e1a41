// Renders the icons a desktop theme needs from the program's own pictures:
//   ru4_desktop_icons PROGRAM.svg DOCUMENT.ico OUT
// writes OUT/<n>x<n>/apps/ru4.png from the program's icon and OUT/<n>x<n>/mimetypes/ru4-document.png
// from the document kinds' icon, at every size of kSizes. A size the icon file holds is taken
// as drawn; others are scaled from the next larger picture (or the largest one).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool save(const QImage &image, const QString &folder, const QString &kind, const QString &name) {
    const QString dir = folder + QStringLiteral("/%1x%1/").arg(image.width()) + kind;
    if (!QDir().mkpath(dir) || !image.save(dir + u'/' + name + QStringLiteral(".png"), "PNG")) {
        std::fprintf(stderr, "ru4_desktop_icons: cannot write %s\n", qPrintable(dir));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: ru4_desktop_icons PROGRAM.svg DOCUMENT.ico OUT\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[3]);

    const QString programIcon = QString::fromLocal8Bit(argv[1]);
    std::vector<QImage> pictures;
    QImageReader reader(QString::fromLocal8Bit(argv[2]));
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (!image.isNull())
            pictures.push_back(image.convertToFormat(QImage::Format_ARGB32));
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "ru4_desktop_icons: cannot read %s\n", argv[2]);
        return 1;
    }

    for (int size : kSizes) {
        // Drawn afresh at each size by the image format plug-in for SVG.
        QImageReader svg(programIcon);
        svg.setScaledSize(QSize(size, size));
        const QImage image = svg.read();
        if (image.isNull()) {
            std::fprintf(stderr, "ru4_desktop_icons: cannot read %s: %s\n", argv[1], qPrintable(svg.errorString()));
            return 1;
        }
        if (!save(image, out, QStringLiteral("apps"), QStringLiteral("ru4")))
            return 1;

        // The smallest picture at least this large, else the largest.
        const QImage *best = nullptr;
        for (const QImage &p : pictures) {
            const bool fits = p.width() >= size;
            if (!best || (fits && (best->width() < size || p.width() < best->width())) ||
                (!fits && best->width() < size && p.width() > best->width()))
                best = &p;
        }
        const QImage document = best->width() == size && best->height() == size
                                    ? *best
                                    : best->scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!save(document, out, QStringLiteral("mimetypes"), QStringLiteral("ru4-document")))
            return 1;
    }
    return 0;
}
