#pragma once
// Runs a program of the build as a user would and collects what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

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

}  // namespace ru4::test
