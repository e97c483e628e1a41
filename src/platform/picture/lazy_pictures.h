#pragma once
// Metafile pictures of a document, drawn when something first asks for them (the editor paints
// them, a printout or a PDF lays them out) instead of when the document is read. Reading,
// converting or listing a document draws nothing, so it needs no fonts and no GUI application,
// and a costly picture costs only when shown.
//
// The document's image resource of a registered name is drawn on the first request and kept;
// copies made with QTextDocument::clone() share the registrations.

#include <QByteArray>
#include <QSize>
#include <QUrl>

class QTextDocument;

namespace ru4::picture {

// Registers the metafile `bytes` under `url` in document, to be drawn on white at `size`.
void addLazyMetafile(QTextDocument *document, const QUrl &url, const QByteArray &bytes, QSize size);

// Registers in `to` every picture registered in `from` (a paste from a scratch document).
void copyLazyPictures(const QTextDocument *from, QTextDocument *to);

// Forgets every registration of document (its content was replaced).
void clearLazyPictures(QTextDocument *document);

// How many registered pictures of document were drawn so far.
int drawnLazyPictures(const QTextDocument *document);

}  // namespace ru4::picture
