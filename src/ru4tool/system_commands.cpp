// System utilities of ru4tool: autostart turns the autostart entry on or off with the same
// code as the panel's "Program" menu; sysinfo prints the panel's time since start, processor
// clock and memory lines.

#include "platform/error/error.h"
#include "platform/system/autostart.h"
#include "platform/system/system_stats.h"
#include "platform/system/uptime.h"
#include "ru4tool/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>

namespace ru4tool {
namespace {

// The action is on, off or status, and the program path defaults to ru4 in this tool's folder. The
// entry is built before the action is checked, so errors and the final line name its path. After
// any accepted action, the current state is read back and printed.
int autostart(const QStringList &args) {
    QCommandLineParser parser;
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("The program the entry starts (default: ru4 beside this tool)."),
                                     QStringLiteral("path"));
    parser.addOption(program);
    parser.addPositionalArgument(QStringLiteral("on|off|status"), QStringLiteral("What to do."));
    if (const int done = parseCommandLine(parser, QStringLiteral("autostart"),
                                          QStringLiteral("Start the program with the session, or no longer."), args, 1, 1);
        done >= 0)
        return done;
    const QString what = parser.positionalArguments().at(0);
    const QString file = parser.isSet(program) ? parser.value(program)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/ru4");
    ru4::sys::Autostart entry(ru4::sys::Autostart::configHomeFromEnvironment(), file);
    try {
        // An unknown action is caught inside the try and returns 2, before any state is printed.
        if (what == QLatin1String("on"))
            entry.turnOn();
        else if (what == QLatin1String("off"))
            entry.turnOff();
        else if (what != QLatin1String("status")) {
            printError(QStringLiteral("unknown action \"%1\" (on, off or status)").arg(what));
            return 2;
        }
    } catch (const ru4::Error &e) {
        printError(QStringLiteral("%1: %2").arg(entry.entryPath(), e.message()));
        return 1;
    }
    // The state is read back from the entry after any change, not taken from the action that was
    // asked for.
    printLine(QStringLiteral("%1: %2").arg(entry.entryPath(), entry.isOn() ? QStringLiteral("on") : QStringLiteral("off")));
    return 0;
}

// Only the uptime line is required, and a failure reading it returns 1. The processor clock and
// memory lines are printed only when their values can be read, and are otherwise left out with
// exit code 0.
int sysinfo(const QStringList &args) {
    QCommandLineParser parser;
    if (const int done = parseCommandLine(parser, QStringLiteral("sysinfo"),
                                          QStringLiteral("The time since start, the processor clock and the memory."), args,
                                          0, 0);
        done >= 0)
        return done;
    try {
        printLine(ru4::sys::formatUptime(ru4::sys::millisecondsSinceBoot()));
    } catch (const ru4::Error &e) {
        printError(e.message());
        return 1;
    }
    QLocale locale = QLocale::system();
    // With no group separator, 2400 prints as "2400" rather than "2,400". The 'g' format with 15
    // digits keeps a value like 2400.5 whole.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (const auto mhz = ru4::sys::readCpuMhz())
        printLine(QStringLiteral("CPU : ") + locale.toString(*mhz, 'g', 15) + QStringLiteral(" Mhz"));
    if (const auto memory = ru4::sys::readMemory())
        printLine(QStringLiteral("RAM : %1/%2")
                      .arg(ru4::sys::roundedMiB(memory->totalKiB))
                      .arg(ru4::sys::roundedMiB(memory->totalKiB - memory->availableKiB)));
    return 0;
}

const RegisterCommand autostartCommand({QStringLiteral("autostart"), QStringLiteral("on|off|status [--program PATH]"),
                                        QStringLiteral("Start the program with the session (XDG autostart)."), autostart});
const RegisterCommand sysinfoCommand({QStringLiteral("sysinfo"), QString(),
                                      QStringLiteral("Time since start, processor clock and memory."), sysinfo});

}  // namespace
}  // namespace ru4tool
