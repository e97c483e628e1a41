#pragma once
// The hand-off message between two copies of the program. A second copy sends one path as the
// file system's bytes; the running copy answers with one byte once it has handled the path.
//
//   "RU4H"  4 bytes, the message tag
//   length  4 bytes, big-endian, at most kMaxPathBytes
//   path    length bytes, no zero byte among them
//
// The answer is kHandledByte. Anything else on the wire is a malformed message and is dropped.

#include <QByteArray>
#include <QString>
#include <optional>

namespace ru4::instance {

inline constexpr char kMessageTag[4] = {'R', 'U', '4', 'H'};
inline constexpr int kHeaderBytes = 8;
inline constexpr quint32 kMaxPathBytes = 64 * 1024;
inline constexpr char kHandledByte = '\x01';

QByteArray encodeHandOver(const QString &path);

// Reading of one message from the bytes received so far.
struct ParsedHandOver {
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    QString path;  // when Complete
};
ParsedHandOver parseHandOver(const QByteArray &received);

}  // namespace ru4::instance
