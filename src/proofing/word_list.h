#pragma once
// A word list of the checkers: a file of words in Windows-1250, one per line, each line ended
// by CR LF, kept sorted by the collation of the user's locale.
//
// In memory the words are kept in order in a tree of collation keys, so a new word goes in
// at its place in O(log n), and a hash set of the same keys answers look-ups in O(1). Writing
// goes through a temporary file renamed over the list, so a list on disk is always whole.

#include "proofing/collation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ru4::proofing {

class WordList {
public:
    explicit WordList(std::shared_ptr<const Collation> collation = Collation::forUser());
    // The key set points into the tree: a list moves, it is never copied.
    WordList(const WordList &) = delete;
    WordList &operator=(const WordList &) = delete;
    WordList(WordList &&) = default;
    WordList &operator=(WordList &&) = default;

    // What a new list file holds: an empty line, then "QV".
    static QByteArray initialFileBytes();

    // Replaces the words with the lines of a list file. Throws ru4::Error when it cannot be
    // read; the list is then unchanged.
    void load(const QString &path);
    // Replaces the words with the lines of bytes (CR, LF or CR LF end a line; a line end at
    // the end adds no empty line).
    void setFileBytes(const QByteArray &bytes);

    // True when a word equal to word (case ignored) is in the list.
    bool contains(QStringView word) const;

    // Puts word in at its place (after the words equal to it). The word is kept as the list
    // file will hold it: characters Windows-1250 lacks read as '?'.
    void add(const QString &word);

    qsizetype size() const { return static_cast<qsizetype>(byKey_.size()); }
    QStringList words() const;  // in order
    QByteArray fileBytes() const;

    // Writes the list through a temporary file renamed over path. Throws ru4::Error; a failed
    // write leaves the file on disk as it was.
    void save(const QString &path) const;

    // Creates path with the initial lines when it does not exist, then loads it. Throws
    // ru4::Error when the file cannot be created or read.
    void loadOrCreate(const QString &path);

private:
    void insert(QString word);

    std::shared_ptr<const Collation> collation_;
    std::multimap<std::string, QString> byKey_;
    // Views of the keys in byKey_ (node keys never move).
    std::unordered_set<std::string_view> keys_;
    mutable std::string scratch_;
};

}  // namespace ru4::proofing
