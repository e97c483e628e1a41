// File encryption commands of ru4tool: encrypt, decrypt.
//
// The password never comes from the command line, where every user of the machine can read
// it: it is the first line read from standard input (typed without echo at a terminal, twice
// when encrypting) or from another file descriptor. It is text in the locale's encoding and is
// used as the same bytes that the encryption window takes from its password field. Every
// buffer that held it is wiped when done with.

#include "ru4tool/commands.h"
#include "encryption/encryption_cipher.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace ru4tool {
namespace {

using ru4::encryption::Direction;
using ru4::encryption::Format;
using ru4::encryption::Outcome;
using ru4::encryption::wipe;

// Reads up to the first line break (or the end) from fd; the line break (LF or CR LF) is not
// part of the line.
std::optional<QByteArray> readLine(int fd) {
    // Reads one byte per call, so nothing past the line break is taken from fd and no library
    // buffer keeps a copy of the password. The only copies are line and c, and both are cleared.
    QByteArray line;
    char c;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        // EINTR only retries the read. Any other error wipes what was read so far, then restores
        // errno after the wipe, so the caller's message names the read's own error.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            wipe(line);
            errno = error;
            return std::nullopt;
        }
        // End of input ends the line just as LF does, so empty input gives an empty line rather
        // than a failure.
        if (got == 0 || c == '\n')
            break;
        // QByteArray's own growth would free the old buffer without wiping it. Here the full
        // buffer is copied into a larger one and then wiped. Capacity goes from 0 to 64 on the
        // first byte, then to 128, 256 and so on.
        if (line.size() == line.capacity()) {
            // Grow by hand, so that no copy of the password is left behind unwiped.
            QByteArray larger;
            larger.reserve(std::max<qsizetype>(64, 2 * line.capacity()));
            larger.append(line);
            wipe(line);
            line = std::move(larger);
        }
        line.append(c);
    }
    // Clears the last byte read, which is the final password character when input ended without a
    // line break.
    c = 0;
    // For CR LF, the LF ended the loop and the CR is dropped here, so abc\r\n gives abc.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// At a terminal the password is asked for and typed without echo.
