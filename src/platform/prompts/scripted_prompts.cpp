/*
 * Implements the scripted test double. Every question first appends a Shown record to shown_, then
 * takes the front of its own answer queue, or a cancelling answer when that queue is empty.
 * openFile and saveFile share files_, so answerFile calls are used by open and save questions in
 * the order they are asked. messages() filters the record afterwards, and clear() empties it
 * without touching the queues.
 */
#include "platform/prompts/scripted_prompts.h"

namespace ru4 {

namespace {
// Each answer is used exactly once: the front is moved out and then popped. An empty queue yields
// `none` and leaves the queue as it was.
template <typename T>
T next(std::deque<T> &queue, T none) {
    if (queue.empty())
        return none;
    T v = std::move(queue.front());
    queue.pop_front();
    return v;
}
}  // namespace

QStringList ScriptedPrompts::messages() const {
    QStringList out;
    // Only plain messages and message boxes count. File, folder, font, color and printer records
    // are skipped.
    for (const Shown &s : shown_)
        if (s.kind == QLatin1String("message") || s.kind == QLatin1String("box"))
            out << s.text;
    return out;
}

void ScriptedPrompts::showMessage(QWidget *, const QString &text) {
    shown_.append({QStringLiteral("message"), QString(), text, {}});
}

MessageAnswer ScriptedPrompts::messageBox(QWidget *, const QString &title, const QString &text, MessageIcon,
                                          MessageButtons buttons) {
    shown_.append({QStringLiteral("box"), title, text, {}});
    // With no scripted answer, an Ok-only box answers Ok and any other button set answers Cancel.
    // For example, a Yes/No box with an empty queue returns Cancel.
    return next(boxes_, buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel);
}

std::optional<FileDialogResult> ScriptedPrompts::openFile(QWidget *, const FileDialogRequest &request) {
    // The whole request is kept in the record so a test can check any of its fields, not just the
    // title and file name.
    shown_.append({QStringLiteral("open"), request.title, request.fileName, request});
    return next(files_, std::optional<FileDialogResult>());
}

std::optional<FileDialogResult> ScriptedPrompts::saveFile(QWidget *, const FileDialogRequest &request) {
    shown_.append({QStringLiteral("save"), request.title, request.fileName, request});
    return next(files_, std::optional<FileDialogResult>());
}

std::optional<QString> ScriptedPrompts::chooseFolder(QWidget *, const QString &title, const QString &initial) {
    shown_.append({QStringLiteral("folder"), title, initial, {}});
    return next(folders_, std::optional<QString>());
}

std::optional<Prompts::FontChoice> ScriptedPrompts::chooseFont(QWidget *parent, const FontChoice &initial) {
    shown_.append({QStringLiteral("font"), QString(), initial.font.family(), {}});
    // A default FontAnswer has no choice and byDialog false, so an empty queue cancels the
    // question.
    const FontAnswer answer = next(fonts_, FontAnswer{});
    // For byDialog the question goes to the callable from fontDialog(), with the real parent and
    // initial. If none is set, the empty choice from answerFontByDialog cancels.
    if (answer.byDialog && fontDialog())
        return fontDialog()(parent, initial);
    return answer.choice;
}

std::optional<QColor> ScriptedPrompts::chooseColor(QWidget *, const QColor &initial) {
    shown_.append({QStringLiteral("color"), QString(), initial.name(), {}});
    return next(colors_, std::optional<QColor>());
}

bool ScriptedPrompts::printDialog(QWidget *, QPrinter &printer) {
    shown_.append({QStringLiteral("print"), QString(), QString(), {}});
    // An empty std::function counts as cancel. The dialog is accepted only when an answer exists
    // and returns true after adjusting the printer.
    const PrinterAnswer answer = next(printAnswers_, PrinterAnswer());
    return answer && answer(printer);
}

bool ScriptedPrompts::pageSetupDialog(QWidget *, QPrinter &printer) {
    shown_.append({QStringLiteral("pagesetup"), QString(), QString(), {}});
    // Same rule as printDialog, drawn from its own queue.
    const PrinterAnswer answer = next(pageSetupAnswers_, PrinterAnswer());
    return answer && answer(printer);
}

}  // namespace ru4
