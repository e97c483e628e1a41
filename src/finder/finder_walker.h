#pragma once
// The file finder's folder walk: which folders it enters, which entries it reports and with
// what attributes. The walk itself is synchronous; FinderSearch runs it on a worker thread for
// the window, ru4tool runs it directly.
//
// Attributes follow the finder's attribute boxes (each box's tag is the bit):
//   read-only  the user may not write the file (root: no write permission bit at all), or it
//              lies on a read-only file system
//   hidden     the name starts with "."
//   system     neither a regular file nor a folder: devices, sockets, pipes, broken links
//   directory  a folder (a link to a folder is reported as a folder but never entered)
//   archive    changed since the last backup, as the tab bundle archive keeps it
//   normal     none of read-only, hidden, system, directory and archive

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ru4::finder {

enum Attribute : std::uint8_t {
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    VolumeID = 8,
    Directory = 16,
    Archive = 32,
    SymLink = 64,
    Normal = 128,
};

// Which attributes a reported entry must have and which it must not have; an attribute in
// neither set does not matter.
struct AttributeFilter {
    std::uint8_t required = 0;
    std::uint8_t rejected = 0;

    enum class Interest { Ignore, Required, Rejected };
    void set(Attribute attribute, Interest interest);
    Interest interest(Attribute attribute) const;
    bool accepts(std::uint8_t attributes) const {
        return (attributes & required) == required && (attributes & rejected) == 0;
    }
};

struct SearchOptions {
    QStringList roots;  // folders to search
    QStringList masks;  // name masks with * and ?; none: every name
    bool includeSubDirectories = true;
    bool includeHiddenSubDirs = false;
    bool caseSensitive = false;
    // Last change on or after the first day, and on or before the last day (local time).
    std::optional<QDate> changedAfter;
    std::optional<QDate> changedBefore;
    std::optional<qint64> minSize;
    std::optional<qint64> maxSize;
    AttributeFilter attributes;
    // Reading a file's status and extended attributes costs a system call each, more than the
    // rest of the walk together. With this set, what no filter needs is left for the reader of
    // the entry (see pending and resolveDetails): a list reads it for the rows it shows.
    bool detailsOnDemand = false;
};

// One reported entry.
struct FoundEntry {
    QString name;
    qint64 size = 0;
    qint64 modified = 0;  // seconds since the epoch
    std::uint8_t attributes = 0;
    // What detailsOnDemand left unread: nothing; the archive attribute (and so "normal");
    // or also the size, time, read-only and system attributes.
    enum class Pending : std::uint8_t { None, Archive, Status };
    Pending pending = Pending::None;
};

// Reads what was left pending of the entry at path.
void resolveDetails(FoundEntry &entry, const QString &path);

// Receives the walk's events in order: a folder is entered before its entries are reported.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    // folder ends in "/".
    virtual void folderEntered(const QString &folder) = 0;
    virtual void entryFound(FoundEntry &&entry) = 0;
    // A folder that could not be read is skipped; errorNumber is the system's error.
    virtual void folderSkipped(const QString &folder, int errorNumber) = 0;
    // The same folder and name as the file system's bytes (the texts above are decoded as
    // UTF-8), told just before folderEntered and entryFound when wantsBytes says so.
    virtual bool wantsBytes() const { return false; }
    virtual void folderBytes(const std::string &) {}
    virtual void entryNameBytes(const std::string &) {}
};

// Walks every root in order, depth first, the entries of a folder in byte order of their
// names. Symbolic links are never followed into folders, and a folder reached twice (bind
// mounts, a root inside another root) is walked once. Returns false when stop was set.
bool walk(const SearchOptions &options, WalkSink &sink, const std::atomic<bool> &stop);

// The name masks of a ";"-separated list ("*.txt;*.rtf"). Matching follows the usual rules
// of file masks: "*" any run of characters, "?" one character, "*.*" every name.
class MaskList {
public:
    MaskList(const QStringList &masks, bool caseSensitive);
    bool matches(const char *name, std::size_t length) const;
    bool matches(const QString &name) const;

private:
    struct Mask {
        std::string bytes;  // UTF-8, folded to lower case when not case-sensitive and ASCII
        std::u32string text;  // for names and masks beyond ASCII
        bool ascii = true;
        bool all = false;
    };
    std::vector<Mask> masks_;
    bool caseSensitive_;
    bool any_ = false;
};

QStringList splitList(const QString &text);  // at ";", blanks trimmed, empty parts dropped

// Removes "." components and resolves ".." against the component before it, without looking
// at the disk; "/" stays "/", a relative path keeps its leading "..".
QString normalisePath(const QString &path);
// Each ";"-separated root normalised; the result joined with ";" again.
QString normaliseRootList(const QString &text);

// A size text: a decimal integer or a hexadecimal one introduced by "$" (64 bits, signed).
std::optional<qint64> parseSizeText(const QString &text);

// "rahs" with "-" for each attribute the entry lacks.
QString attributeLetters(std::uint8_t attributes);

}  // namespace ru4::finder
