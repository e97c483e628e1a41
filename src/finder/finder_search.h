#pragma once
// The file finder's search component: runs the folder walk on a worker thread and hands what it
// finds to its owner's handlers on the owner's thread, in batches, so that the window keeps
// painting however fast the entries come. Stop is a request; the end handler still runs, with
// the aborted flag set, after every entry found before the stop has been handed over.

#include "finder/finder_walker.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ru4::finder {

struct FoundRow {
    int folder = 0;  // index into the folders of the search, in the order they were first named
    FoundEntry entry;
};

// What the walk did since the previous batch.
struct FinderBatch {
    QStringList newFolders;       // folders that got their first row, in index order
    std::vector<FoundRow> rows;
    int foldersEntered = 0;
    QString lastFolder;           // the last folder entered; empty when none was
    int foldersSkipped = 0;
    bool empty() const { return rows.empty() && foldersEntered == 0 && foldersSkipped == 0; }
};

class FinderSearch : public QObject {
    Q_OBJECT
public:
    explicit FinderSearch(QObject *parent = nullptr);
    ~FinderSearch() override;  // stops a running search and waits for its thread

    std::function<void(FinderBatch &batch)> OnBatch;
    std::function<void(int task, bool aborted)> OnTerminateTask;

    // Starts a search and returns its task identifier. Only one search runs at a time: a
    // running one is stopped first (its end handler runs before the new search's batches).
    int ForEachFile(const SearchOptions &options);
    void StopAllTasks();
    bool running() const { return worker_.joinable(); }
    int foldersSkipped() const { return skipped_; }  // of the running or last search

    // Waits, processing events, until the running search has ended (tests and ru4tool).
    void waitForEnd();

private:
    class Sink;
    void post();
    void deliver();
    void finish();

    std::thread worker_;
    std::atomic<bool> stop_{false};
    int task_ = 0;
    int skipped_ = 0;
    int folderRows_ = 0;  // folders handed over so far (newFolders), for the owner's thread

    std::mutex mutex_;  // guards the fields below
    FinderBatch pending_;
    bool posted_ = false;
    bool ended_ = false;
    bool aborted_ = false;
};

}  // namespace ru4::finder
