#pragma once
// "Open" of a path or link through the desktop. Paths of the document kinds that this program
// registers come back to this program; anything else goes to the desktop's opener. Failures
// are not reported.

#include <QString>
#include <QStringList>
#include <functional>

namespace ru4 {

class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString &target) = 0;
};

// The extensions (upper case, with the dot) that this program registers as their opener.
const QStringList &registeredExtensions();
bool isRegisteredKind(const QString &path);

// The desktop shell. A registered kind is handed to handOver after the current command has
// returned (the way a second copy's hand-off arrives as a later window message); anything
// else, web links included, goes to the desktop's opener.
class DesktopShell : public Shell {
public:
    explicit DesktopShell(std::function<void(const QString &)> handOver) : handOver_(std::move(handOver)) {}
    void open(const QString &target) override;

private:
    std::function<void(const QString &)> handOver_;
};

}  // namespace ru4
