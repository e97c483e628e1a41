#include "recovery/recovery_subsystem.h"

#include "documents/document_kinds.h"
#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/richedit/rich_edit.h"
#include "recovery/recovery_window.h"
#include "recovery/rich_runs.h"
#include "recovery/session_end.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTextDocument>

namespace ru4::recovery {

namespace {

const QString kSettings = QStringLiteral("NASTAVENI");

QHash<Workspace *, RecoverySubsystem *> &instances() {
    static QHash<Workspace *, RecoverySubsystem *> map;
    return map;
}

// After the documents' own subsystem, before the tools.
SubsystemRegistration registration(150, "recovery copies",
                                   [](Workspace &ws) { return std::make_unique<RecoverySubsystem>(ws); });

}  // namespace

RecoverySubsystem::RecoverySubsystem(Workspace &ws) : ws_(ws), writer_(std::make_unique<Writer>()) {
    setObjectName(QStringLiteral("Recovery"));
    instances().insert(&ws, this);
    connect(&ws.tabs(), &DocumentTabs::editorCreated, this, &RecoverySubsystem::watch);
    for (int i = 0; i < ws.tabs().count(); ++i)
        if (QWidget *sheet = ws.tabs().tab(i))
            watch(ws.tabs().editorOf(sheet), sheet);
    SessionEnd::instance().add(this);
}

RecoverySubsystem::~RecoverySubsystem() {
    SessionEnd::instance().remove(this);
    instances().remove(&ws_);
    delete window_;
    // The copies already given to the writer reach the disk before the program goes.
    writer_.reset();
    if (session_)
        session_->closeIfEmpty();
}

RecoverySubsystem *RecoverySubsystem::of(Workspace &ws) { return instances().value(&ws, nullptr); }

void RecoverySubsystem::formCreate() {
    IniFile &settings = ws_.settings();
    enabled_ = settings.readBool(kSettings, QStringLiteral("obnova"), true);
    pauseMs_ = qBound(100, settings.readInteger(kSettings, QStringLiteral("obnovapauza"), 2000), 600000);
    intervalMs_ = qBound(1, settings.readInteger(kSettings, QStringLiteral("obnovainterval"), 30), 3600) * 1000;
    for (auto &[id, w] : watched_) {
        w.pause->setInterval(pauseMs_);
        w.longest->setInterval(intervalMs_);
    }
    // The copies of an unclean end: offered once this window is up, held until decided.
    try {
        auto orphans = claimOrphans(recoveryFolder(ws_.paths()), session_ ? session_->folder() : QString());
        if (!orphans.empty()) {
            window_ = new RecoveryWindow(ws_, *this, std::move(orphans));
            window_->show();
            window_->raise();
        }
    } catch (const Error &e) {
        qWarning("Recovery copies cannot be looked for: %s", qPrintable(e.message()));
    }
}

Session &RecoverySubsystem::session() {
    if (!session_)
        session_ = Session::create(recoveryFolder(ws_.paths()));
    return *session_;
}

QString RecoverySubsystem::sessionFolder() const { return session_ ? session_->folder() : QString(); }

QString RecoverySubsystem::copyPathOf(const QWidget *sheet) { return session().copyPath(sheet->objectName()); }

void RecoverySubsystem::watch(RichEdit *editor, QWidget *sheet) {
    if (!editor || !sheet)
        return;
    const QString id = sheet->objectName();
    if (watched_.count(id))
        return;
    Watched &w = watched_[id];
    w.sheet = sheet;
    w.editor = editor;
    w.id = id;
    w.pause = new QTimer(this);
    w.pause->setSingleShot(true);
    w.pause->setInterval(pauseMs_);
    w.longest = new QTimer(this);
    w.longest->setSingleShot(true);
    w.longest->setInterval(intervalMs_);
    // Signals may still come while a tab is being taken apart: each looks its tab up afresh.
    auto with = [this, id](void (RecoverySubsystem::*step)(Watched &)) {
        return [this, id, step] {
            if (auto it = watched_.find(id); it != watched_.end())
                (this->*step)(it->second);
        };
    };
    connect(w.pause, &QTimer::timeout, this, with(&RecoverySubsystem::takeCopy));
    connect(w.longest, &QTimer::timeout, this, with(&RecoverySubsystem::takeCopy));
    connect(editor->document(), &QTextDocument::contentsChanged, this, with(&RecoverySubsystem::changed));
    if (QLineEdit *field = ws_.tabs().savedFieldOf(sheet))
        connect(field, &QLineEdit::textChanged, this, with(&RecoverySubsystem::savedStateChanged));
    connect(sheet, &QObject::destroyed, this, [this, id] { forget(id); });
}

void RecoverySubsystem::changed(Watched &w) {
    w.dirty = true;
    if (!enabled_)
        return;
    if (!w.preparing) {
        // Once the change is done (a load marks its tab saved right after), a document that
        // waits for its copy has its paragraphs read ahead in idle time.
        w.preparing = true;
        QTimer::singleShot(0, this, [this, id = w.id] {
            auto it = watched_.find(id);
            if (it == watched_.end())
                return;
            Watched &x = it->second;
            x.preparing = false;
            if (x.sheet && x.editor && x.dirty && !ws_.tabs().isSaved(x.sheet))
                RunsTracker::of(x.editor->document())->prepare();
        });
    }
    w.pause->start();  // restarted by every change: the copy follows a pause in typing
    if (!w.longest->isActive())
        w.longest->start();  // and comes at the latest this long after the first change
}

Header RecoverySubsystem::headerFor(QWidget *sheet) const {
    Header h;
    DocumentTabs &tabs = ws_.tabs();
    h.name = tabs.caption(sheet);
    h.untitled = tabs.isUntitled(sheet);
    h.kind = Kind::Rich;
    if (!h.untitled) {
        switch (kindOf(h.name)) {
        case DocumentKind::Compressed:
            h.kind = upperExtension(h.name) == QLatin1String(".RU4") ? Kind::Rich : Kind::Plain;
            break;
        case DocumentKind::Rtf:
        case DocumentKind::RichView: h.kind = Kind::Rich; break;
        case DocumentKind::Bundle:
        case DocumentKind::PlainText: h.kind = Kind::Plain; break;
        }
    }
    if (h.kind == Kind::Plain) {
        h.encoding = QStringLiteral("UTF-8");
        if (const RichEdit *editor = tabs.editorOf(sheet))
            h.origin = editor->plainTextOrigin();
    }
    return h;
}

void RecoverySubsystem::takeCopy(Watched &w) {
    w.pause->stop();
    w.longest->stop();
    if (!w.sheet || !w.editor || !w.dirty || ws_.tabs().isSaved(w.sheet))
        return;
    QString path;
    try {
        path = copyPathOf(w.sheet);
    } catch (const Error &e) {
        qWarning("No recovery copy: %s", qPrintable(e.message()));
        return;
    }
    writer_->write(path, writer_->take(*w.editor, headerFor(w.sheet)));
    w.dirty = false;
    w.written = true;
}

void RecoverySubsystem::savedStateChanged(Watched &w) {
    if (!w.sheet || !ws_.tabs().isSaved(w.sheet))
        return;
    // Saved: what the copy kept is in the file now.
    w.pause->stop();
    w.longest->stop();
    w.dirty = false;
    if (w.written && session_)
        writer_->remove(session_->copyPath(w.id));
    w.written = false;
}

void RecoverySubsystem::forget(const QString &id) {
    auto it = watched_.find(id);
    if (it == watched_.end())
        return;
    // The tab closed (saved, or the user chose not to save): its copy goes with it, unless
    // the session ends under the program.
    if (it->second.written && session_ && !ending_)
        writer_->remove(session_->copyPath(id));
    delete it->second.pause;
    delete it->second.longest;
    watched_.erase(it);
}

void RecoverySubsystem::writeChangedNow() {
    for (auto &[id, w] : watched_)
        if (w.dirty)
            takeCopy(w);
}

void RecoverySubsystem::sessionEnding() {
    ending_ = true;
    writeChangedNow();
    writer_->flush();
}

void RecoverySubsystem::adoptCopy(QWidget *sheet, const QString &copyPath) {
    const QString target = copyPathOf(sheet);
    QFile::remove(target);
    auto it = watched_.find(sheet->objectName());
    if (QFile::rename(copyPath, target)) {
        if (it != watched_.end())
            it->second.written = true;
        return;
    }
    // The copy cannot move (it stays where it is and is offered again): the restored tab gets
    // a copy of its own.
    if (it != watched_.end()) {
        it->second.dirty = true;
        takeCopy(it->second);
    }
}

}  // namespace ru4::recovery