std::optional<QByteArray> askAtTerminal(int fd, const char *prompt) {
    // The prompt goes to stderr so that stdout holds only the result line.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios saved;
    // tcgetattr fails when fd is not a terminal; echo is then left alone and the line is simply
    // read.
    const bool terminal = ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only ECHO is cleared, so canonical input stays on and the line still ends at Enter.
        // TCSAFLUSH drops any input typed before the switch.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    auto line = readLine(fd);
    // The saved settings are restored whatever the read returned. A line break is printed because
    // the Enter key was not echoed.
    if (terminal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

// The locale's text to Unicode. A plain ASCII ("C") locale is read as UTF-8, its superset, as
// most programs do today.
std::optional<QString> fromLocale(const QByteArray &bytes, QString *codeset) {
    // Sets LC_CTYPE from the environment for the whole process, so that nl_langinfo reports the
    // user's codeset instead of the C locale's.
    std::setlocale(LC_CTYPE, "");
    QByteArray name = ::nl_langinfo(CODESET);
    *codeset = QString::fromLatin1(name);
    // An empty codeset, or either name of plain ASCII, is treated as UTF-8. codeset keeps the name
    // as reported, for the error message.
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        name = "UTF-8";
    if (name.compare("UTF-8", Qt::CaseInsensitive) != 0) {
        // Other codesets are converted to UTF-8 with iconv. A codeset iconv does not know makes
        // the password unreadable.
        iconv_t cd = ::iconv_open("UTF-8", name.constData());
        if (cd == iconv_t(-1))
            return std::nullopt;
        // iconv needs writable input, so the password is copied into in, which is wiped right
        // after the call.
        QByteArray in(bytes.constData(), bytes.size());
        // Leaves room for four output bytes per input byte, plus four: a 10-byte password gets a
        // 44-byte buffer.
        QByteArray out(in.size() * 4 + 4, '\0');
        char *inp = in.data();
        char *outp = out.data();
        size_t inLeft = size_t(in.size());
        size_t outLeft = size_t(out.size());
        const size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
        ::iconv_close(cd);
        wipe(in);
        // A conversion error, or input left unconverted such as a cut-off multi-byte character,
        // rejects the password. out is wiped either way.
        if (done == size_t(-1) || inLeft != 0) {
            wipe(out);
            return std::nullopt;
        }
        QString text = QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft));
        wipe(out);
        return text;
    }
    // In a UTF-8 locale the bytes are only checked: invalid UTF-8 is rejected rather than
    // replaced.
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Turns an outcome into one line for stderr. r.error is appended after a colon only where the
// message takes a reason and r.error is not empty. Finished gives an empty string.
QString describe(const ru4::encryption::Result &r, const QString &source, const QString &target) {
    const QString reason = r.error.isEmpty() ? QString() : QStringLiteral(": ") + r.error;
    switch (r.outcome) {
    case Outcome::Finished:
        return {};
    case Outcome::NoSource:
    case Outcome::SourceUnopened:
        return QStringLiteral("cannot open the source %1%2").arg(source, reason);
    case Outcome::EmptyPassword:
        return QStringLiteral("the password is empty");
    case Outcome::SameFile:
        return QStringLiteral("the target %1 is the source file itself; choose another target").arg(target);
    case Outcome::TargetNotAFile:
        return QStringLiteral("the target %1 is not a regular file (%2); nothing was written").arg(target, r.error);
    case Outcome::WrongPassword:
        return QStringLiteral("wrong password or damaged file; nothing was written");
    case Outcome::LegacyUnsafe:
        return QStringLiteral("the old format cannot carry this text with this password (an encrypted byte would "
                              "read as a line break or the end); nothing was written");
    case Outcome::KeyFailed:
        return QStringLiteral("cannot derive the key from the password%1").arg(reason);
    case Outcome::TargetUncreated:
        return QStringLiteral("cannot create the target %1%2").arg(target, reason);
    case Outcome::ReadFailed:
        return QStringLiteral("reading %1 failed%2; the target was left as it was").arg(source, reason);
    case Outcome::WriteFailed:
        return QStringLiteral("writing %1 failed%2; the target was left as it was").arg(target, reason);
    case Outcome::CloseFailed:
        return QStringLiteral("closing %1 failed%2; the target was left as it was").arg(target, reason);
    case Outcome::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// Shared by encrypt and decrypt: parses the options, reads the password, converts it from the
// locale's encoding to bytes, runs the cipher and prints the result. Exits 2 on a usage error and
// 1 on any other failure.
int runCipher(Direction direction, const QString &name, const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption passwordFd(
        QStringLiteral("password-fd"),
        QStringLiteral("Read the password from this open file descriptor instead of standard input."),
        QStringLiteral("fd"));
    parser.addOption(passwordFd);
    const QCommandLineOption legacy(
        QStringLiteral("legacy"),
        QStringLiteral("Write the old format of older versions: a weak cipher, for exchange only."));
    // Only encrypt adds --legacy, so decrypt's parser does not know that option.
    if (direction == Direction::Encrypt)
        parser.addOption(legacy);
    parser.addPositionalArgument(QStringLiteral("SRC"), QStringLiteral("The file to read."));
    parser.addPositionalArgument(QStringLiteral("DST"), QStringLiteral("The file to write (replaced when done)."));
    const QString description =
        direction == Direction::Encrypt
            ? QStringLiteral("Encrypts SRC into DST with a password read from standard input (its first line; "
                             "typed twice without echo at a terminal) or from --password-fd: Argon2id and "
                             "XChaCha20-Poly1305, any bytes. --legacy writes the old line-shift format instead.")
            : QStringLiteral("Decrypts SRC into DST with a password read from standard input (its first line; "
                             "typed without echo at a terminal) or from --password-fd. A wrong password or a "
                             "changed file writes nothing. Files of the old format are recognised.");
    if (const int done = parseCommandLine(parser, name, description, args, 2, 2); done >= 0)
        return done;

    int fd = STDIN_FILENO;
    if (parser.isSet(passwordFd)) {
        bool ok = false;
        // Any non-negative number is accepted, such as 3 for --password-fd 3. Whether that
        // descriptor is open shows only when the read fails.
        fd = parser.value(passwordFd).toInt(&ok);
        if (!ok || fd < 0) {
            printError(QStringLiteral("--password-fd needs a file descriptor number"));
            return 2;
        }
    }
    const bool encrypt = direction == Direction::Encrypt;
    const Format format = encrypt && parser.isSet(legacy) ? Format::Legacy : Format::Sealed;
    const bool terminal = ::isatty(fd);
    // A terminal gets a prompt and no echo; a pipe, a file or any other descriptor is read
    // plainly.
    auto raw = terminal ? askAtTerminal(fd, "Password: ") : readLine(fd);
    if (!raw) {
        printError(QStringLiteral("cannot read the password from file descriptor %1: %2")
                       .arg(fd)
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    // The raw bytes are compared before locale conversion. An empty first entry is not asked for
    // again and goes on into the request.
    if (encrypt && terminal && !raw->isEmpty()) {
        // A typing error would lock the file away for good: typed twice.
        auto again = askAtTerminal(fd, "Password again: ");
        // A failed second read counts as a mismatch. The second copy is wiped in every case, and
        // the first one too when the two differ.
        const bool same = again && *again == *raw;
        if (again)
            wipe(*again);
        if (!same) {
            wipe(*raw);
            printError(QStringLiteral("the passwords differ; nothing was written"));
            return 1;
        }
    }
    QString codeset;
    auto password = fromLocale(*raw, &codeset);
    wipe(*raw);
    if (!password) {
        printError(QStringLiteral("the password is not valid text in the locale's encoding (%1)").arg(codeset));
        return 1;
    }
    if (format == Format::Legacy)
        printError(QStringLiteral("warning: the old format is weak protection that anyone can break within "
                                  "minutes; use it only to exchange files with older versions"));

    const QStringList positional = parser.positionalArguments();
    ru4::encryption::Request request;
    request.source = positional[0];
    request.target = positional[1];
    // The text becomes the same bytes the encryption window uses, and the QString is wiped at
    // once, so only request.password holds the password during run.
    request.password = ru4::encryption::passwordBytes(*password);
    wipe(*password);
    request.direction = direction;
    request.format = format;
    const ru4::encryption::Result result = ru4::encryption::run(request);
    // The password bytes are dropped as soon as run returns, before any message is built.
    request.password.reset();
    if (result.outcome != Outcome::Finished) {
        printError(describe(result, request.source, request.target));
        return 1;
    }
    const QString done = encrypt ? QStringLiteral("encrypted") : QStringLiteral("decrypted");
    // result.format, not the requested format, picks the line. Decrypting an old-format file
    // therefore reports lines and bytes, while the new format reports size and key-derivation time
    // with two decimals.
    if (result.format == Format::Legacy)
        printLine(QStringLiteral("%1: %2 lines, %3 bytes %4 into %5 (old format)")
                      .arg(request.source)
                      .arg(result.lines)
                      .arg(result.count)
                      .arg(done, request.target));
    else
        printLine(QStringLiteral("%1: %2 bytes %3 into %4 (key derivation %5 s)")
                      .arg(request.source)
                      .arg(result.size)
                      .arg(done, request.target)
                      .arg(result.keySeconds, 0, 'f', 2));
    return 0;
}

// The lambdas bind the direction and the name shown in help and errors; gui stays false.
const RegisterCommand encryptCommand({QStringLiteral("encrypt"),
                                      QStringLiteral("[--password-fd FD] [--legacy] SRC DST"),
                                      QStringLiteral("Encrypt a file with a password (read from stdin)."),
                                      [](const QStringList &args) {
                                          return runCipher(Direction::Encrypt, QStringLiteral("encrypt"), args);
                                      }});
const RegisterCommand decryptCommand({QStringLiteral("decrypt"), QStringLiteral("[--password-fd FD] SRC DST"),
                                      QStringLiteral("Decrypt a file encrypted with encrypt or the window."),
                                      [](const QStringList &args) {
                                          return runCipher(Direction::Decrypt, QStringLiteral("decrypt"), args);
                                      }});

}  // namespace
}  // namespace ru4tool
