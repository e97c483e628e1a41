/*
 * Holds a word list as one block of code page bytes, each word ended by '\n', with an
 * open-addressing hash table over the words' collation keys. load and setFileBytes pass bytes
 * through Reader, which splits lines and enforces the byte bound. adopt then sorts the block by
 * collation key if needed, builds the table and keeps the offset of every 8th word as a mark. add
 * appends to the block's tail and files the word in added_ with the place in the sorted part it
 * goes before. forEachInOrder merges the two parts whenever words() or fileBytes() walk the list.
 */
#include "proofing/word_list.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string_view>

namespace ru4::proofing {

namespace {

// Word places are 32-bit offsets into the block of words.
constexpr qint64 kOffsetLimit = 0xFFFF'FFF0LL;
// With a mark every 8 words, placeInBase scans at most 8 words past the mark it starts from.
constexpr std::size_t kMarkEvery = 8;

// Shared by all lists and read once when each list is made; being atomic, it can be set from
// another thread without a data race.
std::atomic<qint64> &defaultLimit() {
    static std::atomic<qint64> limit{WordList::kDefaultMaxBytes};
    return limit;
}

QString cannotCreate(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

// Shown in whole MB, rounded down.
QString tooLarge(qint64 limit) {
    return QStringLiteral("The word list holds more than %1 MB of words, the most a list may hold "
                          "(setting \"pravopismax\").")
        .arg(limit / (1024 * 1024));
}

// Maps a hash into [0, capacity) by multiplying and keeping the high 32 bits instead of taking a
// remainder; e.g. hash 0x80000000 with 100 slots gives slot 50.
std::size_t slotIndex(std::uint32_t hash, std::size_t capacity) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * capacity) >> 32);
}

// Room for words at a load of at most 0.7.
std::size_t capacityFor(std::size_t words) { return std::max<std::size_t>(16, words + words * 3 / 7 + 1); }

}  // namespace

// Cuts bytes into lines and appends each as a word ended by '\n'.
class WordList::Reader {
public:
    // Whatever maxBytes_ says, the block may never pass kOffsetLimit.
    explicit Reader(qint64 limit) : limit_(std::min(limit, kOffsetLimit)) {}
    // The words take at most the file's bytes: one block from the start, never regrown.
    void reserve(qint64 bytes) { words_.reserve(static_cast<std::size_t>(std::clamp<qint64>(bytes, 0, limit_) + 1)); }

    // A CR LF pair ends one line: the LF right after a CR is skipped, even across two calls,
    // because afterCr_ survives between buffers. Any other CR or LF ends a line, so empty lines
    // become empty words; e.g. "a\r\n\r\nb" gives "a", "" and "b".
    void feed(const char *data, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n' && afterCr_) {
                afterCr_ = false;
                continue;
            }
            afterCr_ = c == '\r';
            if (c == '\r' || c == '\n') {
                endLine();
            } else {
                words_.push_back(c);
                open_ = true;
            }
        }
        // Checked once per buffer, so the block may pass the bound by up to one buffer before the
        // error is thrown.
        if (static_cast<qint64>(words_.size()) > limit_)
            throw Error(tooLarge(limit_));
    }
    std::string finish() {
        // A last line without a line end still counts as a word; a trailing line end adds none,
        // because open_ is then false.
        if (open_)
            endLine();
        if (static_cast<qint64>(words_.size()) > limit_)
            throw Error(tooLarge(limit_));
        return std::move(words_);
    }
    std::size_t count() const { return count_; }

private:
    void endLine() {
        words_.push_back('\n');
        open_ = false;
        ++count_;
    }
    qint64 limit_;
    std::string words_;
    std::size_t count_ = 0;
    bool afterCr_ = false;
    bool open_ = false;
};

WordList::WordList(std::shared_ptr<const Collation> collation)
    : collation_(std::move(collation)), maxBytes_(defaultLimit().load()) {}

QByteArray WordList::initialFileBytes() { return QByteArrayLiteral("\r\nQV\r\n"); }

// Zero or a negative value falls back to kDefaultMaxBytes.
void WordList::setDefaultMaxBytes(qint64 bytes) { defaultLimit() = bytes > 0 ? bytes : kDefaultMaxBytes; }
qint64 WordList::defaultMaxBytes() { return defaultLimit().load(); }

