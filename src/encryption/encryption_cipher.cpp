#include "encryption/encryption_cipher.h"

#include "platform/codepage/codepage.h"
#include "platform/files/regular_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace ru4::encryption {

namespace {

// ---------------------------------------------------------------------------------------------
// Sealed format

constexpr unsigned char kVersion = 1;
constexpr int kAdSize = 42;          // magic, version, algorithm, limits, salt
constexpr int kSaltOffset = 26;
constexpr int kStreamHeaderOffset = 42;
static_assert(crypto_pwhash_SALTBYTES == 16);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24);
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == kChunkOverhead);
static_assert(kStreamHeaderOffset + crypto_secretstream_xchacha20poly1305_HEADERBYTES == kHeaderSize);

// Chunks handled per read and write: small enough that a block stays in the processor's
// caches between reading, the cipher and writing.
constexpr std::size_t kChunksPerBlock = 4;
constexpr std::size_t kPlainBlock = kChunksPerBlock * kChunkSize;
constexpr std::size_t kSealedBlock = kChunksPerBlock * (kChunkSize + kChunkOverhead);

// What a file may ask of the key derivation. The header comes from the file, so its limits are
// bounded: a changed or made-up header must not make the program take gigabytes or hours.
constexpr std::uint64_t kMaxOperations = 4 * crypto_pwhash_OPSLIMIT_SENSITIVE;
constexpr std::uint64_t kMaxMemory = crypto_pwhash_MEMLIMIT_SENSITIVE;

// ---------------------------------------------------------------------------------------------
// Old format

// The key is kept as the password repeated to at least this many bytes, so that a run of text
// is shifted in long stretches rather than byte by byte with a wrap test each time.
constexpr std::size_t kKeyStretch = 4096;
// The source is read in pieces of this size.
constexpr std::size_t kPiece = std::size_t(64) << 10;

constexpr std::uint64_t kHigh = 0x8080808080808080ull;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Eight byte-wise additions modulo 256 at once: the low seven bits of each byte are added
// without carrying into the next byte, the top bit is the exclusive or of the three top bits.
inline std::uint64_t addBytes(std::uint64_t a, std::uint64_t b) {
    return ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
}

void shift(const unsigned char *src, const unsigned char *key, unsigned char *dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, src + i, 8);
        std::memcpy(&b, key + i, 8);
        a = addBytes(a, b);
        std::memcpy(dst + i, &a, 8);
    }
    for (; i < n; ++i)
        dst[i] = static_cast<unsigned char>(src[i] + key[i]);
}

// True when one of the eight bytes of x equals b.
inline bool hasByte(std::uint64_t x, unsigned char b) {
    const std::uint64_t v = x ^ (kOnes * b);
    return ((v - kOnes) & ~v & kHigh) != 0;
}

inline bool hasBreakWord(std::uint64_t w) { return hasByte(w, '\n') || hasByte(w, '\r') || hasByte(w, 26); }

// Bytes that are not line content when reading text: LF ends a line, CR is dropped (alone or
// before LF), 26 ends the input.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t['\n'] = t['\r'] = t[26] = true;
    return t;
}();

