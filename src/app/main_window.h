#pragma once
// The main window TForm1: the composition root. It builds the menus, the two tool bars, the
// ruler panel, Gauge1, PageControl1 and the status bar, owns the settings file, the message
// table and the subsystem objects, and connects every menu item to its handler. The handlers
// themselves live in the subsystems; the window's own ones are split by concern over
// main_window*.cpp files.

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/message_table.h"
#include "i18n/window_texts.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/component_registry.h"
#include "platform/shell/shell.h"

#include <QMainWindow>
#include <QFont>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolBar;

namespace ru4 {

class DocumentFiles;
class Subsystem;
class DocumentTabs;
class IniFile;
class PageControl;
class ProgressGauge;
class RichEdit;

inline constexpr char kProgramCaption[] = "RU4 0.873";

// The font of text that has none of its own: the desktop's general font at 11 points.
QFont documentFont();

class TForm1 : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    struct Options {
        AppPaths paths;
        Prompts *prompts = nullptr;  // not owned
        // The shell used for "Open"; when null, the desktop shell handing registered kinds back
        // to this window.
        std::unique_ptr<Shell> shell;
        QStringList arguments;  // the command line, without the program name
    };
    explicit TForm1(Options options);
    ~TForm1() override;

    // --- Workspace ---
    RichEdit *activeEditor() const override;
    DocumentTabs &tabs() override { return *tabs_; }
    const i18n::MessageTable &messages() const override { return messages_; }
    IniFile &settings() override { return *settings_; }
    const AppPaths &paths() const override { return paths_; }
    Prompts &prompts() override { return *prompts_; }
    Shell &shell() override { return *shell_; }
    ProgressGauge &gauge() override { return *gauge_; }
    QWidget *window() override { return this; }
    QString caption() const override { return windowTitle(); }
    void selectChange() override { SelectChange(); }
    void updateCursorPos() override { UpdateCursorPos(); }
    void focusEditor() override { FocusEditor(); }

    // --- lookups used by the handlers and by tests ---
    QAction *item(const QString &name) const override;  // a menu item or tool bar button by name
    CommandGuard &guard() override { return guard_; }
    bool isUpdating() const override { return updating_; }
    WorkspaceHooks &hooks() override { return hooks_; }
    qint64 proofingLength() const override { return proofingLength_; }
    void setProofingLength(qint64 length) override { proofingLength_ = length; }
    QMenu *menu(const QString &name) const;
    ComponentRegistry &registry() { return registry_; }
    DocumentFiles &files() { return *files_; }
    i18n::MessageTable &messageTable() { return messages_; }
    const QString &languageName() const { return languageName_; }
    bool infoToggle() const { return infoToggle_; }
    QString statusPanel(int index) const;
    const IniFile *languageSource() const override { return languageSource_.get(); }

    // Start-up, after the window exists (FormCreate's steps that open documents).
    void FormCreate();

    // --- handlers of this window ---
    void Noveokno1Click();
    void Zavrit1Click();
    void Zavritvse1Click();
    void Pocetlistu1Click();
    void Konec1Click() { close(); }
    void Panel11Click();
    void Panel21Click();
    void Nastaveni1Click();
    void Zobrazinfo1Click();
    void Okna1Click();
    void Soubor1Click();
    void PopupMenu1Popup();
    void cesky1Click() { selectLanguage(QStringLiteral("cz.ini")); }
    void slovensky1Click() { selectLanguage(QStringLiteral("sk.ini")); }
    void Anglicky1Click() { selectLanguage(QStringLiteral("gb.ini")); }
    void Pridat2Click();
    void PageControl1Change();
    void url(const QString &link, Qt::MouseButton button);

    void UpdateCursorPos();
    void SelectChange();
    // Steps 1 to 9 of the selection refresh: the format bar, the ruler and the command state
    // from the active editor, without marking the document.
    void refreshFormatBar();
    void SetModified(bool modified);
    // The active tab carries the mark of a changed document; the status bar says the same.
    bool activeTabMarked() const;
    void RichChange();
    void RichEditChange() { RichChange(); }
    void FocusEditor();

    // Languages: jazyky opens the language source and applies the main window's texts; the
    // tool windows register themselves to be refreshed on every language change.
    void jazyky(const QString &languageName);
    // The language to start in for the stored setting.
    QString startLanguageName(const QString &stored) const;
    void selectLanguage(const QString &languageName);
    void registerTextWindow(QWidget *window, i18n::TextWindow texts) override;


protected:
    void closeEvent(QCloseEvent *event) override;
    // After the main window closed: the tool windows close and the program ends.
    void endProgram();
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    void buildMenus();
    void buildToolBars();
    void buildFormatBar();
    void buildBody();
    void connectHandlers();
    void wireEditor(RichEdit *editor, QWidget *sheet);
    QAction *addItem(QMenu *menu, const char *name, const QString &shortcut, bool disabled);
    QAction *addButton(QToolBar *bar, const char *name, const char *icon, const char *hint, const char *item);
    void setItemsEnabled(const QStringList &names, bool enabled);
    void writeInfoLine(RichEdit &editor);
    void restoreSession();
    // The session entries (number, key) to restore, in order.
    std::vector<std::pair<int, QString>> sessionKeys() const;
    void openHere(const QString &path);
    void FormClose();
    // Closing an unsaved document asks first: save (through save as), don't save, or cancel.
    // True when the tab may close; a cancelled question or save dialog keeps it.
    bool confirmClose(QWidget *sheet);
    // At shut-down: asks for every unsaved tab; false when the user cancelled.
    bool confirmCloseAll();
    // Another tab became active: its counts, format and undo state replace the previous tab's.
    void activeTabChanged();
    void placeOnScreen(int left, int top);

    AppPaths paths_;
    Prompts *prompts_;
    std::unique_ptr<Shell> shell_;
    QStringList arguments_;
    std::unique_ptr<IniFile> settings_;
    std::unique_ptr<IniFile> languageSource_;
    QString languageName_;
    i18n::MessageTable messages_;
    ComponentRegistry registry_;
    CommandGuard guard_;
    QHash<QString, QAction *> items_;
    QHash<QString, QMenu *> menus_;
    QList<QPair<QPointer<QWidget>, i18n::TextWindow>> textWindows_;

    QToolBar *speedBar_ = nullptr;
    QToolBar *formatBar_ = nullptr;
    QWidget *ruler_ = nullptr;
    ProgressGauge *gauge_ = nullptr;
    PageControl *pageControl_ = nullptr;
    QLabel *statusModified_ = nullptr;
    QLabel *statusInfo_ = nullptr;
    QLabel *statusEncoding_ = nullptr;  // the plain-text encoding and line breaks of the document
    QMenu *popupMenu_ = nullptr;
    QComboBox *fontName_ = nullptr;
    QSpinBox *fontSize_ = nullptr;
    QActionGroup *alignGroup_ = nullptr;
    QActionGroup *scriptGroup_ = nullptr;

    std::unique_ptr<DocumentTabs> tabs_;
    std::unique_ptr<DocumentFiles> files_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;

    bool infoToggle_ = true;
    bool updating_ = false;  // SelectChange is writing into the format bar
    int pressedTab_ = -1;
    qint64 proofingLength_ = 0;
    QString loginCode_;
    WorkspaceHooks hooks_;
};

}  // namespace ru4
