#include "finder/finder_walker.h"

#include "platform/files/archive_attribute.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include <dirent.h>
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

class Walker {
public:
    Walker(const SearchOptions &o, WalkSink &sink, const std::atomic<bool> &stop)
        : o_(o), sink_(sink), stop_(stop), masks_(o.masks, o.caseSensitive) {
        if (o.changedAfter)
            after_ = o.changedAfter->startOfDay().toSecsSinceEpoch();
        if (o.changedBefore)
            before_ = o.changedBefore->addDays(1).startOfDay().toSecsSinceEpoch();
        const std::uint8_t wanted = o.attributes.required | o.attributes.rejected;
        archiveFirst_ = (wanted & (Archive | Normal)) != 0;
        archiveLater_ = o.detailsOnDemand && !archiveFirst_;
        statusLater_ = archiveLater_ && !o.minSize && !o.maxSize && !o.changedAfter && !o.changedBefore &&
                       (wanted & ReadOnly) == 0;
    }

    bool walkRoot(const QString &root);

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
    void report(int dirFd, const std::string &folder, const DirEntry &e, bool readOnlyFs);

    const SearchOptions &o_;
    WalkSink &sink_;
    const std::atomic<bool> &stop_;
    MaskList masks_;
    qint64 after_ = std::numeric_limits<qint64>::min();
    qint64 before_ = std::numeric_limits<qint64>::max();
    bool archiveFirst_ = false;
    bool archiveLater_ = false;
    bool statusLater_ = false;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::unordered_map<dev_t, bool> readOnlyFs_;
};

void Walker::report(int dirFd, const std::string &folder, const DirEntry &e, bool readOnlyFs) {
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
    if (statusLater_ && (e.type == DT_REG || e.type == DT_DIR)) {
        // The listing tells all that the filter asks about; the rest is read when wanted.
        if (!filter.accepts(attributes))
            return;
        sink_.entryFound(FoundEntry{QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), 0, 0, attributes,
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
    if (modified < after_ || modified >= before_)
        return;

    bool pending = false;
    const auto withArchive = [&] {
        if (!isFile)
            return;
        if (archiveLater_) {
            pending = true;
            return;
        }
        const std::string path = folder + e.name;
        if (archive_attribute::isSet(path.c_str(), st))
            attributes |= Archive;
    };
    const auto withNormal = [&] {
        if (!pending)
            addNormal(attributes);
    };
    if (archiveFirst_) {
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
    sink_.entryFound(
        FoundEntry{QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), size, modified, attributes,
                   pending ? FoundEntry::Pending::Archive : FoundEntry::Pending::None});
}

bool Walker::walkRoot(const QString &root) {
    std::vector<std::string> pending;
    pending.push_back(QFile::encodeName(root).toStdString());
    bool first = true;
    std::vector<DirEntry> entries;
    std::vector<std::string> subfolders;
    while (!pending.empty()) {
        if (stop_.load(std::memory_order_relaxed))
            return false;
        std::string path = std::move(pending.back());
        pending.pop_back();
        std::string folder = path;
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        // A root given as a link is followed; below it, links are never entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (first ? 0 : O_NOFOLLOW);
        first = false;
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0) {
            sink_.folderSkipped(QString::fromUtf8(folder.data(), qsizetype(folder.size())), errno);
            continue;
        }
        struct stat dirStat;
        if (::fstat(fd, &dirStat) != 0 || !visited_.emplace(dirStat.st_dev, dirStat.st_ino).second) {
            ::close(fd);
            continue;
        }
        const bool readOnlyFs = readOnlyFileSystem(fd, dirStat.st_dev);
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            sink_.folderSkipped(QString::fromUtf8(folder.data(), qsizetype(folder.size())), error);
            continue;
        }
        sink_.folderEntered(QString::fromUtf8(folder.data(), qsizetype(folder.size())));

        entries.clear();
        errno = 0;
        while (const dirent *d = ::readdir(dir)) {
            const char *n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            entries.push_back(DirEntry{n, d->d_type});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });

        const int dirFd = ::dirfd(dir);
        subfolders.clear();
        std::size_t done = 0;
        for (DirEntry &e : entries) {
            if ((++done & 255) == 0 && stop_.load(std::memory_order_relaxed)) {
                ::closedir(dir);
                return false;
            }
            if (e.type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(dirFd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    e.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
            }
            if (e.type == DT_DIR && o_.includeSubDirectories && (e.name[0] != '.' || o_.includeHiddenSubDirs))
                subfolders.push_back(folder + e.name);
            if (masks_.matches(e.name.data(), e.name.size()))
                report(dirFd, folder, e, readOnlyFs);
        }
        ::closedir(dir);
        // Depth first, in name order: the first sub-folder is walked next.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    return true;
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
    Walker walker(options, sink, stop);
    for (const QString &root : options.roots)
        if (!walker.walkRoot(root))
            return false;
    return !stop.load();
}

}  // namespace ru4::finder
