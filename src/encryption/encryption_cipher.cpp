#include "encryption/encryption_cipher.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace ru4::encryption {

namespace {

// The key is kept as the password repeated to at least this many bytes, so that a run of text
// is shifted in long stretches rather than byte by byte with a wrap test each time.
constexpr std::size_t kKeyStretch = 4096;
// The source is read in pieces of this size.
constexpr std::size_t kChunk = std::size_t(1) << 20;

constexpr std::uint64_t kHigh = 0x8080808080808080ull;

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

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// True when one of the eight bytes of x equals b.
inline bool hasByte(std::uint64_t x, unsigned char b) {
    const std::uint64_t v = x ^ (kOnes * b);
    return ((v - kOnes) & ~v & kHigh) != 0;
}

// Bytes that are not line content: LF ends a line, CR is dropped (alone or before LF), 26
// ends the input.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t['\n'] = t['\r'] = t[26] = true;
    return t;
}();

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

std::optional<Identity> identityOf(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

}  // namespace

LineCipher::LineCipher(QByteArray password, Direction direction)
    : length_(std::size_t(password.size())), direction_(direction) {
    if (length_ == 0)
        return;
    // Decrypting adds the negated password byte: (c - p) mod 256 == (c + (256 - p)) mod 256.
    if (direction_ == Direction::Decrypt)
        for (char &c : password)
            c = static_cast<char>(-static_cast<unsigned char>(c));
    const std::size_t copies = (kKeyStretch + length_ - 1) / length_;
    key_ = password.repeated(qsizetype(copies));
}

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
        result.error = error;
        return result;
    };
    if (request.password.isEmpty())
        return fail(Outcome::EmptyPassword);

    // 1. The size, for the progress only; read access is enough.
    {
        QFile probe(request.source);
        if (!probe.open(QIODevice::ReadOnly))
            return fail(Outcome::NoSource, probe.errorString());
        result.size = probe.size();
    }
    // 2. The source.
    QFile source(request.source);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(Outcome::SourceUnopened, source.errorString());
    // The target must not be the file being read, under whatever name.
    const auto sourceId = identityOf(source.handle());
    const auto targetId = identityOf(request.target);
    if (sourceId && targetId && sourceId->dev == targetId->dev && sourceId->ino == targetId->ino)
        return fail(Outcome::SameFile);
    // 3. The target, as a temporary file beside it until the run is complete.
    QSaveFile target(request.target);
    if (!target.open(QIODevice::WriteOnly))
        return fail(Outcome::TargetUncreated, target.errorString());

    LineCipher cipher(request.password, request.direction);
    std::vector<unsigned char> in(kChunk);
    std::vector<unsigned char> out(2 * kChunk + 2);  // every byte an LF at most: CR LF each
    bool openLine = false;  // bytes seen since the last line break: the input holds one more line
    bool ended = false;     // a byte 26 was met
    int shown = -1;
    auto report = [&] {
        const int percent = progressPercent(result.count, result.size);
        if (percent != shown) {
            shown = percent;
            result.percent = percent;
            if (request.progress)
                request.progress(percent);
        }
    };

    while (!ended) {
        if (request.cancel && request.cancel->load(std::memory_order_relaxed)) {
            target.cancelWriting();
            return fail(Outcome::Cancelled);
        }
        const qint64 got = source.read(reinterpret_cast<char *>(in.data()), qint64(in.size()));
        if (got < 0) {
            target.cancelWriting();
            return fail(Outcome::ReadFailed, source.errorString());
        }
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
                if (hasByte(w, '\n') || hasByte(w, '\r') || hasByte(w, 26))
                    break;
            }
            while (j < n && !kSpecial[in[j]])
                ++j;
            if (j > i) {
                const std::size_t run = j - i;
                cipher.apply(in.data() + i, out.data() + o, run);
                o += run;
                result.count += std::int64_t(run);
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
                result.count += 2;
                ++result.lines;
                openLine = false;
            }
            i = j + 1;
        }
        if (o > 0 && target.write(reinterpret_cast<const char *>(out.data()), qint64(o)) != qint64(o)) {
            const QString error = target.errorString();
            target.cancelWriting();
            return fail(Outcome::WriteFailed, error);
        }
        report();
    }
    if (openLine) {
        // The last line had no break of its own: it gains CR LF.
        result.count += 2;
        ++result.lines;
        if (target.write("\r\n", 2) != 2) {
            const QString error = target.errorString();
            target.cancelWriting();
            return fail(Outcome::WriteFailed, error);
        }
        report();
    }
    if (result.lines == 0)
        report();
    source.close();
    // 6. Put the finished target in its place.
    if (!target.commit())
        return fail(Outcome::CloseFailed, target.errorString());
    return result;
}

}  // namespace ru4::encryption
