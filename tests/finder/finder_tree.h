#pragma once
// Folders of files for the finder's tests, and a sink that records what a walk reports.
#include "support/temp_folder.h"
#include "finder/finder_walker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/time.h>

namespace ru4::test {

// A file of `size` bytes, changed at `modified` when given.
inline QString makeFile(const TempFolder &dir, const QString &name, qint64 size = 1,
                        const QDateTime &modified = QDateTime()) {
    const QString path = dir.write(name, QByteArray(size, 'x'));
    if (modified.isValid()) {
        const struct timeval times[2] = {{time_t(modified.toSecsSinceEpoch()), 0},
                                         {time_t(modified.toSecsSinceEpoch()), 0}};
        ::utimes(QFile::encodeName(path).constData(), times);
    }
    return path;
}

inline void makeFolder(const TempFolder &dir, const QString &name) { QDir(dir.path()).mkpath(name); }

// Full paths reported by a walk, in order, and the folders entered.
struct RecordingSink : finder::WalkSink {
    QString folder;
    QStringList paths;
    QStringList folders;
    QStringList skipped;
    std::vector<finder::FoundEntry> entries;
    void folderEntered(const QString &f) override {
        folder = f;
        folders << f;
    }
    void entryFound(finder::FoundEntry &&e) override {
        paths << folder + e.name;
        entries.push_back(std::move(e));
    }
    void folderSkipped(const QString &f, int) override { skipped << f; }
};

// The attribute filter the finder window starts with: hidden, system, volume label and
// directory entries are left out.
inline finder::AttributeFilter windowFilter() {
    finder::AttributeFilter f;
    for (auto a : {finder::Hidden, finder::System, finder::VolumeID, finder::Directory})
        f.set(a, finder::AttributeFilter::Interest::Rejected);
    return f;
}

}  // namespace ru4::test
