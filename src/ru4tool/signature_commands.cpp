// Signed downloads of ru4tool: verify checks a file against its detached Ed25519 signature
// with the same code that the update check runs before it starts an installer.

#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/net/signed_download.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace ru4tool {
namespace {

// The defaults are FILE.sig for the signature and aktualizace.pub in the program's folder for the
// key. The steps run in this order: read the key, open the signature, check the file, verify. The
// first failure prints its reason and returns 1, and only a matching signature prints "signature
// valid" and returns 0.
int verify(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption signature({QStringLiteral("s"), QStringLiteral("signature")},
                                       QStringLiteral("The signature file (default FILE.sig)."), QStringLiteral("file"));
    const QCommandLineOption key({QStringLiteral("k"), QStringLiteral("key")},
                                 QStringLiteral("The public key file (default: aktualizace.pub beside the program)."),
                                 QStringLiteral("file"));
    parser.addOptions({signature, key});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The downloaded file."));
    // The empty description string is passed for this command, and exactly one positional argument
    // is required.
    if (const int done = parseCommandLine(parser, QStringLiteral("verify"), QString(), args, 1, 1); done >= 0)
        return done;
    const QString file = parser.positionalArguments().at(0);
    const QString signatureFile = parser.isSet(signature) ? parser.value(signature) : file + QStringLiteral(".sig");
    const QString keyFile = parser.isSet(key) ? parser.value(key)
                                              : QCoreApplication::applicationDirPath() + QStringLiteral("/aktualizace.pub");
    try {
        const QByteArray publicKey = ru4::net::readPublicKey(keyFile);
        // Key, signature and checked file are read only when they are regular files: a pipe
        // would block, a device never end.
        QFile sig;
        QString problem;
        if (!ru4::files::openRegularFile(sig, signatureFile, &problem)) {
            printError(QStringLiteral("cannot open the signature \"%1\": %2").arg(signatureFile, problem));
            return 1;
        }
        // An empty problem text means the file can be read. Any other text is the reason it
        // cannot.
        problem = ru4::files::sourceProblem(file);
        if (!problem.isEmpty()) {
            printError(QStringLiteral("cannot open \"%1\": %2").arg(file, problem));
            return 1;
        }
        // At most the first 4096 bytes of the signature file are read and passed on; anything
        // beyond that is never read.
        if (!ru4::net::verifyFileSignature(file, sig.read(4096), publicKey)) {
            printError(QStringLiteral("%1: the signature does not match").arg(file));
            return 1;
        }
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    printLine(QStringLiteral("%1: signature valid").arg(file));
    return 0;
}

const RegisterCommand verifyCommand({QStringLiteral("verify"), QStringLiteral("FILE [-s SIG] [-k KEY]"),
                                     QStringLiteral("Check a download against its Ed25519 signature."), verify});

}  // namespace
}  // namespace ru4tool
