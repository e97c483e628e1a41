#pragma once
// The encryption tool's cipher, apart from its window so that ru4tool, the tests and the
// benchmark run the same code.
//
// A file is read as text, line by line: a line ends at LF or CR LF, a CR that no LF follows is
// dropped, and a byte 26 (Ctrl+Z) ends the input. Each byte of a line is shifted by the next
// byte of the password (added when encrypting, subtracted when decrypting, modulo 256); the
// password position runs on from one line to the next. Every line is written followed by
// CR LF. Bytes are bytes: nothing is decoded.
//
// The target is written to a temporary file beside it and put in its place only when the
// whole run has succeeded, so a failed or interrupted run leaves the old target as it was.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ru4::encryption {

enum class Direction { Encrypt, Decrypt };

// The byte transform with its password position; feed it any number of pieces of text.
class LineCipher {
public:
    LineCipher(QByteArray password, Direction direction);

    // Transforms `size` bytes of line content (no line breaks) from src into dst (which may be
    // src itself), advancing the password position.
    void apply(const unsigned char *src, unsigned char *dst, std::size_t size);
    void apply(unsigned char *data, std::size_t size) { apply(data, data, size); }
    std::size_t position() const { return k_; }  // bytes of the password used since it last wrapped

private:
    QByteArray key_;      // the password repeated enough times to work on whole blocks
    std::size_t length_;  // the password's length
    std::size_t k_ = 0;   // 0 .. length_ - 1
    Direction direction_;
};

// How a run ended. The values after Finished each name the step that failed.
enum class Outcome {
    Finished,         // the target is in place
    NoSource,         // the source could not be opened to take its size (the run ends quietly)
    SourceUnopened,   // the source could not be opened for reading
    EmptyPassword,    // refused: there is no password to shift by
    SameFile,         // refused: the target is the source itself (by identity)
    TargetUncreated,  // the target (its temporary file) could not be created
    ReadFailed,       // reading the source failed part way
    WriteFailed,      // writing the target failed part way
    CloseFailed,      // the finished target could not be put in place
    Cancelled,        // stopped on request; the target is untouched
};

struct Result {
    Outcome outcome = Outcome::Finished;
    QString error;           // the system's explanation where there is one
    std::int64_t size = 0;   // the source's size in bytes
    std::int64_t count = 0;  // processed count: line bytes plus 2 for every line break
    std::int64_t lines = 0;  // lines written
    int percent = 0;         // the last progress shown (0..100)
};

struct Request {
    QString source;
    QString target;
    QByteArray password;  // the password's bytes (Windows-1250 text)
    Direction direction = Direction::Encrypt;
    // Called with the progress n * 100 / size (kept at 100 at most) whenever it changes; may
    // be called from the thread running the cipher.
    std::function<void(int percent)> progress;
    // Set from another thread to stop the run; the target is then left as it was.
    const std::atomic<bool> *cancel = nullptr;
};

// Runs the cipher from request.source to request.target. Blocking; safe to call off the
// user-interface thread.
Result run(const Request &request);

// True when both paths name one existing file (the same device and inode, also through links
// or other spellings of the path).
bool sameFile(const QString &a, const QString &b);

// Progress as the window shows it: n * 100 / size in 64 bits, kept at 100 at most; 0 for an
// empty source.
int progressPercent(std::int64_t count, std::int64_t size);

}  // namespace ru4::encryption
