#pragma once
// Runs a program of the build as a user would and collects what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

namespace ru4::test {

struct ToolRun {
    int code = -1;  // -1 when the program crashed or did not finish
    QString out, err;
};

inline ToolRun runTool(const QString &program, const QStringList &args, const QString &folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The same with the program's files limited to maxFileBytes: a write past it fails with EFBIG
// ("File too large"), as a write to a full disk fails, without filling a file system.
inline ToolRun runToolWithFileLimit(const QString &program, const QStringList &args, const QString &folder,
                                    rlim_t maxFileBytes) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setChildProcessModifier([maxFileBytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{maxFileBytes, maxFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace ru4::test
