#include "finder/finder_search.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>

namespace ru4::finder {

namespace {
// A batch is handed over when it holds this many rows or is this old, whichever comes first.
constexpr std::size_t kBatchRows = 2048;
constexpr auto kBatchAge = std::chrono::milliseconds(15);
}  // namespace

// Collects the walk's events on the worker thread and hands them over in batches.
class FinderSearch::Sink : public WalkSink {
public:
    explicit Sink(FinderSearch &owner) : owner_(owner), since_(std::chrono::steady_clock::now()) {}

    void folderEntered(const QString &folder) override {
        ++batch_.foldersEntered;
        batch_.lastFolder = folder;
        current_ = folder;
        currentIndex_ = -1;
        flushIfDue();
    }
    void entryFound(FoundEntry &&entry) override {
        if (currentIndex_ < 0) {
            currentIndex_ = folders_++;
            batch_.newFolders << current_;
        }
        batch_.rows.push_back(FoundRow{currentIndex_, std::move(entry)});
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
            if (p.empty()) {
                p = std::move(batch_);
            } else {
                p.newFolders << batch_.newFolders;
                p.rows.insert(p.rows.end(), std::make_move_iterator(batch_.rows.begin()),
                              std::make_move_iterator(batch_.rows.end()));
                p.foldersEntered += batch_.foldersEntered;
                if (!batch_.lastFolder.isEmpty())
                    p.lastFolder = batch_.lastFolder;
                p.foldersSkipped += batch_.foldersSkipped;
            }
        }
        batch_ = FinderBatch();
        batch_.rows.reserve(kBatchRows);
        since_ = std::chrono::steady_clock::now();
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
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

int FinderSearch::ForEachFile(const SearchOptions &options) {
    if (running()) {
        StopAllTasks();
        waitForEnd();
    }
    stop_ = false;
    skipped_ = 0;
    {
        const std::lock_guard lock(mutex_);
        pending_ = FinderBatch();
        ended_ = false;
        aborted_ = false;
        posted_ = false;
    }
    const int task = ++task_;
    worker_ = std::thread([this, options] {
        Sink sink(*this);
        const bool complete = walk(options, sink, stop_);
        sink.flush();
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            aborted_ = !complete;
        }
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
    QMetaObject::invokeMethod(this, &FinderSearch::deliver, Qt::QueuedConnection);
}

void FinderSearch::deliver() {
    FinderBatch batch;
    bool ended = false;
    {
        const std::lock_guard lock(mutex_);
        batch = std::move(pending_);
        pending_ = FinderBatch();
        posted_ = false;
        ended = ended_;
    }
    skipped_ += batch.foldersSkipped;
    if (!batch.empty() && OnBatch)
        OnBatch(batch);
    if (ended && worker_.joinable())
        finish();
}

void FinderSearch::finish() {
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
