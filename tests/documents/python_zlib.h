#pragma once
// Python's zlib as an independent reader of the files the program writes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>

namespace ru4::test {

// The bytes that Python's zlib.decompress gives for the file at path; std::nullopt when
// Python refuses them (or is missing, which the caller reports).
inline std::optional<QByteArray> pythonInflate(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))"),
             path});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

}  // namespace ru4::test