// Folds the library's hash into 32 bits by XOR of its halves; these 32 bits are what a slot stores
// beside the offset.
std::uint32_t WordList::hashOf(const std::string &key) const {
    const std::size_t h = std::hash<std::string_view>{}(std::string_view(key));
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

// offset must be the start of a word; memchr then always finds a '\n', since every word in the
// block is ended by one.
QString WordList::wordAt(std::uint32_t offset) const {
    const char *start = words_.data() + offset;
    const char *end = static_cast<const char *>(std::memchr(start, '\n', words_.size() - offset));
    return codepage::fromAnsi(start, end - start);
}

// The key is rebuilt from the stored bytes on each call: slots keep only the hash, so each probe
// whose hash matches costs one conversion and collation.
std::string WordList::keyAt(std::uint32_t offset) const {
    std::string key;
    collation_->key(wordAt(offset), key);
    return key;
}

// Linear probing with wrap-around; the loop ends because growSlots keeps free slots. The offset is
// stored plus 1, so the word at offset 0 is never taken for the empty slot 0.
void WordList::insertSlot(std::uint32_t offset, std::uint32_t hash) {
    std::size_t i = slotIndex(hash, slots_.size());
    while (slots_[i] != 0)
        i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i] = (static_cast<std::uint64_t>(offset) + 1) << 32 | hash;
}

// Rebuilds only when words would pass 0.8 of the slots; e.g. 100 slots hold 80 words, and the 81st
// makes capacityFor(81) = 116 slots. Old entries are moved by their stored hash, with no keys
// recomputed.
void WordList::growSlots(std::size_t words) {
    if (!slots_.empty() && words * 10 <= slots_.size() * 8)
        return;
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(capacityFor(words), 0);
    for (const std::uint64_t s : old)
        if (s != 0)
            insertSlot(static_cast<std::uint32_t>((s >> 32) - 1), static_cast<std::uint32_t>(s));
}

void WordList::load(const QString &path) {
    // Only a regular file is read: a device or a pipe named as a list never ends or blocks.
    QFile file;
    ErrorArgument problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(ErrorKey::CannotOpenFile, path, problem);
    // A list takes its file's bytes less the line ends: a larger file is refused unread.
    const qint64 limit = std::min(maxBytes_, kOffsetLimit);
    if (file.size() > limit + limit / 4 + 1024)
        throw Error(ErrorKey::CannotOpenFile, path, tooLarge(limit));
    Reader reader(limit);
    // One allocation covers the whole block, because a word's bytes never outnumber the file's.
    reader.reserve(file.size());
    std::vector<char> buffer(1 << 16);
    std::string words;
    for (;;) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n < 0)
            throw Error(ErrorKey::CannotReadFile, path, file.errorString());
        // Reader's errors are wrapped so that they name the file. The members are only touched by
        // adopt, after reading succeeds, so a failure leaves the list as it was.
        try {
            if (n == 0) {
                words = reader.finish();
                break;
            }
            reader.feed(buffer.data(), n);
        } catch (const Error &e) {
            throw Error(ErrorKey::CannotOpenFile, path, e);
        }
    }
    adopt(std::move(words), reader.count());
}

void WordList::setFileBytes(const QByteArray &bytes) {
    // Here Reader's errors pass through as they are, without a file name.
    Reader reader(maxBytes_);
    reader.feed(bytes.constData(), bytes.size());
    std::string words = reader.finish();
    adopt(std::move(words), reader.count());
}

