/*
 * Checks detached Ed25519 signatures with libsodium and uses them to guard downloads.
 * readPublicKey accepts raw, hex or base64 key files. verifyFileSignature maps the file into
 * memory, or reads it whole when mapping fails. downloadSigned fetches into a PendingFile, then
 * fetches the signature, and commits only after verification succeeds.
 */
#include "platform/net/signed_download.h"

#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/net/transfer.h"

#include <sodium.h>

#include <QFile>
#include <QFileInfo>

namespace ru4::net {

namespace {
// sodium_init runs once, on first use; if it fails, every later check returns false.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

QByteArray readPublicKey(const QString &path) {
    QFile file;
    ErrorArgument problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(ErrorKey::PublicKeyOpen, path, problem);
    // Only the first 4096 bytes are considered.
    const QByteArray content = file.read(4096);
    // Exactly 32 bytes are taken as the raw key before any text decoding is tried, even when they
    // are printable.
    if (content.size() == kPublicKeyBytes)
        return content;
    const QByteArray text = content.trimmed();
    const QByteArray hex = QByteArray::fromHex(text);
    // fromHex skips invalid characters, so both the 64-character text length and the 32-byte
    // result are required.
    if (text.size() == 2 * kPublicKeyBytes && hex.size() == kPublicKeyBytes)
        return hex;
    const auto base64 = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (base64 && base64.decoded.size() == kPublicKeyBytes)
        return base64.decoded;
    throw Error(ErrorKey::NoPublicKey, path);
}

bool verifySignature(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey) {
    if (!sodiumReady() || signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

bool verifyFileSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey) {
    QFile file;
    if (!files::openRegularFile(file, path))
        return false;
    // An empty file is verified as an empty message without mapping it.
    if (file.size() == 0)
        return verifySignature(QByteArray(), signature, publicKey);
    const uchar *data = file.map(0, file.size());
    if (!data)
        return verifySignature(file.readAll(), signature, publicKey);
    const bool valid = verifySignature(QByteArray::fromRawData(reinterpret_cast<const char *>(data), file.size()),
                                       signature, publicKey);
    file.unmap(const_cast<uchar *>(data));
    return valid;
}

void downloadSigned(Client &client, const QUrl &url, const QString &target, const QByteArray &publicKey) {
    PendingFile pending(target);
    client.getToFile(url, pending.temporaryPath());
    QUrl signatureUrl = url;
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    QByteArray signature;
    try {
        signature = client.get(signatureUrl, 4096);
    } catch (const NotFound &) {
        throw Error(ErrorKey::NoSignature, url.toString(QUrl::RemoveUserInfo), signatureUrl.toString(QUrl::RemoveUserInfo));
    }
    if (!verifyFileSignature(pending.temporaryPath(), signature, publicKey))
        throw Error(ErrorKey::BadSignature, url.toString(QUrl::RemoveUserInfo));
    pending.commit();
}

}  // namespace ru4::net
