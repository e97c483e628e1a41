/*
 * Chooses the starting folder for an export dialog, trying in turn the active document's folder,
 * the documents location and the home folder.
 */
#include "documents/export_folder.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ru4 {

QString exportStartFolder(Workspace &ws) {
    if (const QWidget *tab = ws.tabs().activeTab(); tab && !ws.tabs().isUntitled(tab)) {
        const QFileInfo file(ws.tabs().caption(tab));
        // A relative caption, or a folder that no longer exists, falls through to the documents
        // location.
        if (file.isAbsolute() && file.absoluteDir().exists())
            return file.absolutePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty documents location, or one that is not a folder, falls back to home.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

}  // namespace ru4
