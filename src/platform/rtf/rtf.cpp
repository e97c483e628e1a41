/*
 * Entry points of the RTF reader and writer on a QTextDocument. Input that does not start with
 * "{\rtf" is taken as plain text; otherwise detail::readInto parses it, and all output goes
 * through detail::write. Inserting and saving a selection work through a scratch document given
 * the other document's default font, then move content and picture resources across.
 */
#include "platform/rtf/rtf.h"

#include "platform/picture/lazy_pictures.h"
#include "platform/rtf/rtf_internal.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace ru4::rtf {

bool isRtf(const QByteArray &data) {
    qsizetype i = 0;
    // Skips leading bytes of code 32 or less, so "\r\n {\rtf1" counts as RTF; near the end mid
    // gives fewer than 5 bytes, which never compare equal.
    while (i < data.size() && static_cast<unsigned char>(data[i]) <= ' ')
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

QString load(QTextDocument *document, const QByteArray &data, const ReadLimits &limits) {
    document->clear();
    picture::clearLazyPictures(document);
    if (!isRtf(data)) {
        document->setPlainText(detail::plainText(data));
        return {};
    }
    QString limit;
    detail::readInto(document, data, &limit, limits);
    return limit;
}

QString insert(QTextCursor &cursor, const QByteArray &data, const ReadLimits &limits) {
    if (!isRtf(data)) {
        cursor.insertText(detail::plainText(data));
        return {};
    }
    QTextDocument scratch;
    if (cursor.document())
        scratch.setDefaultFont(cursor.document()->defaultFont());
    QString limit;
    // readInto returns the pictures it decoded; they are added to the target's resources before
    // the fragment goes in, since the fragment's image formats only name them.
    const QHash<QUrl, QImage> images = detail::readInto(&scratch, data, &limit, limits);
    if (QTextDocument *target = cursor.document()) {
        for (auto it = images.cbegin(); it != images.cend(); ++it)
            target->addResource(QTextDocument::ImageResource, it.key(), it.value());
        picture::copyLazyPictures(&scratch, target);
    }
    cursor.insertFragment(QTextDocumentFragment(&scratch));
    return limit;
}

QByteArray save(const QTextDocument *document) { return detail::write(document); }

QByteArray saveSelection(const QTextCursor &cursor) {
    QTextDocument scratch;
    const QTextDocument *source = cursor.document();
    if (source)
        scratch.setDefaultFont(source->defaultFont());
    if (cursor.hasSelection()) {
        QTextCursor(&scratch).insertFragment(cursor.selection());
        // Pictures live in the source document's resources; the scratch copy needs them too.
        for (QTextBlock b = scratch.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                // With no source document there is nothing to copy; an image fragment's format
                // name is the URL of its resource.
                if (!f.isImageFormat() || !source)
                    continue;
                const QUrl url(f.toImageFormat().name());
                const QVariant res = source->resource(QTextDocument::ImageResource, url);
                if (res.isValid())
                    scratch.addResource(QTextDocument::ImageResource, url, res);
            }
        }
    }
    // With no selection the scratch document stays empty, and the writer gives an empty RTF
    // document.
    return detail::write(&scratch);
}

}  // namespace ru4::rtf
