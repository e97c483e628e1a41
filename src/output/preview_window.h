#pragma once
// TForm6, the print preview window: the page grid JvPreviewControl1 above the bottom panel
// pnlBottom with its layout controls, the status bar StatusBar1 with three panels. It is created
// hidden with the main window and shown by the preview commands; while it is visible it follows
// every change of the active editor's text.

#include "output/paged_document.h"
#include "output/preview_control.h"
#include "platform/prompts/prompts.h"

#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace ru4 {

class RichEdit;
class Workspace;

// An edit with its up-down arrows (edCols/udCols and the like). `clicked` is an arrow click (or
// a step key) of the user; setting the position from the program announces nothing.
class UpDown : public QSpinBox {
    Q_OBJECT
public:
    UpDown(const char *editName, const char *name, int min, int max, int position, QWidget *parent);
    void stepBy(int steps) override;
    void setPosition(int position);
signals:
    void clicked();
};

class TForm6 : public QWidget {
    Q_OBJECT
public:
    TForm6(Workspace &ws, QPrinter &printer);

    void FormCreate();

    // The preview commands of the main window.
    void rebuildFrom(RichEdit *editor);
    void showMaximizedPreview();   // Nahled1
    void showBesideMainWindow();   // nahled501
    // The preview device step (cbPreviewChange), also run after the page set-up.
    void cbPreviewChange();
    // The text of the active editor changed: the preview is rebuilt while it is visible. A burst
    // of changes is coalesced into one rebuild, at most four a second, and a rebuild waits at
    // least twice as long as the last one took.
    void textChanged();
    bool rebuildPending() const { return timer_.isActive(); }
    // Runs a pending rebuild now.
    void flushRebuild();
    int rebuildCount() const { return rebuilds_; }

    PreviewControl *preview() const { return preview_; }
    const PageDevice &device() const { return device_; }
    QPrinter &printer() const { return printer_; }
    QString panelText(int index) const;
    // Where the screen is; the preview beside the document divides it. The main window's screen
    // unless set.
    std::function<QRect()> screenGeometry;

    // Handlers of the window's controls.
    void udColsClick();
    void udRowsClick();
    void udShadowWidthClick();
    void udZoomClick();
    void udVertSpacingClick();
    void udHorzSpacingClick();
    void cbScaleModeChange();
    void JvPreviewControl1Change();
    void Button1Click();
    // The commands of PopupMenu1, the page exports (page_export_commands.cpp).
    void Ulozitoznacenejakoobrazek1Click();
    void Ulozitvsejakoobrazek1Click();
    void UlozitoznacenyjakoPDF1Click();
    void UlozitvsejakoPDF2Click();
    void PDF1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;  // Esc closes the preview

private:
    std::vector<const PagePicture *> allPages() const;
    const PagePicture &selectedPage() const;
    // A save dialog of the exports starts in the document's folder.
    FileDialogRequest startingInDocumentFolder(FileDialogRequest request);
    // Shows a PDF just written, or says where it is when the desktop has no viewer for it.
    void showWrittenPdf(const QString &fileName);
    void buildControls();
    void fillStatusPanels();
    void reshow();
    QSizeF contentSizeUnits() const;

    Workspace &ws_;
    QPrinter &printer_;
    PageDevice device_ = PageDevice::initial();
    PreviewControl *preview_ = nullptr;
    QWidget *pnlBottom_ = nullptr;
    UpDown *udCols_ = nullptr, *udRows_ = nullptr, *udShadowWidth_ = nullptr, *udZoom_ = nullptr,
           *udVertSpacing_ = nullptr, *udHorzSpacing_ = nullptr;
    QComboBox *cbScaleMode_ = nullptr, *cbPreview_ = nullptr;
    QPushButton *button1_ = nullptr;
    QProgressBar *gauge1_ = nullptr;
    QMenu *popupMenu1_ = nullptr;
    QStatusBar *statusBar1_ = nullptr;
    QLabel *panels_[3] = {};
    QTimer timer_;
    int rebuilds_ = 0;
};

}  // namespace ru4
