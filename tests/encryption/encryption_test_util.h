#pragma once
// Helpers of the encryption tests: a model of the cipher written the slow, obvious way (line by
// line, as the reading rules say), and a way to run as an ordinary user.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace ru4::test {

// Splits text into lines by the reading rules (LF or CR LF ends a line, a lone CR is dropped,
// byte 26 ends the input), shifts each byte by the password running on across lines, and writes
// every line with CR LF.
inline QByteArray modelCipher(const QByteArray &text, const QByteArray &password, bool encrypt) {
    QByteArray input = text;
    if (const qsizetype eof = input.indexOf('\x1a'); eof >= 0)
        input.truncate(eof);
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < input.size()) {  // "while not at the end: read a line"
        qsizetype end = input.indexOf('\n', at);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        if (end < 0)
            end = input.size();
        QByteArray line = input.mid(at, end - at);
        line.replace("\r", "");
        lines << line;
        at = next;
    }
    QByteArray out;
    qsizetype k = 0;
    for (const QByteArray &line : lines) {
        for (char c : line) {
            const auto p = static_cast<unsigned char>(password[k]);
            const auto b = static_cast<unsigned char>(c);
            out += char(encrypt ? (b + p) & 0xff : (b - p) & 0xff);
            k = (k + 1) % password.size();
        }
        out += "\r\n";
    }
    return out;
}

inline QStringList entriesOf(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// For its lifetime the process acts as the user "nobody" when the tests run as the superuser,
// who could otherwise write into any folder. Every thread follows (the C library changes the
// IDs of all threads). The folders used meanwhile must let others in.
class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0)
            return;
        dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        ok_ = dropped_;
        if (!dropped_)
            ::setegid(0);
    }
    ~Unprivileged() {
        if (dropped_) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    bool ok() const { return ok_; }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool dropped_ = false;
    bool ok_ = true;
};

// A folder that others may enter and read (for runs as "nobody").
inline void openToOthers(const QString &folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

inline void makeReadOnly(const QString &folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::ExeOther);
}

// While it lives, files of the process cannot grow beyond `bytes`: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace ru4::test
