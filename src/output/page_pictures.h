#pragma once
// The preview's page pictures. A picture is one page of a laid-out document on a page device;
// it is made into a metafile (the page's vector picture) the first time it is shown or written,
// and kept.

#include "output/paged_document.h"
#include "platform/picture/metafile.h"

#include <QByteArray>

#include <memory>

class QPainter;

namespace ru4 {

class PagePicture {
public:
    PagePicture(std::shared_ptr<const PagedDocument> pages, int index, PageDevice device);

    int index() const { return index_; }
    const PageDevice &device() const { return device_; }
    // The page as a metafile of the device's physical page size.
    QByteArray metafile(picture::MetafileKind kind) const;
    // Writes the page to fileName, a Windows metafile for ".wmf" and an enhanced one otherwise.
    // Throws ru4::Error when the file cannot be written.
    void save(const QString &fileName) const;
    // Draws the page picture scaled into target.
    void draw(QPainter &painter, const QRectF &target) const;
    // Draws the page straight from the layout on a painter whose device is the page.
    void paint(QPainter &painter) const;

private:
    std::shared_ptr<const PagedDocument> pages_;
    int index_;
    PageDevice device_;
    mutable QByteArray emf_;
};

}  // namespace ru4
