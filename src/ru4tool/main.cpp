// ru4tool: scripting access to the program's file formats.
//   ru4tool <command> [options] [arguments]
//   ru4tool help [command]
//   ru4tool --version
//
// The tool is two programs. ru4tool itself holds the quick commands (conversions between
// RTF, text and compressed documents, bundles, encryption, the finder) and loads
// only the libraries these use, so that a script calling it for every file of a folder does
// not spend its time starting programs; any other command, and the full command list, it
// hands to ru4tool-full beside it, which holds every command.

#include "ru4tool/commands.h"
#include "ru4tool/application_choice.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <QTextStream>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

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

namespace {
// Length of the UTF-8 sequence at i (2 to 4), or 0 when the bytes there are not one.
int utf8Sequence(const QByteArray &s, qsizetype i, char32_t *code) {
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int n = 0;
    char32_t v = 0, least = 0;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2, v = c & 0x1f, least = 0x80;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, v = c & 0x0f, least = 0x800;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, v = c & 0x07, least = 0x10000;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80)
            return 0;
        v = (v << 6) | (b(i + k) & 0x3f);
    }
    if (v < least || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff))
        return 0;
    *code = v;
    return n;
}

// Characters that move the cursor, change the terminal or turn text round.
bool unprintable(char32_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}
}  // namespace

QByteArray escapedName(const QByteArray &name) {
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(name.size());
    auto escapeBytes = [&](qsizetype from, int count) {
        for (int k = 0; k < count; ++k) {
            const unsigned char c = static_cast<unsigned char>(name[from + k]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    };
    for (qsizetype i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (unprintable(c))
                    escapeBytes(i, 1);
                else
                    out += char(c);
            }
            ++i;
            continue;
        }
        char32_t code = 0;
        const int n = utf8Sequence(name, i, &code);
        if (n == 0) {
            escapeBytes(i, 1);
            ++i;
        } else {
            if (unprintable(code))
                escapeBytes(i, n);
            else
                out.append(name.constData() + i, n);
            i += n;
        }
    }
    return out;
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

namespace {
char **programArguments = nullptr;

#ifdef RU4TOOL_FULL_PROGRAM
// The folder of the running program, with "/" at the end.
std::string programFolder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "./";
    const std::string path(self, std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

int execFullTool(char **argv) {
    const std::string program = programFolder() + RU4TOOL_FULL_PROGRAM;
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "ru4tool: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
#endif
}  // namespace

int runFullTool(const QStringList &args) {
#ifdef RU4TOOL_FULL_PROGRAM
    std::vector<QByteArray> bytes{QByteArray(programArguments ? programArguments[0] : "ru4tool")};
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    return execFullTool(argv.data());
#else
    Q_UNUSED(args);
    printError(QStringLiteral("this program holds every command"));
    return 2;
#endif
}

}  // namespace ru4tool

namespace {

#ifdef RU4TOOL_FULL_PROGRAM
bool holdsCommand(const char *name) {
    const QString n = QString::fromLocal8Bit(name);
    for (const ru4tool::Command &c : ru4tool::commands())
        if (c.name == n)
            return true;
    return false;
}

// Whether this program answers the command line itself or hands it to the full tool: the
// command list and commands it does not hold are answered there.
bool answeredHere(int argc, char **argv) {
    if (argc < 2)
        return false;
    const std::string first = argv[1];
    if (first == "--version")
        return argc == 2;
    if (first == "help" || first == "--help" || first == "-h")
        return argc >= 3 && holdsCommand(argv[2]);
    return holdsCommand(argv[1]);
}
#endif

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
    ru4tool::programArguments = argv;
#ifdef RU4TOOL_FULL_PROGRAM
    if (!answeredHere(argc, argv))
        return ru4tool::execFullTool(argv);
#endif
    // Commands that draw text need a GUI application; none of them needs a display. The
    // others start without the GUI platform, which costs more than most of them take.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1) {
        const QString name = QString::fromLocal8Bit(argv[1]);
        for (const ru4tool::Command &c : ru4tool::commands())
            if (c.name == name) {
                QStringList args;
                for (int i = 2; i < argc; ++i)
                    args << QString::fromLocal8Bit(argv[i]);
                if (ru4tool::needsGuiApplication(c, args)) {
                    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                        qputenv("QT_QPA_PLATFORM", "offscreen");
                    application = std::make_unique<QGuiApplication>(argc, argv);
                }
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
