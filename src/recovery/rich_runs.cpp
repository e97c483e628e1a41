#include "recovery/rich_runs.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QUrl>

namespace ru4::recovery {

bool RichRuns::canTake(const QTextDocument &document) { return document.rootFrame()->childFrames().isEmpty(); }

std::shared_ptr<RichRuns> RichRuns::take(const QTextDocument &document) {
    auto r = std::make_shared<RichRuns>();
    r->text = document.toRawText();
    r->formats = document.allFormats();
    r->defaultFont = document.defaultFont();
    r->rootFormat = document.rootFrame()->frameFormat();
    r->paragraphs.reserve(document.blockCount());
    r->runs.reserve(document.blockCount() * 2);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        int runs = 0;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int format = f.charFormatIndex();
            r->runs.push_back({format, f.length()});
            ++runs;
            const QTextFormat &cf = r->formats.at(format);
            if (cf.isImageFormat()) {
                const QString name = cf.toImageFormat().name();
                if (!r->pictures.contains(name)) {
                    QVariant picture = document.resource(QTextDocument::ImageResource, QUrl(name));
                    // A pixmap belongs to the interface thread; the writer gets an image.
                    if (picture.typeId() == QMetaType::QPixmap)
                        picture = picture.value<QPixmap>().toImage();
                    r->pictures.insert(name, picture);
                }
            }
        }
        const int blockFormat = b.blockFormatIndex();
        r->paragraphs.push_back({blockFormat, b.charFormatIndex(), runs});
        if (QTextList *list = b.textList(); list && !r->lists.contains(list->objectIndex()))
            r->lists.insert(list->objectIndex(), list->format());
    }
    return r;
}

std::unique_ptr<QTextDocument> RichRuns::build() const {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(defaultFont);
    doc->rootFrame()->setFrameFormat(rootFormat);
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    QTextCursor cursor(doc.get());
    QHash<int, QTextList *> madeLists;
    qsizetype at = 0;
    qsizetype run = 0;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const Paragraph &para = paragraphs[p];
        QTextBlockFormat bf = formats.value(para.blockFormat).toBlockFormat();
        const int list = bf.objectIndex();
        bf.clearProperty(QTextFormat::ObjectIndex);
        const QTextCharFormat cf = formats.value(para.charFormat).toCharFormat();
        if (p == 0) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(cf);
        } else {
            if (at >= text.size())
                return nullptr;
            ++at;  // the separator before this paragraph
            cursor.insertBlock(bf, cf);
        }
        if (list >= 0 && lists.contains(list)) {
            if (QTextList *made = madeLists.value(list))
                made->add(cursor.block());
            else
                madeLists.insert(list, cursor.createList(lists.value(list).toListFormat()));
        }
        for (int i = 0; i < para.runs; ++i, ++run) {
            if (run >= runs.size())
                return nullptr;
            const Run &r = runs[run];
            if (at + r.length > text.size())
                return nullptr;
            cursor.insertText(text.mid(at, r.length), formats.value(r.format).toCharFormat());
            at += r.length;
        }
    }
    if (at != text.size())
        return nullptr;
    return doc;
}

}  // namespace ru4::recovery
