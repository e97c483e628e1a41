// The icons are compiled into every program that links ru4_icons and load without any
// registration call; the association icon ships as a multi-size .ico.

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The icons the tool bars and the program use.
const QStringList kIcons = {
    "new", "open", "save", "print", "cut", "copy", "paste", "undo", "redo", "find", "bold",
    "italic", "underline", "color", "background", "align-left", "align-center", "align-right",
    "bullets", "superscript", "subscript", "ru4",
};

// Share of pixels that are not fully transparent.
double coverage(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qint64 drawn = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            drawn += qAlpha(argb.pixel(x, y)) > 0;
    return double(drawn) / (argb.width() * argb.height());
}

TEST(Icons, EveryIconLoadsFromTheResourcesAndDrawsSomething)
{
    for (const QString &name : kIcons) {
        const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(path));

        QImageReader reader(path);
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        if (name != QLatin1String("ru4")) {
            EXPECT_EQ(reader.size(), QSize(24, 24));  // tool bar icons are drawn on a 24 px grid
        }
        reader.setScaledSize(QSize(24, 24));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        const double c = coverage(image);
        EXPECT_GT(c, 0.10);  // not blank
        EXPECT_LT(c, 0.95);  // not a filled square from a broken path

        const QIcon icon(path);
        EXPECT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
    }
}

TEST(Icons, ResourceListMatchesTheIconFolder)
{
    QFile qrc(QStringLiteral(RU4_SOURCE_DIR "/src/app/icons/icons.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(qrc.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("prefix=\"/icons\"")));
    QSet<QString> listed;
    const QRegularExpression file(QStringLiteral("<file>([^<]+)</file>"));
    for (auto it = file.globalMatch(text); it.hasNext();)
        listed.insert(it.next().captured(1));
    QSet<QString> wanted;
    for (const QString &name : kIcons)
        wanted.insert(name + QLatin1String(".svg"));
    EXPECT_EQ(listed, wanted);
}

TEST(Icons, AssociationIconHoldsTheUsualSizes)
{
    QImageReader reader(QStringLiteral(RU4_SOURCE_DIR "/data/icon/1.ico"));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    QSet<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "image " << i;
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_GT(coverage(image), 0.3);
        sizes.insert(image.width());
    }
    for (int s : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(s)) << s << " px missing";
}

}  // namespace
