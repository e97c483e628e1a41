#pragma once
// A document taken from the editor without copying it as a document: its formats as the
// document numbers them, and per paragraph its text, its format numbers and the lengths of its
// runs. The writer's thread builds a document of its own from them, which writes the same RTF
// (or joins the paragraphs' text, for a plain document).
//
// The paragraphs are kept up to date as the document changes (RunsTracker): a change re-reads
// only the paragraphs it touched, and a copy shares the paragraph list (implicitly shared) until
// the next change, so taking a copy costs the interface thread the formats, not the text or a
// walk over every paragraph.
//
// Documents with frames of their own (tables, text boxes, the notes section) are not taken
// this way (canTake() is false); the editor's document is cloned for them.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextFormat>
#include <QVariant>
#include <QVector>

#include <memory>

class QTextBlock;
class QTextDocument;

namespace ru4::recovery {

struct RichRuns {
    struct Run {
        int format;
        int length;
    };
    struct Paragraph {
        int blockFormat = 0;
        int charFormat = 0;
        QString text;  // without the paragraph's end
        QVector<Run> runs;
    };
    QVector<QTextFormat> formats;
    QVector<Paragraph> paragraphs;
    QFont defaultFont;
    QTextFrameFormat rootFormat;
    QHash<int, QTextFormat> lists;      // list object number -> its format
    QHash<QString, QVariant> pictures;  // picture name -> the image resource

    static bool canTake(const QTextDocument &document);
    // Reads every paragraph.
    static std::shared_ptr<RichRuns> take(const QTextDocument &document);
    static Paragraph paragraphOf(const QTextBlock &block);
    static qsizetype lengthOf(const Paragraph &paragraph);
    // A document of the calling thread with the taken document's content; nullptr when a
    // paragraph's text does not match its runs.
    std::unique_ptr<QTextDocument> build() const;
    // The text, paragraphs separated by LF (line breaks inside a paragraph too).
    QString plainText() const;

    // The formats, lists and pictures of document beside the given paragraphs.
    static std::shared_ptr<RichRuns> takeWith(const QTextDocument &document, QVector<Paragraph> paragraphs);
};

// Keeps a document's paragraphs as RichRuns paragraphs while it changes. The paragraphs are
// first read a slice at a time while the program is idle (prepare), or all at once by the
// first take() that comes before that reading is done.
class RunsTracker : public QObject {
    Q_OBJECT
public:
    explicit RunsTracker(QTextDocument *document);
    // The tracker of document, made when it has none.
    static RunsTracker *of(QTextDocument *document);
    // Starts reading the paragraphs in idle time, unless they are read or being read.
    void prepare();
    // The document as it is now; the paragraphs are read afresh when a change was too large to
    // follow (a load) or they no longer match the document.
    std::shared_ptr<RichRuns> take();
    bool following() const { return valid_; }
    bool reading() const { return reading_; }
    // How often every paragraph was read at once (by take()).
    int fullReads() const { return fullReads_; }

private:
    void changed(int from, int removed, int added);
    void readSlice();
    QPointer<QTextDocument> document_;
    QVector<RichRuns::Paragraph> paragraphs_;
    qsizetype length_ = 0;  // of the text the paragraphs stand for, separators included
    bool valid_ = false;
    bool reading_ = false;
    int fullReads_ = 0;
};

}  // namespace ru4::recovery
