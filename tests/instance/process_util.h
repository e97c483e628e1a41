#pragma once
// Real processes for the hand-off tests: started with a clean line reader over their output.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ru4::test {

class Child {
public:
    Child(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        if (!workingFolder.isEmpty())
            process_.setWorkingDirectory(workingFolder);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits (up to a generous limit, so that a broken build fails rather than hangs) for the
    // next output line starting with prefix; returns it, or an empty text.
    QString waitForLine(const QString &prefix, int limitMs = 30000) {
        for (;;) {
            pull();
            for (; cursor_ < lines_.size(); ++cursor_)
                if (lines_[cursor_].startsWith(prefix))
                    return lines_[cursor_++];
            if (process_.state() == QProcess::NotRunning)
                return {};
            if (!process_.waitForReadyRead(limitMs) && process_.state() != QProcess::NotRunning)
                return {};
        }
    }
    // Everything printed so far, without waiting.
    QStringList lines() {
        pull();
        return lines_;
    }
    bool finish(int limitMs = 30000) { return process_.waitForFinished(limitMs); }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    void killHard() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QProcess &process() { return process_; }

private:
    void pull() {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).chopped(1);
        if (process_.state() == QProcess::NotRunning && process_.bytesAvailable() > 0)
            lines_ << QString::fromUtf8(process_.readAll());
    }

    QProcess process_;
    QStringList lines_;
    qsizetype cursor_ = 0;
};

}  // namespace ru4::test
