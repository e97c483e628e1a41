/*
 * Runs walk() on a worker thread and carries its results to the owner's thread. The Sink gathers
 * folder events and rows into a local batch. When the batch is full or old enough, the Sink merges
 * it into pending_ under mutex_ and calls post(), and posted_ keeps at most one deliver() queued.
 * deliver() hands at most kTurnRows rows per turn to OnBatch. Once the worker has ended and
 * nothing remains, deliver() joins the worker in finish() and calls OnTerminateTask.
 */
#include "finder/finder_search.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <chrono>

namespace ru4::finder {

namespace {
// A batch is handed over when it holds this many rows or is this old, whichever comes first.
constexpr std::size_t kBatchRows = 2048;
constexpr auto kBatchAge = std::chrono::milliseconds(15);
// The most rows handed over in one turn of the owner's event loop: when the owner's thread
// falls behind, what gathered meanwhile goes over in parts, with a turn between them.
constexpr std::size_t kTurnRows = 2 * kBatchRows;
}  // namespace

// Collects the walk's events on the worker thread and hands them over in batches.
class FinderSearch::Sink : public WalkSink {
public:
    explicit Sink(FinderSearch &owner) : owner_(owner), since_(std::chrono::steady_clock::now()) {}

    void folderEntered(const QString &folder) override {
        ++batch_.foldersEntered;
        batch_.lastFolder = folder;
        current_ = folder;
        // -1 means this folder has no row yet: its text joins newFolders only with its first
        // entry, so folders without matches take no index.
        currentIndex_ = -1;
        flushIfDue();
    }
    void entryFound(FoundEntry &&entry) override {
        if (currentIndex_ < 0) {
            currentIndex_ = folders_++;
            batch_.newFolders << current_;
        }
        batch_.rows.push_back(FoundRow{currentIndex_, std::move(entry)});
        // The clock is read only every 64 rows, which keeps it off the per-entry path; a full
        // batch always flushes.
        if (batch_.rows.size() >= kBatchRows || (batch_.rows.size() & 63) == 0)
            flushIfDue();
    }
    void folderSkipped(const QString &, int) override { ++batch_.foldersSkipped; }

    void flush() {
        if (batch_.empty())
            return;
        {
            const std::lock_guard lock(owner_.mutex_);
            FinderBatch &p = owner_.pending_;
            // When the owner has taken everything, the whole batch is moved in rather than merged
            // row by row.
            if (p.empty()) {
                p = std::move(batch_);
            } else {
                p.newFolders << batch_.newFolders;
                p.rows.insert(p.rows.end(), std::make_move_iterator(batch_.rows.begin()),
                              std::make_move_iterator(batch_.rows.end()));
                p.foldersEntered += batch_.foldersEntered;
                // A batch that entered no folder leaves the pending last folder as it was.
                if (!batch_.lastFolder.isEmpty())
                    p.lastFolder = batch_.lastFolder;
                p.foldersSkipped += batch_.foldersSkipped;
            }
        }
        batch_ = FinderBatch();
        batch_.rows.reserve(kBatchRows);
        since_ = std::chrono::steady_clock::now();
        // post() takes mutex_ itself, so it is called only after the lock above is released.
        owner_.post();
    }

private:
    void flushIfDue() {
        if (batch_.rows.size() >= kBatchRows || std::chrono::steady_clock::now() - since_ >= kBatchAge)
            flush();
    }

