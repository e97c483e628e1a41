#pragma once
// Taking a document from the editor and writing its recovery copy off the user-interface
// thread.
//
// The interface thread only takes the document in one step: as its paragraphs, formats and
// runs (RichRuns, followed through the document's changes), or, when it has tables or other
// frames, as a copy of the editor's QTextDocument (rich) or its raw text (plain). Turning it into RTF or bytes of its encoding, compressing and writing happen on one
// writer thread, one job after another, so the copies of a document are written in the order
// they were taken. A job still waiting is replaced by a newer one for the same file.

#include "recovery/recovery_file.h"

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class QTextDocument;

namespace ru4 {
class RichEdit;
}

namespace ru4::recovery {

struct RichRuns;

struct Snapshot {
    Header header;
    std::shared_ptr<const RichRuns> runs;   // the paragraphs and runs (documents without frames)
    std::shared_ptr<QTextDocument> rich;  // rich documents with frames: a copy living on the writer's thread
    QString plain;                        // plain documents with frames: the raw text
};

// The bytes a snapshot stands for: RTF, or the text in the header's encoding with LF breaks.
QByteArray snapshotBytes(const Snapshot &snapshot);

class Writer : public QThread {
public:
    Writer();
    // Finishes the jobs already given, then ends the thread.
    ~Writer() override;

    // Takes the editor's document in one step; header gives name, kind and encoding, the
    // caret, scroll position and time are filled in here.
    Snapshot take(RichEdit &editor, Header header);

    // Writes snapshot as the copy at path (replacing a job for path still waiting).
    void write(const QString &path, Snapshot snapshot);
    // Removes the copy at path once the jobs before it are done.
    void remove(const QString &path);
    // Waits until every job given so far is done.
    void flush();

    struct Result {
        int written = 0;
        int failed = 0;
        QString lastError;
    };
    Result result() const;

protected:
    void run() override;

private:
    struct Job {
        bool remove = false;
        Snapshot snapshot;
    };
    void perform(const QString &path, Job &job);

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<QString> order_;
    std::map<QString, Job> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    Result result_;
};

}  // namespace ru4::recovery
