#pragma once
// Downloads of programs that will be run: each file comes with a detached Ed25519 signature
// beside it on the server (the same address + ".sig", the 64 signature bytes), checked against
// a public key shipped with the program before the file may take its name.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ru4::net {

class Client;

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

// The public key in a file: its 32 bytes as they stand, or written in base64 or hex text.
// Throws ru4::Error when the file cannot be read or holds no key.
QByteArray readPublicKey(const QString &path);

// True when signature is a valid Ed25519 signature of message by publicKey.
bool verifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);
// The same for a file's content.
bool verifyFileSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey);

// GETs url into a temporary file beside target, GETs url + ".sig" and renames the file over
// target only when the signature holds. A missing or bad signature removes the download and
// throws ru4::Error; target is untouched by every failure.
void downloadSigned(Client &client, const QUrl &url, const QString &target, const QByteArray &publicKey);

}  // namespace ru4::net
