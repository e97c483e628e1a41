#pragma once
// The encryption tool's ciphers, apart from its window so that ru4tool, the tests and the
// benchmark run the same code.
//
// Sealed format (every file encrypted by default): a header, then the file in chunks through
// libsodium's crypto_secretstream_xchacha20poly1305, with a key derived from the password by
// Argon2id (crypto_pwhash) with a random salt per file.
//
//   offset size  field
//   0      8     magic "\x89RU4SIF\x1a"
//   8      1     format version (1)
//   9      1     key derivation algorithm (crypto_pwhash_ALG_ARGON2ID13)
//   10     8     Argon2 operations limit, little-endian
//   18     8     Argon2 memory limit in bytes, little-endian
//   26     16    salt
//   42     24    secretstream header
//   66     ...   chunks: 64 KiB of the file each plus 17 bytes of tag and MAC; the last chunk
//                (possibly empty) carries the final tag and nothing may follow it
//
// The first 42 bytes are the first chunk's additional data, so a change anywhere in the file
// fails authentication. Any bytes come back exactly as they were. A file that does not start
// with the magic is read as the old format.
//
// Old format (written only on explicit request, for exchange with older versions): the text is
// read line by line (a line ends at LF or CR LF, a CR that no LF follows is dropped, and a byte
// 26 ends the input); each byte of a line is shifted by the next byte of the password (added
// when encrypting, subtracted when decrypting, modulo 256), the password position running on
// from one line to the next; every line is written followed by CR LF. Encrypting refuses (and
// writes nothing) when a shifted byte would be 10, 13 or 26, which a reader of the old format
// would take for a line break or the end. Decrypting ends a line only at a CR LF pair: a lone
// 10, 13 or 26 in the encrypted text is data.
//
// The source must be a regular file; a target that exists must be one too (a link is followed
// and the rule applies to what it names). The target is written to a temporary file beside it
// and put in its place only when the whole run has succeeded, so a failed, refused or
// interrupted run leaves the old target as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ru4::encryption {

enum class Direction { Encrypt, Decrypt };

// The format to write when encrypting. Decrypting recognises the format by the file's header.
enum class Format { Sealed, Legacy };

// Bytes of a password, kept in memory that is locked out of swap where the system allows, and
// wiped (sodium_memzero) when the object goes. Not copyable; share it through a pointer.
class Secret {
public:
    Secret() = default;
    explicit Secret(QByteArrayView bytes);
    ~Secret();
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;

    const unsigned char *data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
};

// The password text as the bytes every run takes: its UTF-8 in composed form (NFC), so that
// any character counts and each way of typing one gives the same bytes. The old format turns
// them into the Windows-1250 bytes that older versions used.
std::shared_ptr<const Secret> passwordBytes(const QString &password);

// Overwrites the bytes of a buffer the caller owns and nobody shares.
void wipe(QByteArray &bytes);
void wipe(QString &text);

// The cost of deriving the key from the password (Argon2id limits).
struct KeyCost {
    std::uint64_t operations;
    std::uint64_t memory;  // bytes
    static KeyCost moderate();  // what new files use: the library's moderate limits
    static KeyCost cheapest();  // the library's minimum (for tests of the file handling)
};

// The byte transform of the old format with its password position; feed it any number of
// pieces of line content.
class LineCipher {
public:
    // password: the bytes to shift by (the Windows-1250 form of the password).
    LineCipher(QByteArrayView password, Direction direction);
    ~LineCipher();

    // Transforms `size` bytes of line content (no line breaks) from src into dst (which may be
    // src itself), advancing the password position.
    void apply(const unsigned char *src, unsigned char *dst, std::size_t size);
    void apply(unsigned char *data, std::size_t size) { apply(data, data, size); }
    std::size_t position() const { return k_; }  // bytes of the password used since it last wrapped

private:
    QByteArray key_;      // the password repeated enough times to work on whole blocks
    std::size_t length_;  // the password's length
    std::size_t k_ = 0;   // 0 .. length_ - 1
};

// How a run ended. The values after Finished each name the step that failed.
enum class Outcome {
    Finished,         // the target is in place
    NoSource,         // the source could not be opened to take its size (the run ends quietly)
    SourceUnopened,   // the source could not be opened for reading, or is not a regular file
    EmptyPassword,    // refused: there is no password
    SameFile,         // refused: the target is the source itself (by identity)
    TargetNotAFile,   // refused: the target exists and is not a regular file (device, pipe, folder)
    TargetUncreated,  // the target (its temporary file) could not be created
    ReadFailed,       // reading the source failed part way
    WriteFailed,      // writing the target failed part way
    CloseFailed,      // the finished target could not be put in place
    Cancelled,        // stopped on request; the target is untouched
    WrongPassword,    // decrypting: the password is wrong or the file was changed or cut short
    LegacyUnsafe,     // old format: a shifted byte would be 10, 13 or 26; nothing written
    KeyFailed,        // the key could not be derived (not enough memory)
};

struct Result {
    Outcome outcome = Outcome::Finished;
    QString error;           // the system's explanation where there is one
    Format format = Format::Sealed;  // the format written or read
    std::int64_t size = 0;   // the source's size in bytes
    std::int64_t count = 0;  // processed count: source bytes (old format: line bytes plus 2 per break)
    std::int64_t lines = 0;  // lines written (old format only)
    int percent = 0;         // the last progress shown (0..100)
    double keySeconds = 0;   // time spent deriving the key
};

struct Request {
    QString source;
    QString target;
    std::shared_ptr<const Secret> password;  // see passwordBytes()
    Direction direction = Direction::Encrypt;
    Format format = Format::Sealed;  // what encrypting writes
    KeyCost cost = KeyCost::moderate();  // what encrypting to the sealed format spends
    // Called with the progress n * 100 / size (kept at 100 at most) whenever it changes; may
    // be called from the thread running the cipher.
    std::function<void(int percent)> progress;
    // Set from another thread to stop the run; the target is then left as it was.
    const std::atomic<bool> *cancel = nullptr;
};

// Runs the cipher from request.source to request.target. Blocking; safe to call off the
// user-interface thread.
Result run(const Request &request);

// The sealed format's constants, for tests and tools that look at files.
inline constexpr char kMagic[8] = {'\x89', 'R', 'U', '4', 'S', 'I', 'F', '\x1a'};
inline constexpr int kHeaderSize = 66;
inline constexpr int kChunkSize = 64 * 1024;
inline constexpr int kChunkOverhead = 17;

// True when both paths name one existing file (the same device and inode, also through links
// or other spellings of the path).
bool sameFile(const QString &a, const QString &b);

// Progress as the window shows it: n * 100 / size in 64 bits, kept at 100 at most; 0 for an
// empty source.
int progressPercent(std::int64_t count, std::int64_t size);

}  // namespace ru4::encryption
