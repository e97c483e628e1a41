#pragma once
// Sub-commands of ru4tool. A file of this folder registers its commands with a static
// RegisterCommand object; main.cpp dispatches on the first argument.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ru4tool {

struct Command {
    QString name;      // as typed: "pack"
    QString synopsis;  // one line of usage after the name
    QString summary;   // one line shown in the command list
    // Receives the arguments after the command name; returns the process exit code.
    std::function<int(const QStringList &args)> run;
    // The command lays out or draws text (fonts, printing): it runs in a GUI application on the
    // offscreen platform, so that no display is needed.
    bool gui = false;
};

const std::vector<Command> &commands();

struct RegisterCommand {
    explicit RegisterCommand(Command command);
};

// Messages of the tool: errors on stderr with the tool's name, results on stdout.
void printError(const QString &text);
void printLine(const QString &text);
// An error of reading or writing the document `in`: the program's bare "Error" (a packed
// document that does not unpack) is said in words.
void printDocumentError(const QString &message, const QString &in);

// Runs the full tool, which holds every command, in place of this process with these
// arguments (after the program name); returns only when it cannot be started.
int runFullTool(const QStringList &args);
// A name (a file name's bytes, or a label as UTF-8) made safe to print on one line of a terminal,
// as ls shows names: a backslash as \\, tab, line feed and carriage return as \t, \n, \r, other
// control characters (also escape, DEL, the C1 controls and the bidirectional overrides) and
// bytes that are not UTF-8 as \xNN; every other character as it is.
QByteArray escapedName(const QByteArray &name);
// The note for --help of a command that prints names.
inline constexpr const char *kEscapedNamesNote =
    "Names are printed as ls prints them: a backslash as \\\\, tab, line feed and carriage return as "
    "\\t, \\n and \\r, other control characters and bytes that are not UTF-8 as \\xNN.";

// Parses a command's arguments with the options already added to parser, plus -h/--help.
// Returns -1 to go on, or the exit code when the command is done (help shown: 0, a usage
// error: 2). maxPositional < 0 allows any number above minPositional.
int parseCommandLine(QCommandLineParser &parser, const QString &name, const QString &description,
                     const QStringList &args, int minPositional, int maxPositional);

}  // namespace ru4tool
