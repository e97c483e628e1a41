#pragma once
// The hidden rich-document control RichViewEdit1: a QTextDocument that documents pass through
// on their way to and from rich view documents (".rvf") and the office converters. It talks to
// the editors only through the system clipboard, as RTF.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextCursor>

class QTextDocument;

namespace ru4 {

class RichViewEdit : public QObject {
    Q_OBJECT
public:
    explicit RichViewEdit(QObject *parent = nullptr);
    ~RichViewEdit() override;

    QTextDocument *document() const { return document_; }
    QTextCursor &cursor() { return cursor_; }

    // Empties the document.
    void Clear();
    // RVStyle1: whether text without a style of its own gets a Unicode default style. The
    // program turns it off before every load; RTF carries its own code pages either way.
    void setDefaultUnicodeStyle(bool on) { defaultUnicodeStyle_ = on; }
    bool defaultUnicodeStyle() const { return defaultUnicodeStyle_; }

    // Loads a rich view document; false (with the reason in lastProblem()) when the file
    // cannot be read or is not a complete, intact file of the format. The document is then
    // left empty.
    bool LoadRVF(const QString &path);
    // Saves the whole document as a rich view document, through a temporary file renamed over
    // path. Throws ru4::Error when the file cannot be written.
    void SaveRVF(const QString &path);
    QByteArray saveRvfBytes() const;
    QString lastProblem() const { return lastProblem_; }

    // Lays the document out (the layout is done on demand; this forces it).
    void Format();
    void SelectAll();
    // Copies the selection to the system clipboard as RTF, HTML and plain text (the whole
    // document when nothing is selected). The clipboard's previous content is lost.
    void CopyDef();
    // Inserts the clipboard at the cursor, replacing the selection; RTF is preferred.
    void Paste();

    // The whole document as RTF, and replacing it with RTF (used without the clipboard by
    // batch tools).
    QByteArray toRtf() const;
    // Returns the reader's limit that the document passed, empty when it was read whole.
    QString setRtf(const QByteArray &rtf);

private:
    QTextDocument *document_;
    QTextCursor cursor_;
    bool defaultUnicodeStyle_ = true;
    QString lastProblem_;
};

}  // namespace ru4
