// Compressed documents in and out of an editor, apart from the streams and files, so that
// programs that convert documents without an editor need not link it.

#include "documents/compressed_document.h"

#include "platform/richedit/rich_edit.h"

namespace ru4 {

void readCompressedDocument(RichEdit &editor, const QString &path) {
    const QByteArray rtf = DecompressStream(readWholeFile(path));
    editor.setStreamFormat(StreamFormat::RichText);
    editor.loadFromStream(rtf);
}

void Ulozita(RichEdit &editor, const QString &path) {
    editor.setStreamFormat(StreamFormat::RichText);
    writeFileSafely(path, CompressStream(editor.saveToStream()));
}

void Ulozitb(RichEdit &editor, const QString &path) {
    struct Restore {
        RichEdit &e;
        ~Restore() { e.setSelectionStreamMode(false); }
    } restore{editor};
    editor.setSelectionStreamMode(true);
    Ulozita(editor, path);
}

}  // namespace ru4