// Keys are made in file order, and while each key is not smaller than the one before, the table is
// filled in the same pass. At the first descent ordered turns false, the remaining words are
// skipped, and the block is sorted instead.
void WordList::adopt(std::string words, std::size_t count) {
    // Keys of the words as they stand; in order unless one is smaller than the one before.
    std::vector<std::uint64_t> table(capacityFor(count), 0);
    bool ordered = true;
    std::string key, previous;
    const auto put = [&](std::uint32_t offset, const std::string &k) {
        const std::uint32_t hash = hashOf(k);
        std::size_t i = slotIndex(hash, table.size());
        while (table[i] != 0)
            i = i + 1 == table.size() ? 0 : i + 1;
        table[i] = (static_cast<std::uint64_t>(offset) + 1) << 32 | hash;
    };
    const auto forEachWord = [&words](auto &&f) {
        std::size_t at = 0;
        while (at < words.size()) {
            const std::size_t end = words.find('\n', at);
            f(static_cast<std::uint32_t>(at), std::string_view(words.data() + at, end - at));
            at = end + 1;
        }
    };
    forEachWord([&](std::uint32_t offset, std::string_view word) {
        if (!ordered)
            return;
        collation_->key(codepage::fromAnsi(word.data(), static_cast<qsizetype>(word.size())), key);
        if (offset > 0 && previous > key)
            ordered = false;
        if (ordered)
            put(offset, key);
        // Swapping reuses both strings' buffers for the next word.
        previous.swap(key);
    });
    if (!ordered) {
        // Put in order once, in little room: first by the key's first four bytes and the
        // place in the file (one 64-bit number a word), then words of equal beginnings by
        // their whole keys; equal keys keep the order of the file.
        std::vector<std::uint64_t>().swap(table);
        std::vector<std::uint64_t> order;
        order.reserve(count);
        forEachWord([&](std::uint32_t offset, std::string_view word) {
            collation_->key(codepage::fromAnsi(word.data(), static_cast<qsizetype>(word.size())), key);
            // The first four key bytes, padded with zeros, are packed first byte highest, so
            // comparing the numbers compares the prefixes byte by byte; e.g. key bytes 0x12 0x34
            // give 0x12340000. The low half holds the offset, which breaks ties in file order.
            std::uint32_t prefix = 0;
            for (std::size_t i = 0; i < 4; ++i)
                prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
            order.push_back(static_cast<std::uint64_t>(prefix) << 32 | offset);
        });
        std::sort(order.begin(), order.end());
        std::string sorted;
        sorted.reserve(words.size());
        std::vector<std::pair<std::string, std::uint32_t>> run;
        // Each run of equal prefixes is sorted by whole keys; the run starts in offset order, so
        // stable_sort keeps file order among equal keys.
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i + 1;
            while (j < order.size() && order[j] >> 32 == order[i] >> 32)
                ++j;
            run.clear();
            for (std::size_t k = i; k < j; ++k) {
                const auto offset = static_cast<std::uint32_t>(order[k]);
                const std::size_t end = words.find('\n', offset);
                collation_->key(codepage::fromAnsi(words.data() + offset, static_cast<qsizetype>(end - offset)), key);
                run.emplace_back(key, offset);
            }
            std::stable_sort(run.begin(), run.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[k, offset] : run) {
                const std::size_t end = words.find('\n', offset);
                // Each word is copied together with its '\n'.
                sorted.append(words, offset, end - offset + 1);
            }
            i = j;
        }
        std::vector<std::uint64_t>().swap(order);
        words.swap(sorted);
        std::string().swap(sorted);
        // The places changed: the table is made again.
        table.assign(capacityFor(count), 0);
        forEachWord([&](std::uint32_t offset, std::string_view word) {
            collation_->key(codepage::fromAnsi(word.data(), static_cast<qsizetype>(word.size())), key);
            put(offset, key);
        });
    }
    // Marks hold the first word and every 8th after it.
    std::vector<std::uint32_t> marks;
    std::size_t n = 0;
    forEachWord([&](std::uint32_t offset, std::string_view) {
        if (n++ % kMarkEvery == 0)
            marks.push_back(offset);
    });
    // The block is shrunk only when its spare room is more than an eighth of its size plus 4 KiB,
    // as after a reserve for a file with CR LF ends.
    if (words.capacity() - words.size() > words.size() / 8 + 4096)
        words.shrink_to_fit();
    // Members change only from here on, so a throw earlier leaves the list untouched; every word
    // now belongs to the ordered part and added_ is emptied.
    words_ = std::move(words);
    baseEnd_ = words_.size();
    marks_ = std::move(marks);
    added_.clear();
    slots_ = std::move(table);
    count_ = static_cast<qsizetype>(count);
}

bool WordList::contains(QStringView word) const {
    // No table means nothing has been loaded or added.
    if (slots_.empty())
        return false;
    // scratch_ is reused for the key, so this const method still writes a member.
    collation_->key(word, scratch_);
    const std::uint32_t hash = hashOf(scratch_);
    std::size_t i = slotIndex(hash, slots_.size());
    for (std::uint64_t s; (s = slots_[i]) != 0; i = i + 1 == slots_.size() ? 0 : i + 1)
        if (static_cast<std::uint32_t>(s) == hash && keyAt(static_cast<std::uint32_t>((s >> 32) - 1)) == scratch_)
            return true;
    return false;
}

