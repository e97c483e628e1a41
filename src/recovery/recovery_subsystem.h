#pragma once
// Recovery copies of the main window's documents, and the offer of the copies an unclean end
// left behind.
//
// Every document changed since its last save gets a copy in this run's session folder 2 s
// after typing pauses, and at the latest every 30 s while typing goes on (settings "obnova",
// "obnovapauza" in milliseconds, "obnovainterval" in seconds, section "NASTAVENI"). Saving,
// closing without saving and closing the tab remove the copy. When the session ends under the
// program (SIGTERM, logind's PrepareForShutdown) every copy is written before it goes.

#include "documents/subsystems.h"
#include "recovery/recovery_store.h"
#include "recovery/recovery_writer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

namespace ru4 {
class Workspace;
class RichEdit;
}

namespace ru4::recovery {

class RecoveryWindow;

class RecoverySubsystem : public QObject, public Subsystem {
    Q_OBJECT
public:
    explicit RecoverySubsystem(Workspace &ws);
    ~RecoverySubsystem() override;

    // The subsystem of a main window; nullptr when it has none.
    static RecoverySubsystem *of(Workspace &ws);

    void formCreate() override;

    bool enabled() const { return enabled_; }
    int pauseMs() const { return pauseMs_; }
    int intervalMs() const { return intervalMs_; }
    // This run's session folder (made when the first copy is written).
    QString sessionFolder() const;
    // The copy of a tab's document, whether written yet or not.
    QString copyPathOf(const QWidget *sheet);
    Writer &writer() { return *writer_; }
    // The window offering the copies of an unclean end; nullptr when none was found.
    RecoveryWindow *recoveryWindow() const { return window_; }

    // Takes every changed document now (the timers' work done at once).
    void writeChangedNow();
    // The session ends under the program: every copy is written and waited for, and the copies
    // stay when the tabs go.
    void sessionEnding();
    // The session's end was called off.
    void sessionContinues() { ending_ = false; }

    // A restored document: its copy moves into this run's session as the copy of sheet.
    void adoptCopy(QWidget *sheet, const QString &copyPath);

private:
    struct Watched {
        QPointer<QWidget> sheet;
        QPointer<RichEdit> editor;
        QString id;
        QTimer *pause = nullptr;
        QTimer *longest = nullptr;
        bool dirty = false;    // changed since the last copy
        bool written = false;  // a copy of it exists (or is on its way)
        bool preparing = false;  // the reading ahead of its paragraphs is asked for
    };
    void watch(RichEdit *editor, QWidget *sheet);
    void changed(Watched &w);
    void takeCopy(Watched &w);
    void savedStateChanged(Watched &w);
    void forget(const QString &id);
    Session &session();
    Header headerFor(QWidget *sheet) const;

    Workspace &ws_;
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<Session> session_;
    std::map<QString, Watched> watched_;
    RecoveryWindow *window_ = nullptr;
    bool enabled_ = true;
    int pauseMs_ = 2000;
    int intervalMs_ = 30000;
    bool ending_ = false;
};

}  // namespace ru4::recovery
