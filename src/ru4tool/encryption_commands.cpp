// File encryption commands of ru4tool: encrypt, decrypt.
//
// The password never comes from the command line, where every user of the machine can read
// it: it is the first line read from standard input (typed without echo at a terminal) or from
// another file descriptor. It is text in the locale's encoding and is used as the same
// Windows-1250 bytes that the encryption window would take from its password field.

#include "platform/codepage/codepage.h"
#include "ru4tool/commands.h"
#include "encryption/encryption_cipher.h"

#include <QCommandLineParser>
#include <QFile>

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
using ru4::encryption::Outcome;

// Reads up to the first line break (or the end) from fd; the line break (LF or CR LF) is not
// part of the line.
std::optional<QByteArray> readLine(int fd) {
    QByteArray line;
    char c;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0 || c == '\n')
            break;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// At a terminal the password is asked for and typed without echo.
std::optional<QByteArray> askAtTerminal(int fd) {
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios saved;
    const bool terminal = ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    auto line = readLine(fd);
    if (terminal) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

// The locale's text to Unicode. A plain ASCII ("C") locale is read as UTF-8, its superset, as
// most programs do today.
std::optional<QString> fromLocale(const QByteArray &bytes, QString *codeset) {
    std::setlocale(LC_CTYPE, "");
    QByteArray name = ::nl_langinfo(CODESET);
    *codeset = QString::fromLatin1(name);
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || name == "ASCII")
        name = "UTF-8";
    if (name.compare("UTF-8", Qt::CaseInsensitive) != 0) {
        iconv_t cd = ::iconv_open("UTF-8", name.constData());
        if (cd == iconv_t(-1))
            return std::nullopt;
        QByteArray in = bytes;
        QByteArray out(in.size() * 4 + 4, '\0');
        char *inp = in.data();
        char *outp = out.data();
        size_t inLeft = size_t(in.size());
        size_t outLeft = size_t(out.size());
        const size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
        ::iconv_close(cd);
        if (done == size_t(-1) || inLeft != 0)
            return std::nullopt;
        out.truncate(out.size() - qsizetype(outLeft));
        return QString::fromUtf8(out);
    }
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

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

int runCipher(Direction direction, const QString &name, const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption passwordFd(
        QStringLiteral("password-fd"),
        QStringLiteral("Read the password from this open file descriptor instead of standard input."),
        QStringLiteral("fd"));
    parser.addOption(passwordFd);
    parser.addPositionalArgument(QStringLiteral("SRC"), QStringLiteral("The text file to read."));
    parser.addPositionalArgument(QStringLiteral("DST"), QStringLiteral("The file to write (replaced when done)."));
    const QString description =
        QStringLiteral("%1 SRC into DST with a password read from standard input (its first line; "
                       "typed without echo at a terminal) or from --password-fd. Lines are written "
                       "with CR LF; a byte 26 ends the input.")
            .arg(direction == Direction::Encrypt ? QStringLiteral("Encrypts") : QStringLiteral("Decrypts"));
    if (const int done = parseCommandLine(parser, name, description, args, 2, 2); done >= 0)
        return done;

    int fd = STDIN_FILENO;
    if (parser.isSet(passwordFd)) {
        bool ok = false;
        fd = parser.value(passwordFd).toInt(&ok);
        if (!ok || fd < 0) {
            printError(QStringLiteral("--password-fd needs a file descriptor number"));
            return 2;
        }
    }
    const auto raw = ::isatty(fd) ? askAtTerminal(fd) : readLine(fd);
    if (!raw) {
        printError(QStringLiteral("cannot read the password from file descriptor %1: %2")
                       .arg(fd)
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    QString codeset;
    const auto password = fromLocale(*raw, &codeset);
    if (!password) {
        printError(QStringLiteral("the password is not valid text in the locale's encoding (%1)").arg(codeset));
        return 1;
    }

    const QStringList positional = parser.positionalArguments();
    ru4::encryption::Request request;
    request.source = positional[0];
    request.target = positional[1];
    request.password = ru4::codepage::toAnsi(*password);
    request.direction = direction;
    const ru4::encryption::Result result = ru4::encryption::run(request);
    if (result.outcome != Outcome::Finished) {
        printError(describe(result, request.source, request.target));
        return 1;
    }
    printLine(QStringLiteral("%1: %2 lines, %3 bytes %4 into %5")
                  .arg(request.source)
                  .arg(result.lines)
                  .arg(result.count)
                  .arg(direction == Direction::Encrypt ? QStringLiteral("encrypted") : QStringLiteral("decrypted"),
                       request.target));
    return 0;
}

const RegisterCommand encryptCommand({QStringLiteral("encrypt"), QStringLiteral("[--password-fd FD] SRC DST"),
                                      QStringLiteral("Encrypt a text file with a password (read from stdin)."),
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
