#include "finder/finder_walker.h"

#include "platform/files/archive_attribute.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ru4::finder {

// ---- Attribute filter ---------------------------------------------------------------------

void AttributeFilter::set(Attribute attribute, Interest interest) {
    required &= std::uint8_t(~attribute);
    rejected &= std::uint8_t(~attribute);
    if (interest == Interest::Required)
        required |= attribute;
    else if (interest == Interest::Rejected)
        rejected |= attribute;
}

AttributeFilter::Interest AttributeFilter::interest(Attribute attribute) const {
    if (required & attribute)
        return Interest::Required;
    if (rejected & attribute)
        return Interest::Rejected;
    return Interest::Ignore;
}

// ---- Lists, paths and sizes ---------------------------------------------------------------

QStringList splitList(const QString &text) {
    QStringList parts;
    for (const QString &part : text.split(u';')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts;
}

QString normalisePath(const QString &path) {
    if (path.isEmpty())
        return path;
    const bool absolute = path.startsWith(u'/');
    QStringList kept;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.back() != QLatin1String(".."))
                kept.removeLast();
            else if (!absolute)
                kept << part;  // above a relative start: kept; above "/": "/" itself
            continue;
        }
        kept << part;
    }
    const QString joined = kept.join(u'/');
    if (absolute)
        return u'/' + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString normaliseRootList(const QString &text) {
    QStringList roots;
    for (const QString &root : splitList(text))
        roots << normalisePath(root);
    return roots.join(u';');
}