// True when one of the n bytes would read as a break or the end in the old format.
bool hasBreakByte(const unsigned char *p, std::size_t n) {
    std::size_t i = 0;
    for (std::uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (hasBreakWord(w))
            return true;
    }
    for (; i < n; ++i)
        if (kSpecial[p[i]])
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

void sodiumReady() {
    // Safe to call from any thread, any number of times; fails only without a source of
    // randomness, which the salt needs.
    if (::sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

// The old format's password bytes: the Windows-1250 form of the password text.
class LegacyPassword {
public:
    explicit LegacyPassword(const Secret &password) {
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(password.data()), qsizetype(password.size()));
        bytes_ = codepage::toAnsi(text);
        wipe(text);
    }
    ~LegacyPassword() { wipe(bytes_); }
    QByteArrayView bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

struct Identity {
    dev_t dev;
    ino_t ino;
};

std::optional<Identity> identityOf(const QString &path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

void put64(unsigned char *p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t get64(const unsigned char *p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Reads until n bytes are in or the file ends; returns the count, or -1 with errno set.
ssize_t readFull(int fd, unsigned char *buffer, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buffer + got, n - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += std::size_t(r);
    }
    return ssize_t(got);
}

// The state of one run: the open files, the result and the progress.
class Run {
public:
    Run(const Request &request, Result &result, QSaveFile &target, int source)
        : request_(request), result_(result), target_(target), source_(source) {}

    Outcome sealedEncrypt();
    Outcome sealedDecrypt();
    Outcome legacyEncrypt();
    Outcome legacyDecrypt();

private:
    bool cancelled() const { return request_.cancel && request_.cancel->load(std::memory_order_relaxed); }
    void report() {
        const int percent = progressPercent(result_.count, result_.size);
        if (percent != shown_) {
            shown_ = percent;
            result_.percent = percent;
            if (request_.progress)
                request_.progress(percent);
        }
    }
    Outcome readFailed() {
        result_.error = systemError(errno);
        return Outcome::ReadFailed;
    }
    // Writes all n bytes. A write that stops short (the disk filled up part way) is tried again
    // for the rest, which then fails with the system's reason.
    bool write(const void *data, std::size_t n) {
        const char *p = static_cast<const char *>(data);
        while (n > 0) {
            const qint64 done = target_.write(p, qint64(n));
            if (done <= 0) {
                result_.error = target_.errorString();
                return false;
            }
            p += done;
            n -= std::size_t(done);
        }
        return true;
    }
    // Derives the key into key[crypto_secretstream_xchacha20poly1305_KEYBYTES].
    bool deriveKey(unsigned char *key, const unsigned char *salt, std::uint64_t operations, std::uint64_t memory);

    const Request &request_;
    Result &result_;
    QSaveFile &target_;
    int source_;
    int shown_ = -1;
};

bool Run::deriveKey(unsigned char *key, const unsigned char *salt, std::uint64_t operations, std::uint64_t memory) {
    QElapsedTimer timer;
    timer.start();
    const Secret &password = *request_.password;
    const int rc = ::crypto_pwhash(key, crypto_secretstream_xchacha20poly1305_KEYBYTES,
                                   reinterpret_cast<const char *>(password.data()), password.size(), salt,
                                   operations, std::size_t(memory), crypto_pwhash_ALG_ARGON2ID13);
    result_.keySeconds = double(timer.nsecsElapsed()) / 1e9;
    if (rc != 0)
        result_.error = QStringLiteral("Argon2id needs %1 MiB of memory").arg(memory >> 20);
    return rc == 0;
}

// A secretstream state that is wiped when it goes.
struct StreamState {
    crypto_secretstream_xchacha20poly1305_state state;
    ~StreamState() { ::sodium_memzero(&state, sizeof state); }
};

struct Key {
    unsigned char bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    ~Key() { ::sodium_memzero(bytes, sizeof bytes); }
};

// The sealed format's reading and writing run on a helper thread while the cipher works on the
// block between them: block n + 1 is read and block n - 1 written while block n is sealed or
// opened, so the cipher's time hides behind the copying to and from the disk.
class Background {
public:
    Background() : thread_([this] { loop(); }) {}
    ~Background() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void start(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            done_ = false;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_; });
            if (stop_)
                return;
            auto job = std::move(job_);
            job_ = nullptr;
            lock.unlock();
            job();
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::function<void()> job_;
    bool done_ = true;
    bool stop_ = false;
    std::thread thread_;
};

// The helper's part of one step: write what the previous step made, then read the next block.
struct IoStep {
    const unsigned char *output = nullptr;
    std::size_t outputSize = 0;
    unsigned char *input = nullptr;  // null: nothing more to read
    std::size_t inputSize = 0;
    // Results
    bool written = true;
    ssize_t got = 0;
    int readError = 0;
};

Outcome Run::sealedEncrypt() {
    result_.format = Format::Sealed;
    unsigned char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    header[8] = kVersion;
    header[9] = static_cast<unsigned char>(crypto_pwhash_ALG_ARGON2ID13);
    put64(header + 10, request_.cost.operations);
    put64(header + 18, request_.cost.memory);
    ::randombytes_buf(header + kSaltOffset, crypto_pwhash_SALTBYTES);

    StreamState stream;
    {
        Key key;
        if (!deriveKey(key.bytes, header + kSaltOffset, request_.cost.operations, request_.cost.memory))
            return Outcome::KeyFailed;
        ::crypto_secretstream_xchacha20poly1305_init_push(&stream.state, header + kStreamHeaderOffset, key.bytes);
    }
    if (cancelled())
        return Outcome::Cancelled;
    if (!write(header, sizeof header))
        return Outcome::WriteFailed;

    std::vector<unsigned char> in[2] = {std::vector<unsigned char>(kPlainBlock), std::vector<unsigned char>(kPlainBlock)};
    std::vector<unsigned char> out[2] = {std::vector<unsigned char>(kSealedBlock),
                                         std::vector<unsigned char>(kSealedBlock)};
    ssize_t got = readFull(source_, in[0].data(), kPlainBlock);
    if (got < 0)
        return readFailed();
    Background helper;
    IoStep step;
    std::size_t pending = 0;  // bytes of out[1 - cur] not yet written
    bool first = true;
    for (int cur = 0;; cur = 1 - cur) {
        const std::size_t n = std::size_t(got);
        // A short block is the last one; a full one may be followed by nothing, which then
        // gives an empty final chunk.
        const bool ended = n < kPlainBlock;
        step = IoStep{out[1 - cur].data(), pending, ended ? nullptr : in[1 - cur].data(), kPlainBlock};
        helper.start([this, &step] {
            step.written = write(step.output, step.outputSize);
            if (step.written && step.input) {
                step.got = readFull(source_, step.input, step.inputSize);
                step.readError = errno;
            }
        });
        std::size_t o = 0;
        std::size_t i = 0;
        do {
            const std::size_t len = std::min<std::size_t>(kChunkSize, n - i);
            const bool last = ended && i + len == n;
            unsigned long long written = 0;
            ::crypto_secretstream_xchacha20poly1305_push(
                &stream.state, out[cur].data() + o, &written, in[cur].data() + i, len, first ? header : nullptr,
                first ? kAdSize : 0,
                last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
            first = false;
            o += std::size_t(written);
            i += len;
        } while (i < n);
        helper.wait();
        if (!step.written)
            return Outcome::WriteFailed;
        if (step.input && step.got < 0) {
            errno = step.readError;
            return readFailed();
        }
        result_.count += std::int64_t(n);
        report();
        if (ended)
            return write(out[cur].data(), o) ? Outcome::Finished : Outcome::WriteFailed;
        if (cancelled())
            return Outcome::Cancelled;
        pending = o;
        got = step.got;
    }
}

Outcome Run::sealedDecrypt() {
    result_.format = Format::Sealed;
    unsigned char header[kHeaderSize];
    const ssize_t headerGot = readFull(source_, header, sizeof header);
    if (headerGot < 0)
        return readFailed();
    if (headerGot < kHeaderSize || header[8] != kVersion || header[9] != crypto_pwhash_ALG_ARGON2ID13)
        return Outcome::WrongPassword;
    const std::uint64_t operations = get64(header + 10);
    const std::uint64_t memory = get64(header + 18);
    if (operations < crypto_pwhash_OPSLIMIT_MIN || operations > kMaxOperations ||
        memory < crypto_pwhash_MEMLIMIT_MIN || memory > kMaxMemory)
        return Outcome::WrongPassword;
    result_.count = kHeaderSize;

    StreamState stream;
    {
        Key key;
        if (!deriveKey(key.bytes, header + kSaltOffset, operations, memory))
            return Outcome::KeyFailed;
        if (::crypto_secretstream_xchacha20poly1305_init_pull(&stream.state, header + kStreamHeaderOffset,
                                                              key.bytes) != 0)
            return Outcome::WrongPassword;
    }

    std::vector<unsigned char> in[2] = {std::vector<unsigned char>(kSealedBlock),
                                        std::vector<unsigned char>(kSealedBlock)};
    std::vector<unsigned char> out[2] = {std::vector<unsigned char>(kPlainBlock), std::vector<unsigned char>(kPlainBlock)};
    ssize_t got = readFull(source_, in[0].data(), kSealedBlock);
    if (got < 0)
        return readFailed();
    Background helper;
    IoStep step;
    std::size_t pending = 0;  // bytes of out[1 - cur] not yet written
    bool first = true;
    bool final = false;
    for (int cur = 0;; cur = 1 - cur) {
        const std::size_t n = std::size_t(got);
        const bool ended = n < kSealedBlock;
        // Also after the final chunk one more block is read: it must be empty.
        step = IoStep{out[1 - cur].data(), pending, ended ? nullptr : in[1 - cur].data(), kSealedBlock};
        helper.start([this, &step] {
            step.written = write(step.output, step.outputSize);
            if (step.written && step.input) {
                step.got = readFull(source_, step.input, step.inputSize);
                step.readError = errno;
            }
        });
        std::size_t o = 0;
        Outcome outcome = Outcome::Finished;
        for (std::size_t i = 0; i < n;) {
            if (final) {
                // Bytes after the final chunk: something was appended.
                outcome = Outcome::WrongPassword;
                break;
            }
            const std::size_t len = std::min<std::size_t>(kChunkSize + kChunkOverhead, n - i);
            unsigned long long plain = 0;
            unsigned char tag = 0;
            if (len < std::size_t(kChunkOverhead) ||
                ::crypto_secretstream_xchacha20poly1305_pull(&stream.state, out[cur].data() + o, &plain, &tag,
                                                             in[cur].data() + i, len, first ? header : nullptr,
                                                             first ? kAdSize : 0) != 0) {
                outcome = Outcome::WrongPassword;
                break;
            }
            first = false;
            final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
            // Only the last chunk may be short, and it is the final one.
            if (!final && (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE ||
                           len < std::size_t(kChunkSize + kChunkOverhead))) {
                outcome = Outcome::WrongPassword;
                break;
            }
            o += std::size_t(plain);
            i += len;
        }
        helper.wait();
        if (outcome != Outcome::Finished)
            return outcome;
        if (!step.written)
            return Outcome::WriteFailed;
        if (step.input && step.got < 0) {
            errno = step.readError;
            return readFailed();
        }
        result_.count += std::int64_t(n);
        report();
        if (ended) {
            // The file ended before its final chunk: it was cut short.
            if (!final)
                return Outcome::WrongPassword;
            return write(out[cur].data(), o) ? Outcome::Finished : Outcome::WriteFailed;
        }
        if (cancelled())
            return Outcome::Cancelled;
        pending = o;
        got = step.got;
    }
}

Outcome Run::legacyEncrypt() {
    result_.format = Format::Legacy;
    const LegacyPassword password(*request_.password);
    LineCipher cipher(password.bytes(), Direction::Encrypt);
    std::vector<unsigned char> in(kPiece);
    std::vector<unsigned char> out(2 * kPiece + 2);  // every byte an LF at most: CR LF each
    bool openLine = false;  // bytes seen since the last line break: the input holds one more line
    bool ended = false;     // a byte 26 was met
    while (!ended) {
        if (cancelled())
            return Outcome::Cancelled;
        const ssize_t got = readFull(source_, in.data(), in.size());
        if (got < 0)
            return readFailed();
        if (got == 0)
            break;
        const std::size_t n = std::size_t(got);
        std::size_t o = 0;
        std::size_t i = 0;
        while (i < n) {
            std::size_t j = i;
            // Skip eight bytes at a time while none of them is a break or the end mark.
            for (std::uint64_t w; j + 8 <= n; j += 8) {
                std::memcpy(&w, in.data() + j, 8);
                if (hasBreakWord(w))
                    break;
            }
            while (j < n && !kSpecial[in[j]])
                ++j;
            if (j > i) {
                const std::size_t run = j - i;
                cipher.apply(in.data() + i, out.data() + o, run);
                // A shifted byte that reads as a break or the end would not come back.
                if (hasBreakByte(out.data() + o, run))
                    return Outcome::LegacyUnsafe;
                o += run;
                result_.count += std::int64_t(run);
                openLine = true;
            }
            if (j == n)
                break;
            const unsigned char c = in[j];
            if (c == 26) {
                ended = true;
                break;
            }
            if (c == '\r') {
                openLine = true;  // dropped, but it still makes a line of its own at the very end
            } else {
                out[o++] = '\r';
                out[o++] = '\n';
                result_.count += 2;
                ++result_.lines;
                openLine = false;
            }
            i = j + 1;
        }
        if (!write(out.data(), o))
            return Outcome::WriteFailed;
        report();
    }
    if (openLine) {
        // The last line had no break of its own: it gains CR LF.
        result_.count += 2;
        ++result_.lines;
        if (!write("\r\n", 2))
            return Outcome::WriteFailed;
    }
    report();
    return Outcome::Finished;
}

Outcome Run::legacyDecrypt() {
    result_.format = Format::Legacy;
    const LegacyPassword password(*request_.password);
    LineCipher cipher(password.bytes(), Direction::Decrypt);
    std::vector<unsigned char> in(kPiece);
    std::vector<unsigned char> out(kPiece + 4);
    bool openLine = false;    // line content seen since the last CR LF
    bool pendingCr = false;   // the previous piece ended with a CR: a break if an LF follows
    auto content = [&](const unsigned char *p, std::size_t n, std::size_t &o) {
        cipher.apply(p, out.data() + o, n);
        o += n;
        result_.count += std::int64_t(n);
        openLine = true;
    };
    for (;;) {
        if (cancelled())
            return Outcome::Cancelled;
        const ssize_t got = readFull(source_, in.data(), in.size());
        if (got < 0)
            return readFailed();
        const std::size_t n = std::size_t(got);
        std::size_t o = 0;
        std::size_t i = 0;
        if (pendingCr) {
            pendingCr = false;
            if (n > 0 && in[0] == '\n') {
                out[o++] = '\r';
                out[o++] = '\n';
                result_.count += 2;
                ++result_.lines;
                openLine = false;
                i = 1;
            } else {
                static const unsigned char cr = '\r';
                content(&cr, 1, o);
            }
        }
        while (i < n) {
            // Only CR LF ends a line: every other byte, a lone CR or LF included, is text.
            const auto *cr = static_cast<const unsigned char *>(std::memchr(in.data() + i, '\r', n - i));
            const std::size_t j = cr ? std::size_t(cr - in.data()) : n;
            if (j > i)
                content(in.data() + i, j - i, o);
            if (j == n)
                break;
            if (j + 1 == n) {
                pendingCr = true;  // decided by the next piece
                break;
            }
            if (in[j + 1] == '\n') {
                out[o++] = '\r';
                out[o++] = '\n';
                result_.count += 2;
                ++result_.lines;
                openLine = false;
                i = j + 2;
            } else {
                content(in.data() + j, 1, o);
                i = j + 1;
            }
        }
        if (!write(out.data(), o))
            return Outcome::WriteFailed;
        if (n < in.size())
            break;
        report();
    }
    std::size_t o = 0;
    if (pendingCr) {
        // The file ends with a CR: text like any other lone CR.
        static const unsigned char cr = '\r';
        content(&cr, 1, o);
        if (!write(out.data(), o))
            return Outcome::WriteFailed;
    }
    if (openLine) {
        result_.count += 2;
        ++result_.lines;
        if (!write("\r\n", 2))
            return Outcome::WriteFailed;
    }
    report();
    return Outcome::Finished;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Secret::Secret(QByteArrayView bytes) : size_(std::size_t(bytes.size())) {
    if (size_ == 0)
        return;
    sodiumReady();
    data_ = static_cast<unsigned char *>(::sodium_malloc(size_));
    if (!data_)
        throw std::bad_alloc();
    std::memcpy(data_, bytes.data(), size_);
}

Secret::~Secret() {
    if (data_)
        ::sodium_free(data_);  // wipes the bytes first
}

void wipe(QByteArray &bytes) {
    if (!bytes.isEmpty())
        ::sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString &text) {
    if (!text.isEmpty())
        ::sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

std::shared_ptr<const Secret> passwordBytes(const QString &password) {
    QString composed = password.normalized(QString::NormalizationForm_C);
    QByteArray bytes = composed.toUtf8();
    wipe(composed);
    auto secret = std::make_shared<const Secret>(bytes);
    wipe(bytes);
    return secret;
}

KeyCost KeyCost::moderate() { return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE}; }
KeyCost KeyCost::cheapest() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

LineCipher::LineCipher(QByteArrayView password, Direction direction) : length_(std::size_t(password.size())) {
    if (length_ == 0)
        return;
    const std::size_t copies = (kKeyStretch + length_ - 1) / length_;
    key_.resize(qsizetype(copies * length_));
    auto *key = reinterpret_cast<unsigned char *>(key_.data());
    const auto *bytes = reinterpret_cast<const unsigned char *>(password.data());
    for (std::size_t i = 0; i < copies * length_; ++i) {
        const unsigned char p = bytes[i % length_];
        // Decrypting adds the negated password byte: (c - p) mod 256 == (c + (256 - p)) mod 256.
        key[i] = direction == Direction::Decrypt ? static_cast<unsigned char>(-p) : p;
    }
}

LineCipher::~LineCipher() { wipe(key_); }

void LineCipher::apply(const unsigned char *src, unsigned char *dst, std::size_t size) {
    if (length_ == 0) {
        if (src != dst)
            std::memmove(dst, src, size);
        return;
    }
    const auto *key = reinterpret_cast<const unsigned char *>(key_.constData());
    const std::size_t stretch = std::size_t(key_.size());
    while (size > 0) {
        const std::size_t n = std::min(size, stretch - k_);
        shift(src, key + k_, dst, n);
        src += n;
        dst += n;
        size -= n;
        k_ = (k_ + n) % length_;
    }
}

int progressPercent(std::int64_t count, std::int64_t size) {
    if (size <= 0)
        return count > 0 ? 100 : 0;
    // count stays far below 2^63 / 100 for any file a disk holds.
    return int(std::min<std::int64_t>(100, count * 100 / size));
}

bool sameFile(const QString &a, const QString &b) {
    const auto ia = identityOf(a);
    const auto ib = identityOf(b);
    return ia && ib && ia->dev == ib->dev && ia->ino == ib->ino;
}

Result run(const Request &request) {
    Result result;
    auto fail = [&result](Outcome outcome, const QString &error = {}) {
        result.outcome = outcome;
        if (!error.isEmpty())
            result.error = error;
        return result;
    };
    if (!request.password || request.password->empty())
        return fail(Outcome::EmptyPassword);
    sodiumReady();

    // The source: a missing one ends the run quietly; anything but a regular file is not
    // read (a pipe or a device could block or never end).
    const QByteArray sourceName = QFile::encodeName(request.source);
    struct stat sourceStat;
    if (request.source.isEmpty() || ::stat(sourceName.constData(), &sourceStat) != 0)
        return fail(Outcome::NoSource, systemError(errno));
    QFile source;
    QString problem;
    if (!files::openRegularFile(source, request.source, &problem))
        return fail(Outcome::SourceUnopened, problem);
    const int fd = source.handle();
    if (::fstat(fd, &sourceStat) != 0)
        return fail(Outcome::SourceUnopened, systemError(errno));
    result.size = sourceStat.st_size;

    // The target: not the file being read, under whatever name, and, when it exists,
    // a regular file (a link is followed).
    struct stat targetStat;
    if (!request.target.isEmpty() && ::stat(QFile::encodeName(request.target).constData(), &targetStat) == 0) {
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return fail(Outcome::SameFile);
        if (!S_ISREG(targetStat.st_mode))
            return fail(Outcome::TargetNotAFile, kindOf(targetStat.st_mode));
    }
    // The target, as a temporary file beside it until the run is complete.
    // Unbuffered: every write reaches the file at once, so a failing one (a full disk) reports
    // the system's reason right there.
    QSaveFile target(request.target);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(Outcome::TargetUncreated, target.errorString());

    // The cipher, a chunk at a time.
    Run cipher(request, result, target, fd);
    Outcome outcome;
    if (request.direction == Direction::Encrypt) {
        outcome = request.format == Format::Legacy ? cipher.legacyEncrypt() : cipher.sealedEncrypt();
    } else {
        // The format is told by the file's first bytes. A magic with one or two bytes changed is
        // a damaged sealed file rather than an old one.
        unsigned char start[sizeof kMagic] = {};
        const ssize_t got = ::pread(fd, start, sizeof start, 0);
        if (got < 0) {
            target.cancelWriting();
            return fail(Outcome::ReadFailed, systemError(errno));
        }
        int differing = 0;
        for (std::size_t i = 0; i < sizeof kMagic; ++i)
            differing += start[i] != static_cast<unsigned char>(kMagic[i]);
        if (got == ssize_t(sizeof kMagic) && differing == 0)
            outcome = cipher.sealedDecrypt();
        else if (got == ssize_t(sizeof kMagic) && differing <= 2)
            outcome = Outcome::WrongPassword;
        else
            outcome = cipher.legacyDecrypt();
    }
    if (outcome != Outcome::Finished) {
        target.cancelWriting();
        return fail(outcome);
    }
    source.close();
    // Put the finished target in its place.
    if (!target.commit())
        return fail(Outcome::CloseFailed, target.errorString());
    return result;
}

}  // namespace ru4::encryption
