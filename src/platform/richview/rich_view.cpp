/*
 * Implements the hidden rich view control on a QTextDocument with undo turned off. Rich view files
 * are read and written through the rvf container and the RTF reader and writer, and the clipboard
 * is reached through the RTF clipboard helpers. Clear, setRtf and SelectAll each give cursor_ a
 * fresh cursor on the document. A load goes through both of them, so later Paste and CopyDef act
 * on the new content rather than on a selection of the old.
 */
#include "platform/richview/rich_view.h"

#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/richview/rvf_format.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace ru4 {

namespace {
}

RichViewEdit::RichViewEdit(QObject *parent) : QObject(parent), document_(new QTextDocument(this)), cursor_(document_) {
    setObjectName(QStringLiteral("RichViewEdit1"));
    // No undo history is kept of the loads and pastes that pass through this document.
    document_->setUndoRedoEnabled(false);
}

RichViewEdit::~RichViewEdit() = default;

void RichViewEdit::Clear() {
    document_->clear();
    // A new cursor at the start of the emptied document, with no selection.
    cursor_ = QTextCursor(document_);
}

bool RichViewEdit::LoadRVF(const QString &path) {
    // Emptied first, so every failure below leaves the document empty; a reader limit empties it
    // again after the partial read.
    Clear();
    lastProblem_.clear();
    QFile file;
    if (!files::openRegularFile(file, path, &lastProblem_))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        lastProblem_ = file.errorString();
        return false;
    }
    const rvf::Decoded decoded = rvf::decode(bytes);
    if (!decoded.rtf) {
        lastProblem_ = decoded.problem;
        return false;
    }
    const QString limit = setRtf(*decoded.rtf);
    if (!limit.isEmpty()) {
        Clear();
        lastProblem_ = QStringLiteral("the document is too large: ") + limit;
        return false;
    }
    return true;
}

QByteArray RichViewEdit::saveRvfBytes() const { return rvf::encode(toRtf()); }

void RichViewEdit::SaveRVF(const QString &path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // These refusals come before encoding, so a folder or a read-only file fails without the bytes
    // being built.
    if (info.isDir())
        throw Error(ErrorKey::CannotCreateFile, shown, Error(ErrorKey::ItIsAFolder));
    if (info.exists() && !info.isWritable())
        throw Error(ErrorKey::CannotCreateFile, shown, Error(ErrorKey::AccessDenied));
    const QByteArray bytes = saveRvfBytes();
    files::checkTarget(path);
    // QSaveFile writes to a temporary file, and only commit() puts it in place of path, so a
    // failed write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(ErrorKey::CannotCreateFile, shown, file.errorString());
    if (!files::writeAll(file, bytes) || !file.flush() || !file.commit())
        throw Error(ErrorKey::CannotWriteFile, shown, file.errorString());
}

// Asking the layout for the whole document's size makes it lay out every block.
void RichViewEdit::Format() { document_->documentLayout()->documentSize(); }

void RichViewEdit::SelectAll() {
    cursor_ = QTextCursor(document_);
    cursor_.select(QTextCursor::Document);
}

void RichViewEdit::CopyDef() {
    // Works on a copy, so selecting the whole document here leaves cursor_'s selection unchanged.
    QTextCursor c = cursor_;
    if (!c.hasSelection())
        c.select(QTextCursor::Document);
    QGuiApplication::clipboard()->setMimeData(rtf::mimeDataFor(c));
}

void RichViewEdit::Paste() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    rtf::insertMimeData(cursor_, *mime);
}

QByteArray RichViewEdit::toRtf() const { return rtf::save(document_); }

QString RichViewEdit::setRtf(const QByteArray &rtf) {
    const QString limit = rtf::load(document_, rtf);
    cursor_ = QTextCursor(document_);
    return limit;
}

}  // namespace ru4