std::optional<qint64> parseSizeText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(u'$')) {
        const QStringView digits = QStringView(t).mid(1);
        if (digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return std::nullopt;
        // Unsigned first, so that values above the signed range are refused rather than wrapped.
        const qulonglong u = digits.toULongLong(&ok, 16);
        if (!ok || u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        value = qint64(u);
    } else {
        value = t.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return value;
}

QString attributeLetters(std::uint8_t attributes) {
    QString s(4, u'-');
    if (attributes & ReadOnly)
        s[0] = u'r';
    if (attributes & Archive)
        s[1] = u'a';
    if (attributes & Hidden)
        s[2] = u'h';
    if (attributes & System)
        s[3] = u's';
    return s;
}

// ---- Masks --------------------------------------------------------------------------------

namespace {

inline unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool isAscii(const char *s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

// Wildcard match with one point of return for the last "*": linear in practice.
template <class P, class N, class Eq>
bool wildcard(const P *p, std::size_t pn, const N *n, std::size_t nn, Eq eq) {
    std::size_t pi = 0, ni = 0;
    std::size_t star = std::size_t(-1), mark = 0;
    while (ni < nn) {
        if (pi < pn && p[pi] == P('*')) {
            star = pi++;
            mark = ni;
        } else if (pi < pn && (p[pi] == P('?') || eq(p[pi], n[ni]))) {
            ++pi;
            ++ni;
        } else if (star != std::size_t(-1)) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == P('*'))
        ++pi;
    return pi == pn;
}

std::u32string foldedText(const QString &s, bool caseSensitive) {
    const QList<uint> ucs = (caseSensitive ? s : s.toCaseFolded()).toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

}  // namespace

MaskList::MaskList(const QStringList &masks, bool caseSensitive) : caseSensitive_(caseSensitive) {
    for (const QString &m : masks) {
        Mask mask;
        if (m == QLatin1String("*") || m == QLatin1String("*.*")) {
            any_ = true;
            continue;
        }
        const QByteArray utf8 = m.toUtf8();
        mask.ascii = isAscii(utf8.constData(), std::size_t(utf8.size()));
        mask.bytes.assign(utf8.constData(), std::size_t(utf8.size()));
        if (!caseSensitive)
            for (char &c : mask.bytes)
                c = char(lowerAscii(static_cast<unsigned char>(c)));
        mask.text = foldedText(m, caseSensitive);
        masks_.push_back(std::move(mask));
    }
    if (masks.isEmpty())
        any_ = true;
}

bool MaskList::matches(const char *name, std::size_t length) const {
    if (any_)
        return true;
    if (isAscii(name, length)) {
        for (const Mask &m : masks_) {
            if (!m.ascii)
                continue;  // a character beyond ASCII never matches an ASCII name
            const bool hit = caseSensitive_
                                 ? wildcard(m.bytes.data(), m.bytes.size(), name, length,
                                            [](char a, char b) { return a == b; })
                                 : wildcard(m.bytes.data(), m.bytes.size(), name, length, [](char a, char b) {
                                       return a == char(lowerAscii(static_cast<unsigned char>(b)));
                                   });
            if (hit)
                return true;
        }
        return false;
    }
    return matches(QString::fromUtf8(name, qsizetype(length)));
}

bool MaskList::matches(const QString &name) const {
    if (any_)
        return true;
    const std::u32string text = foldedText(name, caseSensitive_);
    for (const Mask &m : masks_)
        if (wildcard(m.text.data(), m.text.size(), text.data(), text.size(),
                     [](char32_t a, char32_t b) { return a == b; }))
            return true;
    return false;
}

// ---- The walk -----------------------------------------------------------------------------

namespace {

// The user the search runs as, for the read-only attribute.
struct User {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    std::vector<gid_t> groups;
    User() {
        const int n = ::getgroups(0, nullptr);
        if (n > 0) {
            groups.resize(std::size_t(n));
            groups.resize(std::size_t(std::max(0, ::getgroups(n, groups.data()))));
        }
    }
    bool inGroup(gid_t g) const { return g == gid || std::find(groups.begin(), groups.end(), g) != groups.end(); }
    bool readOnly(const struct stat &st, bool readOnlyFs) const {
        if (readOnlyFs)
            return true;
        if (uid == 0)
            return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (st.st_uid == uid)
            return !(st.st_mode & S_IWUSR);
        if (inGroup(st.st_gid))
            return !(st.st_mode & S_IWGRP);
        return !(st.st_mode & S_IWOTH);
    }
};

const User &currentUser() {
    static const User user;
    return user;
}

// Attributes from a status: directory, system, read-only.
std::uint8_t statusAttributes(const struct stat &st, bool readOnlyFs) {
    std::uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= Directory;
    else if (!S_ISREG(st.st_mode))
        a |= System;
    if (currentUser().readOnly(st, readOnlyFs))
        a |= ReadOnly;
    return a;
}

void addNormal(std::uint8_t &attributes) {
    if (!(attributes & (ReadOnly | Hidden | System | Directory | Archive)))
        attributes |= Normal;
}

struct DirEntry {
    std::string name;
    unsigned char type;
};

// The walk runs on several threads. Walkers take folders from a shared stack, list and sort
// each, read the status of what the masks let through and keep the entries that pass the
// filters with the folder; the sub-folders they meet go on the stack, the first on top, so
// that the folders are read in about the order they are reported. The thread that called
// walk() reports the folders depth first, each when it has been read, and reads folders
// itself while the one it waits for is not ready.
//
// A folder reached twice is walked under the path that reached it first. Within a root this
// is the first in time (an enclosing folder always before anything below it, so a loop ends);
// roots are walked one after the other, so a root inside an earlier root is not walked again.

// A folder of the walk, from being found until it has been reported.
struct Folder {
    std::string path;  // ends in "/"
    bool followLink = false;  // a root given as a link is followed; below it, links never
    // Set by the walker that read it, before ready:
    enum class State : std::uint8_t { Listed, Skipped, Again } state = State::Listed;
    int error = 0;
    std::vector<FoundEntry> found;
    std::vector<std::string> foundNames;  // the names' bytes, for a sink that wants them
    std::vector<std::unique_ptr<Folder>> subfolders;  // in name order
    bool ready = false;  // guarded by the walk's mutex
};

class Walk;

// One thread's reading of folders.
class FolderReader {
public:
    // With ownWorkingFolder, the thread has a working folder of its own (see runWalker): it
    // changes into each folder it reads, so that reading an entry's extended attributes looks
    // up one name instead of the whole path.
    FolderReader(Walk &walk, bool ownWorkingFolder);
    void read(Folder &folder);

private:
    bool readOnlyFileSystem(int fd, dev_t dev) {
        const auto it = readOnlyFs_.find(dev);
        if (it != readOnlyFs_.end())
            return it->second;
        struct statvfs vfs;
        const bool ro = ::fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
        readOnlyFs_.emplace(dev, ro);
        return ro;
    }
    void report(int dirFd, const std::string &folder, const DirEntry &e, bool readOnlyFs,
                Folder &into);

    Walk &walk_;
    const SearchOptions &o_;
    const bool ownWorkingFolder_;
    bool inFolder_ = false;  // the working folder is the folder being read
    std::unordered_map<dev_t, bool> readOnlyFs_;
    std::vector<DirEntry> entries_;
};

class Walk {
public:
    Walk(const SearchOptions &o, WalkSink &sink, const std::atomic<bool> &stop)
        : o(o), stop(stop), masks(o.masks, o.caseSensitive), keepBytes(sink.wantsBytes()), sink_(sink) {
        if (o.changedAfter)
            after = o.changedAfter->startOfDay().toSecsSinceEpoch();
        if (o.changedBefore)
            before = o.changedBefore->addDays(1).startOfDay().toSecsSinceEpoch();
        const std::uint8_t wanted = o.attributes.required | o.attributes.rejected;
        archiveFirst = (wanted & (Archive | Normal)) != 0;
        archiveLater = o.detailsOnDemand && !archiveFirst;
        statusLater = archiveLater && !o.minSize && !o.maxSize && !o.changedAfter && !o.changedBefore &&
                      (wanted & ReadOnly) == 0;
    }

    bool walkRoot(const QString &root);

    // The working folder of the caller, against which relative roots are opened.
    int base() const { return base_; }

    // Marks the folder (device, inode) as walked; false when it had been already.
    bool claim(dev_t dev, ino_t ino) {
        const std::lock_guard lock(mutex_);
        return visited_.emplace(dev, ino).second;
    }

    const SearchOptions &o;
    const std::atomic<bool> &stop;
    const MaskList masks;
    const bool keepBytes;  // the sink is told the names' bytes as well
    qint64 after = std::numeric_limits<qint64>::min();
    qint64 before = std::numeric_limits<qint64>::max();
    bool archiveFirst = false;
    bool archiveLater = false;
    bool statusLater = false;

private:
    void runWalker();
    // Reads one folder from the stack; call with the lock held, returns with it held.
    void readOne(FolderReader &reader, std::unique_lock<std::mutex> &lock);
    bool stopped() const { return stop.load(std::memory_order_relaxed); }

    WalkSink &sink_;
    std::mutex mutex_;  // guards the fields below and every Folder's ready
    std::condition_variable changed_;
    std::vector<Folder *> stack_;  // folders to read, the next on top
    bool done_ = false;           // the root has been reported or the walk stopped
    std::set<std::pair<dev_t, ino_t>> visited_;
    int base_ = AT_FDCWD;
};

FolderReader::FolderReader(Walk &walk, bool ownWorkingFolder)
    : walk_(walk), o_(walk.o), ownWorkingFolder_(ownWorkingFolder) {}

void FolderReader::report(int dirFd, const std::string &folder, const DirEntry &e, bool readOnlyFs,
                          Folder &into) {
    const auto keep = [&](FoundEntry &&entry) {
        into.found.push_back(std::move(entry));
        if (walk_.keepBytes)
            into.foundNames.push_back(e.name);
    };
    const AttributeFilter &filter = o_.attributes;
    std::uint8_t attributes = 0;
    if (e.name[0] == '.')
        attributes |= Hidden;
    // What the folder listing tells already can reject an entry before its status is read.
    if (e.type == DT_DIR)
        attributes |= Directory;
    if ((filter.rejected & attributes) != 0)
        return;
    if (e.type == DT_REG && (filter.required & Directory))
        return;
    if (walk_.statusLater && (e.type == DT_REG || e.type == DT_DIR)) {
        // The listing tells all that the filter asks about; the rest is read when wanted.
        if (!filter.accepts(attributes))
            return;
        keep(FoundEntry{QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), 0, 0, attributes,
                        FoundEntry::Pending::Status});
        return;
    }

    struct stat st;
    if (::fstatat(dirFd, e.name.c_str(), &st, 0) != 0 &&
        ::fstatat(dirFd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;  // gone since it was listed
    const bool isDir = S_ISDIR(st.st_mode);
    const bool isFile = S_ISREG(st.st_mode);
    attributes = std::uint8_t((attributes & Hidden) | statusAttributes(st, readOnlyFs));

    const qint64 size = isDir ? 0 : qint64(st.st_size);
    const qint64 modified = qint64(st.st_mtim.tv_sec);
    if (o_.minSize && size < *o_.minSize)
        return;
    if (o_.maxSize && size > *o_.maxSize)
        return;
    if (modified < walk_.after || modified >= walk_.before)
        return;

    bool pending = false;
    const auto withArchive = [&] {
        if (!isFile)
            return;
        if (walk_.archiveLater) {
            pending = true;
            return;
        }
        if (inFolder_) {
            if (archive_attribute::isSet(e.name.c_str(), st))
                attributes |= Archive;
        } else if (archive_attribute::isSet((folder + e.name).c_str(), st)) {
            attributes |= Archive;
        }
    };
    const auto withNormal = [&] {
        if (!pending)
            addNormal(attributes);
    };
    if (walk_.archiveFirst) {
        withArchive();
        withNormal();
        if (!filter.accepts(attributes))
            return;
    } else {
        if (!filter.accepts(attributes))
            return;
        withArchive();
        withNormal();
    }
    keep(FoundEntry{QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), size, modified, attributes,
                    pending ? FoundEntry::Pending::Archive : FoundEntry::Pending::None});
}

void FolderReader::read(Folder &folder) {
    inFolder_ = false;
    const std::string &path = folder.path;
    // Opened without the "/" at the end, which would follow a link however opened.
    const std::string name(path, 0, path.size() > 1 ? path.size() - 1 : 1);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.followLink ? 0 : O_NOFOLLOW);
    const int fd = ::openat(walk_.base(), name.c_str(), flags);
    if (fd < 0) {
        folder.state = Folder::State::Skipped;
        folder.error = errno;
        return;
    }
    struct stat dirStat;
    if (::fstat(fd, &dirStat) != 0 || !walk_.claim(dirStat.st_dev, dirStat.st_ino)) {
        ::close(fd);
        folder.state = Folder::State::Again;
        return;
    }
    const bool readOnlyFs = readOnlyFileSystem(fd, dirStat.st_dev);
    inFolder_ = ownWorkingFolder_ && ::fchdir(fd) == 0;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        folder.state = Folder::State::Skipped;
        folder.error = errno;
        ::close(fd);
        return;
    }

    entries_.clear();
    while (const dirent *d = ::readdir(dir)) {
        const char *n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        entries_.push_back(DirEntry{n, d->d_type});
    }
    std::sort(entries_.begin(), entries_.end(), [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });

    const int dirFd = ::dirfd(dir);
    std::size_t done = 0;
    for (DirEntry &e : entries_) {
        if ((++done & 255) == 0 && walk_.stop.load(std::memory_order_relaxed))
            break;  // what was read is never reported
        if (e.type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                e.type = S_ISDIR(st.st_mode)   ? DT_DIR
                         : S_ISLNK(st.st_mode) ? DT_LNK
                         : S_ISREG(st.st_mode) ? DT_REG
                                               : DT_FIFO;
        }
        if (e.type == DT_DIR && o_.includeSubDirectories && (e.name[0] != '.' || o_.includeHiddenSubDirs)) {
            auto sub = std::make_unique<Folder>();
            sub->path.reserve(path.size() + e.name.size() + 1);
            sub->path.append(path).append(e.name).push_back('/');
            folder.subfolders.push_back(std::move(sub));
        }
        if (walk_.masks.matches(e.name.data(), e.name.size()))
            report(dirFd, path, e, readOnlyFs, folder);
    }
    ::closedir(dir);
}

void Walk::readOne(FolderReader &reader, std::unique_lock<std::mutex> &lock) {
    Folder *folder = stack_.back();
    stack_.pop_back();
    lock.unlock();
    reader.read(*folder);
    lock.lock();
    folder->ready = true;
    // The first sub-folder on top: read next.
    for (auto it = folder->subfolders.rbegin(); it != folder->subfolders.rend(); ++it)
        stack_.push_back(it->get());
    changed_.notify_all();
}

void Walk::runWalker() {
    // A working folder of this thread's own: changing it does not move the process's.
    FolderReader reader(*this, ::unshare(CLONE_FS) == 0);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return done_ || !stack_.empty() || stopped(); });
        if (done_ || stopped())
            return;
        readOne(reader, lock);
    }
}

