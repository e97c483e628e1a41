/*
 * The interface thread captures an editor's document with take() and queues it with write(), or
 * queues a deletion with remove(), each keyed by the file's path. The writer thread's run() loop
 * takes the paths in the order they were first queued and performs each job with the lock
 * released. pending_ holds at most one job per path, so a newer job for a waiting path replaces it
 * and keeps that path's place in order_. busy_ and idle_ let flush() wait until nothing is queued
 * or running, and the destructor sets stopping_, which ends the loop only once the queue is empty.
 */
#include "recovery/recovery_writer.h"

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "recovery/rich_runs.h"

#include <QFile>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextDocument>

namespace ru4::recovery {

// A rich snapshot becomes RTF, built from the runs when it has them and otherwise from the cloned
// document; with neither it gives no bytes. A plain snapshot takes its text from the runs or from
// the raw text.
QByteArray snapshotBytes(const Snapshot &snapshot) {
    if (snapshot.header.kind == Kind::Rich) {
        if (snapshot.runs) {
            const std::unique_ptr<QTextDocument> document = snapshot.runs->build();
            // build() gives nullptr when a paragraph's text and its runs disagree; run() catches
            // the error and counts the write as failed.
            if (!document)
                throw Error(ErrorKey::SnapshotBroken, snapshot.header.name);
            return rtf::save(document.get());
        }
        return snapshot.rich ? rtf::save(snapshot.rich.get()) : QByteArray();
    }
    QString text = snapshot.runs ? snapshot.runs->plainText() : snapshot.plain;
    // Raw text separates paragraphs with U+2029 and marks line breaks with U+2028; both become LF,
    // as plainText() already does for runs.
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    // An encoding name Qt does not know falls back to UTF-8.
    auto encoding = QStringConverter::encodingForName(snapshot.header.encoding.toLatin1().constData());
    QStringEncoder encoder(encoding.value_or(QStringConverter::Utf8));
    return encoder.encode(text);
}

Writer::Writer() {
    setObjectName(QStringLiteral("RecoveryWriter"));
    start(QThread::LowPriority);
}

Writer::~Writer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    wait();
}

Snapshot Writer::take(RichEdit &editor, Header header) {
    Snapshot s;
    QTextDocument *document = editor.document();
    // Frameless documents go through the tracker whatever their kind; only documents with frames
    // are cloned (rich) or read as raw text (plain).
    if (RichRuns::canTake(*document)) {
        // The document's paragraphs are followed from its first copy on.
        s.runs = RunsTracker::of(document)->take();
    } else if (header.kind == Kind::Rich) {
        // The copy belongs to the writer's thread from here on; the editor's document is never
        // read there.
        QTextDocument *copy = document->clone();
        copy->moveToThread(this);
        s.rich.reset(copy, [](QTextDocument *d) { delete d; });
    } else {
        s.plain = document->toRawText();
    }
    // The header then names the encoding snapshotBytes() uses for an empty one.
    if (header.kind == Kind::Plain && header.encoding.isEmpty())
        header.encoding = QStringLiteral("UTF-8");
    const QTextCursor cursor = editor.textCursor();
    header.caret = cursor.position();
    header.anchor = cursor.anchor();
    header.scrollX = editor.horizontalScrollBar()->value();
    header.scrollY = editor.verticalScrollBar()->value();
    header.written = QDateTime::currentDateTimeUtc();
    s.header = std::move(header);
    return s;
}

void Writer::write(const QString &path, Snapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        // The path joins order_ only when it is new: write(a), write(b), write(a) leaves order a,
        // b, and a's job is the newest snapshot.
        auto [it, added] = pending_.insert_or_assign(path, Job{false, std::move(snapshot)});
        if (added)
            order_.push_back(path);
    }
    wake_.notify_all();
}

void Writer::remove(const QString &path) {
    {
        std::lock_guard lock(mutex_);
        // A removal replaces a write still waiting for the same path, so that write never happens.
        auto [it, added] = pending_.insert_or_assign(path, Job{true, {}});
        if (added)
            order_.push_back(path);
    }
    wake_.notify_all();
}

void Writer::flush() {
    std::unique_lock lock(mutex_);
    // An empty order_ alone is not enough: the last job runs after leaving order_, with busy_ set.
    idle_.wait(lock, [this] { return order_.empty() && !busy_; });
}

Writer::Result Writer::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void Writer::perform(const QString &path, Job &job) {
    if (job.remove) {
        QFile::remove(path);
        return;
    }
    Snapshot &s = job.snapshot;
    const QByteArray bytes = snapshotBytes(s);
    // Released before compressing and writing, so the document copy does not live through the disk
    // work.
    s.rich.reset();  // the copy of the document is not needed any more
    s.runs.reset();
    // The size recorded is that of the uncompressed bytes.
    s.header.size = bytes.size();
    writeDurably(path, encode(s.header, CompressStream(bytes)));
}

void Writer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !order_.empty(); });
        if (order_.empty()) {
            if (stopping_)
                break;
            continue;
        }
        const QString path = order_.front();
        order_.pop_front();
        // The job leaves pending_ before the lock is released, so a write for the same path
        // arriving meanwhile queues a new job instead of replacing this one.
        Job job = std::move(pending_.at(path));
        pending_.erase(path);
        busy_ = true;
        const bool removal = job.remove;
        // Unlocked while converting, compressing and writing, so write(), remove() and result() on
        // the interface thread do not wait for the disk.
        lock.unlock();
        QString error;
        try {
            perform(path, job);
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
        job = {};  // a document copy is destroyed here, on its own thread
        lock.lock();
        busy_ = false;
        // Removals count neither as written nor as failed.
        if (!removal) {
            if (error.isEmpty())
                ++result_.written;
            else {
                ++result_.failed;
                result_.lastError = error;
            }
        }
        if (order_.empty())
            idle_.notify_all();
    }
    // Wakes any flush() still waiting as the thread ends.
    idle_.notify_all();
}

}  // namespace ru4::recovery
