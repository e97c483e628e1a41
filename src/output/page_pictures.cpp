/*
 * Renders one page of a PagedDocument through drawOnDevice onto the stored PageDevice, either
 * straight onto a painter, as metafile bytes or as a saved file. Only the EMF bytes are kept in
 * emf_, made on first request; draw reuses them, while other kinds and save paint the page afresh
 * on each call.
 */
#include "output/page_pictures.h"

#include <QPainter>

namespace ru4 {

PagePicture::PagePicture(std::shared_ptr<const PagedDocument> pages, int index, PageDevice device)
    : pages_(std::move(pages)), index_(index), device_(device) {}

void PagePicture::paint(QPainter &painter) const { pages_->drawOnDevice(index_, painter, device_); }

QByteArray PagePicture::metafile(picture::MetafileKind kind) const {
    if (kind == picture::MetafileKind::Emf && !emf_.isEmpty())
        return emf_;
    QByteArray data = picture::writeMetafile([this](QPainter &p) { paint(p); }, device_.physical, device_.dpiX, kind);
    if (kind == picture::MetafileKind::Emf)
        emf_ = data;
    return data;
}

void PagePicture::save(const QString &fileName) const {
    picture::saveMetafile(fileName, [this](QPainter &p) { paint(p); }, device_.physical, device_.dpiX);
}

void PagePicture::draw(QPainter &painter, const QRectF &target) const {
    picture::renderMetafile(metafile(picture::MetafileKind::Emf), painter, target);
}

}  // namespace ru4
