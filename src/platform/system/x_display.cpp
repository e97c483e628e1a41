#include "platform/system/x_display.h"

#include "platform/error/error.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <atomic>

namespace ru4::sys {

namespace {

std::atomic<bool> useDesktopService{true};

// X protocol errors during one request are collected instead of ending the program (Xlib's
// default handler exits).
int lastXError = 0;
int collectXError(Display *, XErrorEvent *event) {
    lastXError = event->error_code;
    return 0;
}

class XConnection {
public:
    explicit XConnection(ErrorKey what) : what_(what) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            const QByteArray name = qgetenv("DISPLAY");
            throw Error(ErrorKey::WithReason, Error(what),
                        name.isEmpty() ? Error(ErrorKey::NoXServer)
                                       : Error(ErrorKey::XServerUnreachable, QString::fromLocal8Bit(name)));
        }
        lastXError = 0;
        previous_ = XSetErrorHandler(collectXError);
    }
    ~XConnection() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display_);
    }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    Display *display() const { return display_; }
    // Waits until the server has handled every request; throws for a refused one.
    void sync() {
        XSync(display_, False);
        if (lastXError != 0) {
            char text[256] = {};
            XGetErrorText(display_, lastXError, text, sizeof text);
            lastXError = 0;
            throw Error(ErrorKey::WithReason, Error(what_), Error(ErrorKey::XServerRefused, QString::fromLocal8Bit(text)));
        }
    }

private:
    ErrorKey what_;
    Display *display_ = nullptr;
    XErrorHandler previous_ = nullptr;
};

// GNOME (Mutter) keeps the monitors' power in a property of its display configuration.
bool setDesktopMonitorPower(MonitorPower power) {
    if (!useDesktopService)
        return false;
    // Only a session bus that is there already: asking for one that is not would start one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists()))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.gnome.Mutter.DisplayConfig");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    // Its modes: 0 on, 1 standby, 2 suspend, 3 off.
    const int mode = power == MonitorPower::On ? 0 : power == MonitorPower::Standby ? 1 : 3;
    QDBusMessage message = QDBusMessage::createMethodCall(service, QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
    message << service << QStringLiteral("PowerSaveMode") << QVariant::fromValue(QDBusVariant(mode));
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    return reply.type() != QDBusMessage::ErrorMessage;
}

// GNOME keeps the hand of the mouse as a setting of its own and applies it to every pointing
// device; swapping the X server's buttons as well would swap them back.
bool setDesktopMouseLeftHanded(bool leftHanded, ErrorKey what) {
    if (!useDesktopService || !qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME")))
        return false;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return false;
    const QString schema = QStringLiteral("org.gnome.desktop.peripherals.mouse");
    const auto run = [&](const QStringList &arguments, QString *errors) {
        QProcess p;
        p.start(gsettings, arguments);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (errors)
            *errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run({QStringLiteral("writable"), schema, QStringLiteral("left-handed")}, nullptr))
        return false;  // no such setting here
    QString errors;
    if (!run({QStringLiteral("set"), schema, QStringLiteral("left-handed"),
              leftHanded ? QStringLiteral("true") : QStringLiteral("false")},
             &errors))
        throw Error(ErrorKey::WithReason, Error(what),
                    errors.isEmpty() ? ErrorArgument(Error(ErrorKey::DesktopSettingUnwritable)) : ErrorArgument(errors));
    return true;
}

}  // namespace

void setUseDesktopDisplayService(bool use) { useDesktopService = use; }

void setMonitorPower(MonitorPower power) {
    if (setDesktopMonitorPower(power))
        return;
    const ErrorKey what = power == MonitorPower::On ? ErrorKey::MonitorOn : ErrorKey::MonitorOff;
    XConnection x(what);
    int event = 0, error = 0;
    if (!DPMSQueryExtension(x.display(), &event, &error) || !DPMSCapable(x.display()))
        throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::NoDpms));
    CARD16 level = 0;
    BOOL enabled = False;
    DPMSInfo(x.display(), &level, &enabled);
    if (!enabled)
        DPMSEnable(x.display());  // a level can be forced only while DPMS is enabled
    DPMSForceLevel(x.display(), power == MonitorPower::On        ? DPMSModeOn
                                : power == MonitorPower::Standby ? DPMSModeStandby
                                                                 : DPMSModeOff);
    x.sync();
}

void setScreenSaverActive(bool active) {
    XConnection x(active ? ErrorKey::ScreenSaverOn : ErrorKey::ScreenSaverOff);
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(x.display(), &timeout, &interval, &blanking, &exposures);
    if (!active)
        XSetScreenSaver(x.display(), 0, interval, blanking, exposures);
    else if (timeout == 0)
        XSetScreenSaver(x.display(), -1, interval, blanking, exposures);  // -1: the server's default
    x.sync();
}

void setMouseLeftHanded(bool leftHanded) {
    const ErrorKey what = ErrorKey::MouseButtons;
    if (setDesktopMouseLeftHanded(leftHanded, what))
        return;
    XConnection x(what);
    unsigned char map[256] = {};
    const int count = XGetPointerMapping(x.display(), map, sizeof map);
    if (count < 3)
        throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::FewButtons));
    map[0] = leftHanded ? 3 : 1;
    map[2] = leftHanded ? 1 : 3;
    // The server refuses a new mapping while one of the buttons it changes is held down.
    if (XSetPointerMapping(x.display(), map, count) == MappingBusy)
        throw Error(ErrorKey::WithReason, Error(what), Error(ErrorKey::ButtonHeld));
    x.sync();
}

}  // namespace ru4::sys
