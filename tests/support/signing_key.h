#pragma once
// A fresh Ed25519 key pair for tests of signed downloads: the public half goes into the key
// file the program reads, the secret half signs what a test server hands out.

#include <sodium.h>

#include <QByteArray>
#include <gtest/gtest.h>

namespace ru4::test {

struct SigningKey {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);

    SigningKey() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    // The detached signature of message.
    QByteArray sign(const QByteArray &message) const {
        QByteArray signature(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()), message.size(),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

}  // namespace ru4::test