bool Walk::walkRoot(const QString &root) {
    auto top = std::make_unique<Folder>();
    top->path = QFile::encodeName(root).toStdString();
    if (top->path.empty() || top->path.back() != '/')
        top->path += '/';
    top->followLink = true;
    {
        const std::lock_guard lock(mutex_);
        stack_.assign(1, top.get());
        done_ = false;
    }

    // Relative roots stay relative to the caller's working folder.
    base_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base_ < 0)
        base_ = AT_FDCWD;
    // One walker per processor, up to a few: more than that only queue at the disk. This
    // thread reads too while it waits.
    constexpr unsigned kMaxWalkers = 8;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWalkers);
    std::vector<std::thread> walkers;
    const auto endWalkers = [&] {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
            stack_.clear();
        }
        changed_.notify_all();
        for (std::thread &t : walkers)
            t.join();
        if (base_ != AT_FDCWD)
            ::close(base_);
        base_ = AT_FDCWD;
    };
    walkers.reserve(cores);
    for (unsigned i = 0; i < cores; ++i)
        walkers.emplace_back([this] { runWalker(); });

    FolderReader reader(*this, false);
    std::vector<std::unique_ptr<Folder>> order;  // folders still to report, the next at the back
    order.push_back(std::move(top));
    bool complete = true;
    while (!order.empty()) {
        std::unique_ptr<Folder> folder = std::move(order.back());
        order.pop_back();
        {
            std::unique_lock lock(mutex_);
            while (!folder->ready && !stopped()) {
                if (!stack_.empty())
                    readOne(reader, lock);
                else
                    changed_.wait_for(lock, std::chrono::milliseconds(20));
            }
        }
        if (stopped()) {
            order.push_back(std::move(folder));  // a walker may still be reading below it
            complete = false;
            break;
        }
        const QString path = QString::fromUtf8(folder->path.data(), qsizetype(folder->path.size()));
        switch (folder->state) {
        case Folder::State::Skipped:
            sink_.folderSkipped(path, folder->error);
            continue;
        case Folder::State::Again:
            continue;
        case Folder::State::Listed:
            break;
        }
        if (keepBytes)
            sink_.folderBytes(folder->path);
        sink_.folderEntered(path);
        for (std::size_t i = 0; i < folder->found.size(); ++i) {
            if (stopped())
                break;  // nothing more after a stop, though more was read
            if (keepBytes)
                sink_.entryNameBytes(folder->foundNames[i]);
            sink_.entryFound(std::move(folder->found[i]));
        }
        // Depth first, in name order: the first sub-folder is reported next.
        for (auto it = folder->subfolders.rbegin(); it != folder->subfolders.rend(); ++it)
            order.push_back(std::move(*it));
    }
    // Folders on the stack belong to the list just dropped: the walkers must not touch them.
    // Release the list only after the walkers have stopped.
    endWalkers();
    return complete && !stopped();
}

}  // namespace

void resolveDetails(FoundEntry &entry, const QString &path) {
    if (entry.pending == FoundEntry::Pending::None)
        return;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0 && ::lstat(name.constData(), &st) != 0) {
        entry.pending = FoundEntry::Pending::None;  // gone since the walk: nothing more to know
        return;
    }
    if (entry.pending == FoundEntry::Pending::Status) {
        struct statvfs vfs;
        const bool readOnlyFs = ::statvfs(name.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
        entry.attributes = std::uint8_t((entry.attributes & Hidden) | statusAttributes(st, readOnlyFs));
        entry.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
        entry.modified = qint64(st.st_mtim.tv_sec);
    }
    entry.pending = FoundEntry::Pending::None;
    if (S_ISREG(st.st_mode) && archive_attribute::isSet(name.constData(), st))
        entry.attributes |= Archive;
    addNormal(entry.attributes);
}

bool walk(const SearchOptions &options, WalkSink &sink, const std::atomic<bool> &stop) {
    Walk walker(options, sink, stop);
    for (const QString &root : options.roots)
        if (!walker.walkRoot(root))
            return false;
    return !stop.load();
}

}  // namespace ru4::finder
