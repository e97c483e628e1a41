#pragma once
// The window that offers the documents an unclean end left unsaved: their names, when their
// copies were written and their sizes, with Restore (each opens in a tab marked modified; the
// original file stays as it was until the user saves), Save as… for one document, Discard,
// and Later (the copies wait for the next start). The buttons act on the selected rows; all
// are selected at first. The window holds the lock of every session it offers until each
// copy is decided or the window closes.

#include "recovery/recovery_store.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace ru4 {
class Workspace;
class RichEdit;
}

namespace ru4::recovery {

class RecoverySubsystem;

class RecoveryWindow : public QWidget {
    Q_OBJECT
public:
    RecoveryWindow(Workspace &ws, RecoverySubsystem &recovery, std::vector<std::unique_ptr<Session>> sessions);
    ~RecoveryWindow() override;

    // The copies still offered, in the list's order.
    const std::vector<FoundCopy> &copies() const { return copies_; }
    QTreeWidget *list() const { return list_; }
    void selectRows(const QList<int> &rows);

    void RestoreClick();
    void SaveAsClick();
    void DiscardClick();
    void LaterClick();

    // Loads a copy into an editor, as Restore and Save as do; throws ru4::Error.
    static void loadCopy(RichEdit &editor, const Copy &copy);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QList<int> selectedRows() const;
    void removeRows(QList<int> rows);
    void fillList();
    void applyTexts();
    QString text(const char *key) const;
    // Lets go of the sessions (removing the folders that hold no copy any more).
    void release();

    Workspace &ws_;
    RecoverySubsystem &recovery_;
    std::vector<std::unique_ptr<Session>> sessions_;
    std::vector<FoundCopy> copies_;
    QLabel *label_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QPushButton *restore_ = nullptr, *saveAs_ = nullptr, *discard_ = nullptr, *later_ = nullptr;
};

}  // namespace ru4::recovery
