/*
 * Keeps metafile bytes registered for a QTextDocument and draws each one only when the document's
 * resource provider first asks for it. A RegistryHolder, a child QObject of the document found
 * again by its object name, owns a shared Registry and installs the provider, whose lambda holds
 * its own shared pointer to the Registry. Every access to the registrations takes the Registry's
 * mutex.
 */
#include "platform/picture/lazy_pictures.h"

#include "platform/picture/metafile.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QTextDocument>
#include <QVariant>

#include <memory>

namespace ru4::picture {

namespace {

struct LazyPicture {
    QByteArray bytes;
    QSize size;
    QImage drawn;  // null until first asked for
};

// The registrations, shared by a document's resource provider and the holder below. Providers
// may be asked from more than one thread (a document laid out for printing on a worker).
struct Registry {
    QMutex mutex;
    QHash<QUrl, LazyPicture> pictures;
    int drawn = 0;

    // Draws and caches under the lock, so two threads asking at once draw a picture once; drawn
    // counts every draw, failed ones included, and clearing does not reset it.
    QVariant image(const QUrl &url) {
        QMutexLocker lock(&mutex);
        const auto it = pictures.find(url);
        if (it == pictures.end())
            return {};
        if (it->drawn.isNull()) {
            it->drawn = metafileToImage(it->bytes, it->size);
            ++drawn;
            if (it->drawn.isNull())  // not drawable after all: a blank picture of its size
                it->drawn = QImage(it->size.expandedTo(QSize(1, 1)), QImage::Format_RGB32), it->drawn.fill(Qt::white);
        }
        return it->drawn;
    }
};

// Keeps a document's registry; found again through the document's children.
class RegistryHolder : public QObject {
public:
    explicit RegistryHolder(QTextDocument *document) : QObject(document), registry(std::make_shared<Registry>()) {
        setObjectName(name());
        document->setResourceProvider([shared = registry](const QUrl &url) { return shared->image(url); });
    }
    static QString name() { return QStringLiteral("ru4-lazy-pictures"); }
    std::shared_ptr<Registry> registry;
};

RegistryHolder *holderOf(const QTextDocument *document) {
    return document ? document->findChild<RegistryHolder *>(RegistryHolder::name(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

RegistryHolder *holderFor(QTextDocument *document) {
    RegistryHolder *holder = holderOf(document);
    // Creating the holder installs the provider, so the first registration of a document is what
    // makes it ask here for images.
    return holder ? holder : new RegistryHolder(document);
}

}  // namespace

void addLazyMetafile(QTextDocument *document, const QUrl &url, const QByteArray &bytes, QSize size) {
    Registry &registry = *holderFor(document)->registry;
    QMutexLocker lock(&registry.mutex);
    registry.pictures.insert(url, LazyPicture{bytes, size, {}});
}

void copyLazyPictures(const QTextDocument *from, QTextDocument *to) {
    const RegistryHolder *source = holderOf(from);
    if (!source || !to)
        return;
    QHash<QUrl, LazyPicture> pictures;
    {
        QMutexLocker lock(&source->registry->mutex);
        pictures = source->registry->pictures;
    }
    if (pictures.isEmpty())
        return;
    Registry &target = *holderFor(to)->registry;
    QMutexLocker lock(&target.mutex);
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        target.pictures.insert(it.key(), it.value());
}

void clearLazyPictures(QTextDocument *document) {
    if (RegistryHolder *holder = holderOf(document)) {
        QMutexLocker lock(&holder->registry->mutex);
        holder->registry->pictures.clear();
    }
}

int drawnLazyPictures(const QTextDocument *document) {
    const RegistryHolder *holder = holderOf(document);
    if (!holder)
        return 0;
    QMutexLocker lock(&holder->registry->mutex);
    return holder->registry->drawn;
}

}  // namespace ru4::picture