void WordList::add(const QString &word) {
    // A word the code page cannot hold is replaced by its round trip through it, so the stored
    // word equals what a later read of the file gives.
    QString stored = codepage::representable(word) ? word : codepage::fromAnsi(codepage::toAnsi(word));
    // A word is one line of the file.
    stored.replace(u'\r', u'?').replace(u'\n', u'?');
    const QByteArray bytes = codepage::toAnsi(stored);
    const qint64 limit = std::min(maxBytes_, kOffsetLimit);
    // The +1 is the word's '\n'; e.g. with 10 bytes left below the limit, a word may take at most
    // 9 bytes.
    if (static_cast<qint64>(words_.size()) + bytes.size() + 1 > limit)
        throw Error(tooLarge(limit));
    std::string key;
    collation_->key(stored, key);
    // Room is made before inserting, so the probe in insertSlot finds a free slot.
    growSlots(static_cast<std::size_t>(count_) + 1);
    const auto offset = static_cast<std::uint32_t>(words_.size());
    words_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    words_.push_back('\n');
    insertSlot(offset, hashOf(key));
    // Found before insertion into added_, so forEachInOrder knows which ordered words come before
    // this one.
    const std::uint32_t place = placeInBase(key);
    // A multimap puts a key equal to others after them.
    added_.emplace(std::move(key), Added{offset, place});
    ++count_;
}

std::uint32_t WordList::placeInBase(const std::string &key) const {
    // The first word of the ordered part after the words equal to key: from the last mark
    // not after key, one word at a time.
    const auto mark = std::upper_bound(marks_.begin(), marks_.end(), key,
                                       [this](const std::string &k, std::uint32_t m) { return k < keyAt(m); });
    // A key before every mark, or no marks at all, scans from the start of the block.
    std::size_t place = mark == marks_.begin() ? 0 : *(mark - 1);
    // The scan stops at the first word whose key is greater, or at baseEnd_ when the key comes
    // after every ordered word.
    while (place < baseEnd_ && keyAt(static_cast<std::uint32_t>(place)) <= key)
        place = words_.find('\n', place) + 1;
    return static_cast<std::uint32_t>(place);
}

// Merges the ordered part with added_ in one forward pass: before each added word, the ordered
// words ahead of its place are emitted. An added word therefore follows ordered words equal to it,
// and added words with equal keys come out in the order they came.
template <class F>
void WordList::forEachInOrder(F &&f) const {
    const auto next = [this](std::size_t at) { return words_.find('\n', at) + 1; };
    std::size_t at = 0;
    // Places only grow with the keys.
    for (const auto &[key, word] : added_) {
        for (; at < word.place; at = next(at))
            f(static_cast<std::uint32_t>(at));
        f(word.offset);
    }
    for (; at < baseEnd_; at = next(at))
        f(static_cast<std::uint32_t>(at));
}

QStringList WordList::words() const {
    QStringList out;
    out.reserve(size());
    forEachInOrder([&](std::uint32_t offset) { out << wordAt(offset); });
    return out;
}

// Every word ends with CR LF, the last too; the reserve is exact, one byte more per word than the
// '\n' words_ already counts.
QByteArray WordList::fileBytes() const {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(words_.size()) + size());
    forEachInOrder([&](std::uint32_t offset) {
        const std::size_t end = words_.find('\n', offset);
        out.append(words_.data() + offset, static_cast<qsizetype>(end - offset));
        out.append("\r\n", 2);
    });
    return out;
}

// Capacities are counted, not sizes; each added_ entry is charged its key's capacity plus a flat
// 64 bytes for its tree node.
qint64 WordList::memoryBytes() const {
    qint64 bytes = static_cast<qint64>(words_.capacity() + marks_.capacity() * sizeof(std::uint32_t) +
                                       slots_.capacity() * sizeof(std::uint64_t));
    for (const auto &[key, offset] : added_)
        bytes += static_cast<qint64>(key.capacity() + 64);
    return bytes;
}

void WordList::save(const QString &path) const {
    // QSaveFile writes to a temporary file and renames it over path on commit; if it is destroyed
    // without a commit, the temporary file is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreate(path, file.errorString()));
    const QByteArray bytes = fileBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(cannotCreate(path, file.errorString()));
}

void WordList::loadOrCreate(const QString &path) {
    // An existing file is left as it is; a new one is then read through load like any other.
    if (!QFile::exists(path)) {
        QSaveFile file(path);
        const QByteArray bytes = initialFileBytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Error(cannotCreate(path, file.errorString()));
    }
    load(path);
}

}  // namespace ru4::proofing
