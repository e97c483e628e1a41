#pragma once
// A word list of the checkers: a file of words in Windows-1250, one per line, each line ended
// by CR LF, kept sorted by the collation of the user's locale.
//
// In memory a list costs about twice its file: the words stand as their Windows-1250 bytes in
// one block, in order (a file that is not in order is put in order when it is read), and an
// open-addressing table of 8-byte slots (the word's place and a 32-bit hash of its collation
// key) answers look-ups; a hit is confirmed by comparing the keys. Words added later are kept
// apart in a small tree of keys and merged into the order when the list is written. Writing
// goes through a temporary file renamed over the list, so a list on disk is always whole.
//
// A list holds at most maxBytes() bytes of words (the setting "pravopismax" in MB, default
// 256): a larger file is not read, and adding stops there with an error.

#include "proofing/collation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ru4::proofing {

class WordList {
public:
    static constexpr qint64 kDefaultMaxBytes = 256LL * 1024 * 1024;

    explicit WordList(std::shared_ptr<const Collation> collation = Collation::forUser());
    WordList(const WordList &) = delete;
    WordList &operator=(const WordList &) = delete;
    WordList(WordList &&) = default;
    WordList &operator=(WordList &&) = default;

    // What a new list file holds: an empty line, then "QV".
    static QByteArray initialFileBytes();

    // The bound of lists made from now on (the program sets it from its settings).
    static void setDefaultMaxBytes(qint64 bytes);
    static qint64 defaultMaxBytes();
    qint64 maxBytes() const { return maxBytes_; }
    void setMaxBytes(qint64 bytes) { maxBytes_ = bytes; }

    // Replaces the words with the lines of a list file. Throws ru4::Error when it cannot be
    // read or is larger than maxBytes(); the list is then unchanged.
    void load(const QString &path);
    // Replaces the words with the lines of bytes (CR, LF or CR LF end a line; a line end at
    // the end adds no empty line). Throws ru4::Error beyond maxBytes(); the list is unchanged.
    void setFileBytes(const QByteArray &bytes);

    // True when a word equal to word (case ignored) is in the list.
    bool contains(QStringView word) const;

    // Puts word in at its place (after the words equal to it). The word is kept as the list
    // file will hold it: characters Windows-1250 lacks read as '?'. Throws ru4::Error when the
    // list would grow beyond maxBytes().
    void add(const QString &word);

    qsizetype size() const { return count_; }
    QStringList words() const;  // in order
    QByteArray fileBytes() const;
    // The bytes the list takes in memory (its blocks, not the allocator's own overhead).
    qint64 memoryBytes() const;

    // Writes the list through a temporary file renamed over path. Throws ru4::Error; a failed
    // write leaves the file on disk as it was.
    void save(const QString &path) const;

    // Creates path with the initial lines when it does not exist, then loads it. Throws
    // ru4::Error when the file cannot be created or read.
    void loadOrCreate(const QString &path);

private:
    class Reader;
    friend class Reader;

    // Takes words (each ended by '\n') as the list, putting them in order.
    void adopt(std::string words, std::size_t count);
    std::uint32_t hashOf(const std::string &key) const;
    std::string keyAt(std::uint32_t offset) const;
    QString wordAt(std::uint32_t offset) const;
    void insertSlot(std::uint32_t offset, std::uint32_t hash);
    std::uint32_t placeInBase(const std::string &key) const;
    void growSlots(std::size_t words);
    // Calls f(offset) for every word in order.
    template <class F>
    void forEachInOrder(F &&f) const;

    std::shared_ptr<const Collation> collation_;
    qint64 maxBytes_;
    // The words, each followed by '\n'; [0, baseEnd_) is in order, the rest was added.
    std::string words_;
    std::size_t baseEnd_ = 0;
    // Every 8th word of the ordered part, for finding a place in it.
    std::vector<std::uint32_t> marks_;
    // The words added since reading, by key (equal keys in the order they came), each with
    // the place in the ordered part it goes before.
    struct Added {
        std::uint32_t offset;
        std::uint32_t place;
    };
    std::multimap<std::string, Added> added_;
    // Slots: 0 is empty, else (offset + 1) << 32 | hash.
    std::vector<std::uint64_t> slots_;
    qsizetype count_ = 0;
    mutable std::string scratch_;
};

}  // namespace ru4::proofing
