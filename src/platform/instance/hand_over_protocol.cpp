/*
 * Builds and reads the hand-off message. encodeHandOver writes the tag, the path's byte count
 * (big-endian) and then the path's file-system bytes. parseHandOver judges the bytes received so
 * far as Incomplete, Complete or Malformed, so a reader can call it again each time more data
 * arrives.
 */
#include "platform/instance/hand_over_protocol.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace ru4::instance {

QByteArray encodeHandOver(const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    QByteArray message(kHeaderBytes, '\0');
    std::memcpy(message.data(), kMessageTag, 4);
    qToBigEndian<quint32>(quint32(bytes.size()), message.data() + 4);
    message += bytes;
    return message;
}

ParsedHandOver parseHandOver(const QByteArray &received) {
    using State = ParsedHandOver::State;
    // Only as many tag bytes as have arrived are compared. A 2-byte prefix of a valid message
    // stays Incomplete, while a wrong first byte is Malformed at once.
    const qsizetype tagBytes = std::min<qsizetype>(received.size(), 4);
    if (std::memcmp(received.constData(), kMessageTag, size_t(tagBytes)) != 0)
        return {State::Malformed, {}};
    if (received.size() < kHeaderBytes)
        return {State::Incomplete, {}};
    const quint32 length = qFromBigEndian<quint32>(received.constData() + 4);
    if (length > kMaxPathBytes)
        return {State::Malformed, {}};
    const qsizetype total = kHeaderBytes + qsizetype(length);
    if (received.size() < total)
        return {State::Incomplete, {}};
    if (received.size() > total)
        return {State::Malformed, {}};  // one message per connection
    const QByteArray bytes = received.mid(kHeaderBytes);
    if (bytes.contains('\0'))
        return {State::Malformed, {}};
    return {State::Complete, QFile::decodeName(bytes)};
}

}  // namespace ru4::instance
