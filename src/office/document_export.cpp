/*
 * Turns a text document into a picture or an HTML page. renderDocumentTop paints the document's
 * layout into a white RGB image, and renderEditorTop gives it an editor's document, viewport size
 * and screen resolution. writePicture encodes an image as JPEG or BMP in memory and hands the
 * bytes to writeFileSafely, with pictureFormatFor choosing the kind from a file name.
 * documentToHtml walks blocks and their fragments, making each block a paragraph. Each fragment
 * becomes escaped text, wrapped in a styled span when characterStyle yields a style.
 */
#include "office/document_export.h"

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace ru4::office {

namespace {

// Qt stores resolution per metre: 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
int dotsPerMeter(double dotsPerInch) { return qRound(dotsPerInch / 0.0254); }

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

QString colourText(const QColor &c) { return c.name(QColor::HexRgb); }

// Centre is tested first, then justify, then right; anything else, including no horizontal flag at
// all, is left.
QString alignmentOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Returns an empty string when the fragment sets nothing listed here. Weights from DemiBold up are
// written as bold. A background equal to the block's own character background is left out so it is
// not repeated on every span.
QString characterStyle(const QTextCharFormat &f, const QTextCharFormat &base) {
    QStringList css;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        QStringList quoted;
        for (const QString &family : families)
            quoted << QLatin1Char('\'') + QString(family).remove(u'\'').remove(u'"').remove(u';') + QLatin1Char('\'');
        css << QStringLiteral("font-family:%1").arg(quoted.join(u','));
    }
    if (f.fontPointSize() > 0)
        css << QStringLiteral("font-size:%1pt").arg(f.fontPointSize());
    if (f.fontWeight() >= QFont::DemiBold)
        css << QStringLiteral("font-weight:bold");
    if (f.fontItalic())
        css << QStringLiteral("font-style:italic");
    QStringList decorations;
    if (f.fontUnderline())
        decorations << QStringLiteral("underline");
    if (f.fontStrikeOut())
        decorations << QStringLiteral("line-through");
    if (!decorations.isEmpty())
        css << QStringLiteral("text-decoration:%1").arg(decorations.join(u' '));
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        css << QStringLiteral("color:%1").arg(colourText(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
        f.background() != base.background())
        css << QStringLiteral("background-color:%1").arg(colourText(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        css << QStringLiteral("vertical-align:super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        css << QStringLiteral("vertical-align:sub");
    return css.join(u';');
}

}  // namespace

QImage renderDocumentTop(const QTextDocument &document, QSize size, double dotsPerInch) {
    // A zero or negative size is raised to 1×1 so QImage gets a real surface; the clip below still
    // uses the size as given.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter(dotsPerInch));
    image.setDotsPerMeterY(dotsPerMeter(dotsPerInch));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, 0), QSizeF(size));
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(context.clip);
    // The layout is drawn at the width the document already has, since nothing here changes it;
    // text below the bottom of size is cut off by the clip.
    document.documentLayout()->draw(&painter, context);
    return image;
}

QImage renderEditorTop(const RichEdit &editor) {
    const QWidget *client = editor.viewport();
    // A widget not yet on a screen takes the primary one, and with no screen at all 96 dpi is
    // used.
    const QScreen *screen = editor.screen() ? editor.screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // The editor's own layout, at the width it formats its text to.
    return renderDocumentTop(*editor.document(), client->size(), dpi);
}

// The suffix is lower-cased, so "a.JPG" gives JPEG, while "a.png" or a name without a suffix gives
// fallback.
PictureFormat pictureFormatFor(const QString &fileName, PictureFormat fallback) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (suffix == QLatin1String("bmp"))
        return PictureFormat::Bmp;
    return fallback;
}

void writePicture(const QImage &image, const QString &path, PictureFormat format) {
    // The picture is encoded in memory first, so a failed encoding throws before the file at path
    // is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == PictureFormat::Jpeg ? "jpg" : "bmp");
    if (format == PictureFormat::Jpeg)
        writer.setQuality(90);
    if (!writer.write(image))
        throw Error(ErrorKey::PictureWrite, QDir::toNativeSeparators(path), writer.errorString());
    writeFileSafely(path, bytes);
}

QByteArray documentToHtml(const QTextDocument &document) {
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n</head>\n<body");
    // A font sized in pixels has no point size and gets 10pt instead.
    const QFont base = document.defaultFont();
    html += QStringLiteral(" style=\"font-family:'%1';font-size:%2pt\">\n")
                .arg(QString(base.family()).remove(u'\'').remove(u'"'))
                .arg(base.pointSizeF() > 0 ? base.pointSizeF() : 10);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        QStringList css{QStringLiteral("margin:0")};
        css << QStringLiteral("text-align:%1").arg(alignmentOf(bf.alignment()));
        if (bf.leftMargin() > 0)
            css << QStringLiteral("margin-left:%1px").arg(qRound(bf.leftMargin()));
        if (bf.rightMargin() > 0)
            css << QStringLiteral("margin-right:%1px").arg(qRound(bf.rightMargin()));
        if (bf.textIndent() != 0)
            css << QStringLiteral("text-indent:%1px").arg(qRound(bf.textIndent()));
        html += QStringLiteral("<p style=\"%1\">").arg(css.join(u';'));
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text();
            // Embedded objects such as pictures appear as replacement characters and are dropped;
            // a fragment made only of them is skipped.
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            any = true;
            QString body = escaped(text);
            // Line separators and tabs are turned into markup after escaping, which leaves both
            // characters alone.
            body.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            body.replace(u'\t', QStringLiteral("&#9;"));
            const QString style = characterStyle(fragment.charFormat(), block.charFormat());
            if (style.isEmpty())
                html += body;
            else
                html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style.toHtmlEscaped(), body);
        }
        // A paragraph with no text gets a line break, so it keeps one line of height in a browser.
        if (!any)
            html += QStringLiteral("<br>");
        html += QStringLiteral("</p>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

}  // namespace ru4::office
