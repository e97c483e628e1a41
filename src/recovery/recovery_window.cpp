/*
 * Shows the copies left by unclean ends and lets the user restore them, save one as a file,
 * discard them or put them off. The window holds the locks of the claimed sessions while it lives,
 * so no other running program offers the same copies. copies_ and the list's rows share their
 * indexes, and every action ends in removeRows, which keeps the two in step. Once nothing is left,
 * or the window is closed or destroyed, release lets the sessions go. A folder without copies is
 * removed, and undecided copies wait for the next start.
 */
#include "recovery/recovery_window.h"

#include "documents/document_files.h"
#include "documents/document_kinds.h"
#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "i18n/language_keys.h"
#include "platform/error/error.h"
#include "platform/inifile/inifile.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/component_registry.h"
#include "recovery/recovery_subsystem.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ru4::recovery {

namespace {

// Buttons are given only an object name here; their captions come from applyTexts.
QPushButton *button(QWidget *parent, const char *name) {
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

RecoveryWindow::RecoveryWindow(Workspace &ws, RecoverySubsystem &recovery, std::vector<std::unique_ptr<Session>> sessions)
    : QWidget(ws.window(), Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ws_(ws),
      recovery_(recovery),
      sessions_(std::move(sessions)) {
    setObjectName(QStringLiteral("RecoveryWindow"));
    // Closing only hides the window. The object lives on until the recovery subsystem deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(560, 300);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("RecoveryLabel"));
    label_->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("RecoveryList"));
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    restore_ = button(this, "RestoreButton");
    saveAs_ = button(this, "SaveAsButton");
    discard_ = button(this, "DiscardButton");
    later_ = button(this, "LaterButton");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(restore_);
    buttons->addWidget(saveAs_);
    buttons->addWidget(discard_);
    buttons->addStretch(1);
    buttons->addWidget(later_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    CommandGuard &guard = ws_.guard();
    connect(restore_, &QPushButton::clicked, this, guard.slot(this, &RecoveryWindow::RestoreClick));
    connect(saveAs_, &QPushButton::clicked, this, guard.slot(this, &RecoveryWindow::SaveAsClick));
    connect(discard_, &QPushButton::clicked, this, guard.slot(this, &RecoveryWindow::DiscardClick));
    connect(later_, &QPushButton::clicked, this, guard.slot(this, &RecoveryWindow::LaterClick));
    // Restore and discard need one or more selected rows. Save-as needs exactly one, which matches
    // the check in SaveAsClick.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const qsizetype n = selectedRows().size();
        restore_->setEnabled(n > 0);
        discard_->setEnabled(n > 0);
        saveAs_->setEnabled(n == 1);
    });

    // No list for unreadable copies is passed, so those copies are left out of the list. They stay
    // on disk, which keeps their session folder from being removed on release.
    copies_ = copiesOf(sessions_);
    applyTexts();
    fillList();
}

RecoveryWindow::~RecoveryWindow() { release(); }

// The window's texts in the language files (section "OBNOVA"), with the built-in Czech ones of
// the program's list of keys.
QString RecoveryWindow::text(const char *key) const {
    return i18n::sectionText(ws_.languageSource(), i18n::kRecoverySection, key);
}

void RecoveryWindow::applyTexts() {
    setWindowTitle(text("titulek"));
    label_->setText(text("popis"));
    list_->setHeaderLabels({text("dokument"), text("cas"), text("velikost")});
    restore_->setText(text("obnovit"));
    saveAs_->setText(text("ulozitjako"));
    discard_->setText(text("zahodit"));
    later_->setText(text("pozdeji"));
}

void RecoveryWindow::fillList() {
    list_->clear();
    const QLocale locale;
    // Row i shows copies_[i], oldest first, as copiesOf sorted them.
    for (const FoundCopy &c : copies_) {
        auto *item = new QTreeWidgetItem(list_);
        item->setText(0, c.header.name);
        item->setToolTip(0, c.header.name);
        // The header holds UTC; the list shows local time.
        item->setText(1, locale.toString(c.header.written.toLocalTime(), QLocale::ShortFormat));
        // The size shown is the unpacked document's size, not the file's size.
        item->setText(2, locale.formattedDataSize(c.header.size));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Every copy starts selected, so one Restore click takes them all.
    list_->selectAll();
    for (int column : {1, 2})
        list_->resizeColumnToContents(column);
}

void RecoveryWindow::selectRows(const QList<int> &rows) {
    list_->clearSelection();
    // Rows outside the list are ignored.
    for (int row : rows)
        if (QTreeWidgetItem *item = list_->topLevelItem(row))
            item->setSelected(true);
}

QList<int> RecoveryWindow::selectedRows() const {
    QList<int> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void RecoveryWindow::removeRows(QList<int> rows) {
    // Rows are erased from the highest index down, so each erase leaves the lower indexes valid.
    // For example, rows {1, 3} erase 3 first and then 1. Duplicate rows would erase a wrong entry;
    // selectedRows never returns any.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        copies_.erase(copies_.begin() + row);
        delete list_->takeTopLevelItem(row);
    }
    // The window hides here instead of closing. release has already run, so closeEvent has nothing
    // left to do.
    if (copies_.empty()) {
        release();
        hide();
    }
}

// documentBytes and plainText throw ru4::Error for a broken copy. For a plain copy, the saved
// origin is restored after loading, so a later save writes the file with its original charset and
// line breaks.
void RecoveryWindow::loadCopy(RichEdit &editor, const Copy &copy) {
    if (copy.header.kind == Kind::Rich) {
        editor.setStreamFormat(StreamFormat::RichText);
        editor.setSelectionStreamMode(false);
        editor.loadFromStream(documentBytes(copy));
    } else {
        const QString text = plainText(copy);
        RichEdit::PlainLoad load(editor);
        load.add(text);
        load.finish();
        editor.setPlainTextOrigin(copy.header.origin);
    }
}

void RecoveryWindow::RestoreClick() {
    const QList<int> rows = selectedRows();
    QList<int> done;
    DocumentTabs &tabs = ws_.tabs();
    for (int row : rows) {
        const FoundCopy &found = copies_[size_t(row)];
        const Copy copy = readCopy(found.path);
        // Clicks the workspace item with this key. The tab that is active afterwards is taken as
        // the restored document's tab.
        click(ws_.item(QStringLiteral("Noveokno1")));
        QWidget *sheet = tabs.activeTab();
        RichEdit *editor = sheet ? tabs.editorOf(sheet) : nullptr;
        // Without an editor the loop stops. The rows not reached stay listed.
        if (!editor)
            break;
        loadCopy(*editor, copy);
        if (!copy.header.untitled)
            tabs.setCaption(sheet, copy.header.name);
        // Modified and unsaved: the original file is untouched until the user saves.
        editor->document()->setModified(true);
        tabs.setSaved(sheet, false);
        QTextCursor cursor(editor->document());
        // characterCount counts one position past the text. A text of 120 characters gives 121, so
        // positions are clamped to 0..120, and a stored caret of 500 becomes 120.
        const int last = qMax(0, editor->document()->characterCount() - 1);
        // The anchor is set first and the caret second with KeepAnchor, so the selection keeps its
        // direction.
        cursor.setPosition(qBound(0, copy.header.anchor, last));
        cursor.setPosition(qBound(0, copy.header.caret, last), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        const int x = copy.header.scrollX, y = copy.header.scrollY;
        // The scroll positions are set on a later turn of the event loop. The editor is the
        // context object, so the call is dropped if the editor is gone by then.
        QTimer::singleShot(0, editor, [editor, x, y] {
            editor->horizontalScrollBar()->setValue(x);
            editor->verticalScrollBar()->setValue(y);
        });
        // The copy file moves into this run's session. After release, the old folder can then be
        // removed if nothing else is left in it.
        recovery_.adoptCopy(sheet, found.path);
        done << row;
        ws_.selectChange();
        ws_.updateCursorPos();
    }
    removeRows(done);
}

void RecoveryWindow::SaveAsClick() {
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const FoundCopy &found = copies_[size_t(rows.front())];
    const Copy copy = readCopy(found.path);
    DocumentFiles *files = DocumentFiles::of(ws_);
    if (!files)
        return;
    FileDialogRequest &dialog = files->saveDialog1();
    dialog.fileName = copy.header.untitled ? QString() : copy.header.name;
    // An untitled copy gets filter index 1; a named one gets the filter that matches its name.
    dialog.filterIndex = copy.header.untitled ? 1 : saveFilterIndexFor(copy.header.name);
    const auto chosen = ws_.prompts().saveFile(this, dialog);
    if (!chosen)
        return;
    // The choice is written back into the files' shared save request.
    dialog.fileName = chosen->fileName;
    dialog.filterIndex = chosen->filterIndex;
    // The copy goes through an editor of its own, so the file is written as a save of the
    // document would write it.
    RichEdit scratch;
    loadCopy(scratch, copy);
    files->writeByKind(scratch, chosen->fileName);
    // The copy is removed only after writeByKind has returned.
    QFile::remove(found.path);
    removeRows({rows.front()});
}

void RecoveryWindow::DiscardClick() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    QStringList names;
    for (int row : rows)
        names << copies_[size_t(row)].header.name;
    const QString question = text("zahoditotazka") + QStringLiteral("\n\n") +
                             names.join(u'\n');
    if (ws_.prompts().messageBox(this, windowTitle(), question, MessageIcon::Question, MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // The result of QFile::remove is not checked. A copy that stays on disk is found again at a
    // later start, although its row goes now.
    for (int row : rows)
        QFile::remove(copies_[size_t(row)].path);
    removeRows(rows);
}

// close() leads to closeEvent, which lets the sessions go.
void RecoveryWindow::LaterClick() { close(); }

void RecoveryWindow::closeEvent(QCloseEvent *event) {
    // The copies not decided wait for the next start.
    release();
    event->accept();
}

// Each session folder without copies is removed. Otherwise its lock is let go, so its copies are
// offered again at the next start. Clearing sessions_ makes later calls, from closeEvent or the
// destructor, do nothing.
void RecoveryWindow::release() {
    for (auto &s : sessions_)
        s->closeIfEmpty();
    sessions_.clear();
}

}  // namespace ru4::recovery
