#pragma once
// What the subsystems need of the main window, and nothing more. The main window implements
// it; subsystems never include the application layer.

#include <QString>
#include <functional>

class QAction;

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
enum class TextWindow;
}

// Places where subsystems plug their behaviour into the main window's own steps.
struct WorkspaceHooks {
    std::function<void(RichEdit &)> placeRulerMarkers;  // selection refresh, step 3
    std::function<void()> setupRuler;                   // after the command line's document
    std::function<void()> previewChanged;               // every text change, for the preview
    std::function<void()> registerAssociations;         // start-up: regkon for every kind
    std::function<QString()> loginCode;                 // shut-down: the library's login code
    std::function<void()> resetProofingPositions;       // the user chose another tab
    std::function<void(const QString &)> openBundle;    // Otevritc: open a tab bundle
};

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
    // The language file in force (nullptr: none, the built-in texts apply).
    virtual const IniFile *languageSource() const = 0;
    // A tool window takes its texts now and again at every change of language.
    virtual void registerTextWindow(QWidget *window, i18n::TextWindow texts) = 0;

    // The selection refresh and the command-state refresh.
    virtual void selectChange() = 0;
    virtual void updateCursorPos() = 0;
    // Gives the keyboard focus to the active editor when it can take it.
    virtual void focusEditor() = 0;

    // A menu item or tool bar button by name (letter case ignored); nullptr when unknown.
    virtual QAction *item(const QString &name) const = 0;
    // Every handler a subsystem connects runs through this guard.
    virtual CommandGuard &guard() = 0;
    // Connects the menu item or button `name`, where it exists, to command run through the guard.
    void connectItem(const char *name, std::function<void()> command);
    template <class Owner>
    void connectItem(const char *name, Owner *owner, void (Owner::*handler)()) {
        connectItem(name, [owner, handler] { (owner->*handler)(); });
    }
    // True while the selection refresh writes into the format bar; the bar's handlers and the
    // paragraph buttons return at once.
    virtual bool isUpdating() const = 0;
    virtual WorkspaceHooks &hooks() = 0;
    // The shared proofing length (the active editor's text length as last recorded).
    virtual qint64 proofingLength() const = 0;
    virtual void setProofingLength(qint64 length) = 0;
};

}  // namespace ru4
