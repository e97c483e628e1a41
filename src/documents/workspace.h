#pragma once
// What the subsystems need of the main window, and nothing more. The main window implements
// it; subsystems never include the application layer.

#include <QString>

class QWidget;

namespace ru4 {

class RichEdit;
class IniFile;
class Prompts;
class Shell;
class ProgressGauge;
class CommandGuard;
class DocumentTabs;
class AppPaths;
namespace i18n {
class MessageTable;
}

class Workspace {
public:
    virtual ~Workspace() = default;

    // The editor of the active tab, looked up afresh; nullptr when there is no tab.
    virtual RichEdit *activeEditor() const = 0;
    virtual DocumentTabs &tabs() = 0;
    virtual const i18n::MessageTable &messages() const = 0;
    virtual IniFile &settings() = 0;
    virtual const AppPaths &paths() const = 0;
    virtual Prompts &prompts() = 0;
    virtual Shell &shell() = 0;
    virtual ProgressGauge &gauge() = 0;  // Gauge1, the shared progress bar
    virtual QWidget *window() = 0;
    virtual QString caption() const = 0;  // the main window's caption

    // The selection refresh and the command-state refresh.
    virtual void selectChange() = 0;
    virtual void updateCursorPos() = 0;
    // Gives the keyboard focus to the active editor when it can take it.
    virtual void focusEditor() = 0;
};

}  // namespace ru4
