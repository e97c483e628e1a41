// ru4tool: scripting access to the program's file formats.
//   ru4tool <command> [options] [arguments]
//   ru4tool help [command]
//   ru4tool --version

#include "ru4tool/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <QTextStream>
#include <cstdio>

namespace ru4tool {

namespace {
std::vector<Command> &registry() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

const std::vector<Command> &commands() { return registry(); }

RegisterCommand::RegisterCommand(Command command) { registry().push_back(std::move(command)); }

void printError(const QString &text) {
    QTextStream(stderr) << "ru4tool: " << text << Qt::endl;
}

void printLine(const QString &text) {
    QTextStream(stdout) << text << Qt::endl;
}

void printDocumentError(const QString &message, const QString &in) {
    printError(message == QLatin1String("Error") ? QStringLiteral("%1 is not a valid compressed document").arg(in)
                                                 : message);
}

int parseCommandLine(QCommandLineParser &parser, const QString &name, const QString &description,
                     const QStringList &args, int minPositional, int maxPositional) {
    parser.setApplicationDescription(description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    if (!parser.parse(QStringList{QStringLiteral("ru4tool ") + name} + args)) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.isSet(help)) {
        // Qt names the program by its path in the usage line; name the command instead.
        QString text = parser.helpText();
        const qsizetype options = text.indexOf(QLatin1String(" [options]"));
        if (text.startsWith(QLatin1String("Usage: ")) && options > 0)
            text.replace(0, options, QStringLiteral("Usage: ru4tool ") + name);
        printLine(text);
        return 0;
    }
    const qsizetype n = parser.positionalArguments().size();
    if (n < minPositional || (maxPositional >= 0 && n > maxPositional)) {
        printError(QStringLiteral("wrong number of arguments (ru4tool help %1)").arg(name));
        return 2;
    }
    return -1;
}

}  // namespace ru4tool

namespace {

void printUsage() {
    QTextStream out(stdout);
    out << "Usage: ru4tool <command> [options] [arguments]\n\nCommands:\n";
    qsizetype width = 0;
    for (const ru4tool::Command &c : ru4tool::commands())
        width = std::max(width, c.name.size());
    for (const ru4tool::Command &c : ru4tool::commands())
        out << "  " << c.name.leftJustified(width + 2) << c.summary << '\n';
    out << "\nru4tool help <command> shows the options of a command; ru4tool --version shows the version."
        << Qt::endl;
}

const ru4tool::Command *find(const QString &name) {
    for (const ru4tool::Command &c : ru4tool::commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    // Commands that draw text need a GUI application; none of them needs a display.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1) {
        const QString name = QString::fromLocal8Bit(argv[1]);
        for (const ru4tool::Command &c : ru4tool::commands())
            if (c.name == name && c.gui) {
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                application = std::make_unique<QGuiApplication>(argc, argv);
            }
    }
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ru4tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RU4_VERSION));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        ru4tool::printLine(QStringLiteral("ru4tool " RU4_VERSION));
        return 0;
    }
    if (args.isEmpty() || args.first() == QLatin1String("help") || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        if (args.size() >= 2) {
            if (const ru4tool::Command *c = find(args[1]))
                return c->run({QStringLiteral("--help")});
            ru4tool::printError(QStringLiteral("unknown command: %1").arg(args[1]));
            return 2;
        }
        printUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const ru4tool::Command *command = find(args.first());
    if (!command) {
        ru4tool::printError(QStringLiteral("unknown command: %1 (ru4tool help lists the commands)").arg(args.first()));
        return 2;
    }
    return command->run(args.mid(1));
}
