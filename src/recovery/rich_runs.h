#pragma once
// A rich document taken from the editor without copying it as a document: its raw text, its
// formats as the document numbers them, and per paragraph and run the format numbers and
// lengths. Reading these is a walk over the document's paragraphs and runs, much cheaper on the
// interface thread than a clone of the document; the writer's thread builds a document of its
// own from them, which writes the same RTF.
//
// Documents with frames of their own (tables, text boxes, the notes section) are not taken
// this way (canTake() is false); the editor's document is cloned for them.

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextFormat>
#include <QVariant>
#include <QVector>

#include <memory>

class QTextDocument;

namespace ru4::recovery {

struct RichRuns {
    struct Paragraph {
        int blockFormat;
        int charFormat;
        int runs;  // how many of the runs below are this paragraph's
    };
    struct Run {
        int format;
        int length;
    };
    QString text;  // the raw text: one separator between paragraphs
    QVector<QTextFormat> formats;
    QVector<Paragraph> paragraphs;
    QVector<Run> runs;
    QFont defaultFont;
    QTextFrameFormat rootFormat;
    QHash<int, QTextFormat> lists;        // list object number -> its format
    QHash<QString, QVariant> pictures;    // picture name -> the image resource

    static bool canTake(const QTextDocument &document);
    static std::shared_ptr<RichRuns> take(const QTextDocument &document);
    // A document of the calling thread with the taken document's content; nullptr when the
    // text does not match the runs.
    std::unique_ptr<QTextDocument> build() const;
};

}  // namespace ru4::recovery
