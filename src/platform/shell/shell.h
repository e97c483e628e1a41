#pragma once
// "Open" of a path or link through the desktop. Paths of the document kinds that this program
// registers go to a second copy of this program, which hands them over to the running copy;
// anything else goes to the desktop's opener. Failures are not reported.

#include "platform/shell/long_path.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ru4 {

class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString &target) = 0;
    // Opens a file the program has just written; false when nothing on the desktop took it (no
    // opener is set up), so that the caller can say where the file is.
    virtual bool openWritten(const QString &path) {
        open(path);
        return true;
    }
};

// The extensions (upper case, with the dot) that this program registers as their opener.
const QStringList &registeredExtensions();
bool isRegisteredKind(const QString &path);

// The desktop shell. An existing file of a registered kind starts a second copy of this
// program (the program file given, by default the running executable) with the path as its one
// argument, and that copy hands it over; the call does not wait for it. Anything else, web
// links included, goes to the desktop's opener.
class DesktopShell : public Shell {
public:
    DesktopShell();
    explicit DesktopShell(QString programFile) : programFile_(std::move(programFile)) {}
    // As above; when no second copy can be started, the path goes to handOver after the current
    // command has returned.
    explicit DesktopShell(std::function<void(const QString &)> handOver);

    void open(const QString &target) override;
    bool openWritten(const QString &path) override;
    const QString &programFile() const { return programFile_; }

private:
    QString programFile_;
    std::function<void(const QString &)> handOver_;
};

}  // namespace ru4