    FinderSearch &owner_;
    FinderBatch batch_;
    std::chrono::steady_clock::time_point since_;
    QString current_;
    int currentIndex_ = -1;
    int folders_ = 0;
};

FinderSearch::FinderSearch(QObject *parent) : QObject(parent) {}

FinderSearch::~FinderSearch() {
    // The walk polls stop_, so it returns soon and the join does not wait for a full walk.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

int FinderSearch::ForEachFile(const SearchOptions &options) {
    // Waiting runs the old search's deliveries and end handler in nested event processing until
    // its thread is joined. Assigning a new thread to a joinable worker_ would call
    // std::terminate.
    if (running()) {
        StopAllTasks();
        waitForEnd();
    }
    stop_ = false;
    skipped_ = 0;
    // The new Sink numbers folders from 0, so the count of folders handed over starts again.
    folderRows_ = 0;
    {
        const std::lock_guard lock(mutex_);
        pending_ = FinderBatch();
        ended_ = false;
        aborted_ = false;
        posted_ = false;
    }
    const int task = ++task_;
    // options is captured by value, so the thread keeps its own copy.
    worker_ = std::thread([this, options] {
        Sink sink(*this);
        const bool complete = walk(options, sink, stop_);
        // Rows gathered since the last flush are handed over before ended_ is set, so the end
        // handler follows them.
        sink.flush();
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            aborted_ = !complete;
        }
        // If a delivery is already queued, posted_ makes this a no-op, and that delivery reads
        // ended_ after it was set here.
        post();
    });
    return task;
}

void FinderSearch::StopAllTasks() { stop_ = true; }

void FinderSearch::post() {
    {
        const std::lock_guard lock(mutex_);
        if (posted_)
            return;
        posted_ = true;
    }
    // Queued, so deliver() runs on this object's thread, not on the worker.
    QMetaObject::invokeMethod(this, &FinderSearch::deliver, Qt::QueuedConnection);
}

void FinderSearch::deliver() {
    FinderBatch batch;
    bool ended = false;
    bool more = false;
    {
        const std::lock_guard lock(mutex_);
        // Example: with 5000 rows pending and kTurnRows 4096, 4096 go now and 904 wait for the
        // next turn.
        if (pending_.rows.size() > kTurnRows) {
            // The first rows now, with the folders they name and the counts; the rest later.
            const auto cut = pending_.rows.begin() + std::ptrdiff_t(kTurnRows);
            batch.rows.assign(std::make_move_iterator(pending_.rows.begin()), std::make_move_iterator(cut));
            pending_.rows.erase(pending_.rows.begin(), cut);
            // Folder indices count over the whole search; folderRows_ of them are already handed
            // over. Example: folderRows_ 10 and a last row in folder 12 means these rows need 3
            // new folders.
            const qsizetype folders = std::clamp<qsizetype>(batch.rows.back().folder + 1 - folderRows_, 0,
                                                            pending_.newFolders.size());
            batch.newFolders = pending_.newFolders.first(folders);
            pending_.newFolders.remove(0, folders);
            // The counts go with the first part and are zeroed, so they are not counted twice.
            batch.foldersEntered = std::exchange(pending_.foldersEntered, 0);
            batch.lastFolder = std::exchange(pending_.lastFolder, QString());
            batch.foldersSkipped = std::exchange(pending_.foldersSkipped, 0);
            more = true;  // posted_ stays set: the rest is on its way
        } else {
            batch = std::move(pending_);
            pending_ = FinderBatch();
            posted_ = false;
            // ended is taken only when nothing is left, so the end handler never runs before the
            // last row.
            ended = ended_;
        }
    }
    folderRows_ += int(batch.newFolders.size());
    skipped_ += batch.foldersSkipped;
    if (more)  // after the paint and input events that wait
        QTimer::singleShot(0, this, &FinderSearch::deliver);
    if (!batch.empty() && OnBatch)
        OnBatch(batch);
    if (ended && worker_.joinable())
        finish();
}

void FinderSearch::finish() {
    // The worker has already set ended_ and returned from its last post(), so the join is short.
    // Afterwards running() is false, which ends waitForEnd.
    worker_.join();
    bool aborted = false;
    {
        const std::lock_guard lock(mutex_);
        aborted = aborted_;
        ended_ = false;
    }
    if (OnTerminateTask)
        OnTerminateTask(task_, aborted);
}

void FinderSearch::waitForEnd() {
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ru4::finder
