/*
 * Builds the print preview window around a PreviewControl and keeps its pages in step with the
 * active editor. A single-shot timer folds bursts of textChanged calls into one rebuildFrom.
 * rebuildFrom paginates the editor's document for the current device and refills the grid inside
 * one beginUpdate/endUpdate pair. The bottom panel's spin boxes and combo boxes push values into
 * the preview and read back the clamped ones, and JvPreviewControl1Change mirrors each preview
 * change into them and the status bar. The device chosen in cbPreviewChange sets the page geometry
 * of later rebuilds.
 */
#include "output/preview_window.h"

#include "documents/document_tabs.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "i18n/window_texts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>

namespace ru4 {

namespace {
// Rebuilds follow the text at most this often.
constexpr int kRebuildDelayMs = 250;
// The picture file patterns of the platform's picture support, lower case.
const QString kPicturePatterns = QStringLiteral("*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg");
}  // namespace

UpDown::UpDown(const char *editName, const char *name, int min, int max, int position, QWidget *parent)
    : QSpinBox(parent) {
    setObjectName(QString::fromLatin1(name));
    lineEdit()->setObjectName(QString::fromLatin1(editName));
    setRange(min, max);
    setValue(position);
    setKeyboardTracking(false);
    connect(this, &QSpinBox::editingFinished, this, [this] {
        if (lineEdit()->isModified()) {
            lineEdit()->setModified(false);
            emit clicked();
        }
    });
}

// Emits after the base class has applied and clamped the step, so listeners read the new value.
void UpDown::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit clicked();
}

void UpDown::setPosition(int position) {
    // With the box's signals blocked the new value reaches no handler, so setting it from the
    // program starts nothing.
    const QSignalBlocker block(this);
    setValue(position);
}

TForm6::TForm6(Workspace &ws, QPrinter &printer) : QWidget(nullptr, Qt::Window), ws_(ws), printer_(printer) {
    setObjectName(QStringLiteral("Form6"));
    buildControls();
    // The timer fires once per start, and textChanged starts it only when it is idle, so the first
    // change of a burst sets the time of the rebuild.
    timer_.setSingleShot(true);
    timer_.setInterval(kRebuildDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { ws_.guard().run([this] { rebuildFrom(ws_.activeEditor()); }); });
    // Falls back to a 1024 by 768 rectangle when there is no main window or screen; callers may
    // replace this function.
    screenGeometry = [this] {
        const QScreen *screen = ws_.window() ? ws_.window()->screen() : nullptr;
        return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    };
}

void TForm6::buildControls() {
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    preview_ = new PreviewControl(this);
    // Each drag of the slider takes the window language's message and fills in the page number.
    preview_->setPageHint(
        [this](int page) { return i18n::messageText(ws_.languageSource(), "stranahint").arg(page); });
    layout->addWidget(preview_, 1);

    pnlBottom_ = new QWidget(this);
    pnlBottom_->setObjectName(QStringLiteral("pnlBottom"));
    // Three pairs of a label and its control a row, so that every label keeps its whole text in
    // a window half a screen wide: the layout's numbers in two rows, then the modes, the save
    // button and the progress bar.
    auto *bottom = new QGridLayout(pnlBottom_);
    bottom->setContentsMargins(6, 4, 6, 4);
    bottom->setHorizontalSpacing(6);
    bottom->setVerticalSpacing(4);
    constexpr int kPairsPerRow = 3;
    int pair = 0;
    auto addLabelled = [&](const char *label, QWidget *control) {
        auto *l = new QLabel(pnlBottom_);
        l->setObjectName(QString::fromLatin1(label));
        l->setBuddy(control);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each call takes the next slot: pair 4 lands in row 4/3 = 1 at columns (4%3)*2 = 2 and 3.
        const int row = pair / kPairsPerRow, column = (pair % kPairsPerRow) * 2;
        bottom->addWidget(l, row, column);
        bottom->addWidget(control, row, column + 1);
        ++pair;
    };
    // Columns and rows start with a maximum of 1; JvPreviewControl1Change raises it to the page
    // count, at most 100.
    udCols_ = new UpDown("edCols", "udCols", 1, 1, 1, pnlBottom_);
    addLabelled("Label1", udCols_);
    udRows_ = new UpDown("edRows", "udRows", 1, 1, 1, pnlBottom_);
    addLabelled("Label2", udRows_);
    udShadowWidth_ = new UpDown("edShadow", "udShadowWidth", -100, 100, 4, pnlBottom_);
    addLabelled("Label3", udShadowWidth_);
    udZoom_ = new UpDown("edScale", "udZoom", 1, 500, 100, pnlBottom_);
    addLabelled("Label4", udZoom_);
    udVertSpacing_ = new UpDown("edVert", "udVertSpacing", 0, 500, 8, pnlBottom_);
    addLabelled("Label7", udVertSpacing_);
    udHorzSpacing_ = new UpDown("edHorz", "udHorzSpacing", 0, 500, 8, pnlBottom_);
    addLabelled("Label8", udHorzSpacing_);
    cbScaleMode_ = new QComboBox(pnlBottom_);
    cbScaleMode_->setObjectName(QStringLiteral("cbScaleMode"));
    // The items follow the ScaleMode order, so the combo's index is passed straight to
    // setScaleMode.
    cbScaleMode_->addItems({QStringLiteral("Full Page"), QStringLiteral("Page Width"), QStringLiteral("Use Scale"),
                            QStringLiteral("Use Auto Scale"), QStringLiteral("Use Cols and Rows")});
    addLabelled("Label6", cbScaleMode_);
    cbPreview_ = new QComboBox(pnlBottom_);
    cbPreview_->setObjectName(QStringLiteral("cbPreview"));
    cbPreview_->addItems({QStringLiteral("Screen"), QStringLiteral("Printer")});
    addLabelled("Label5", cbPreview_);
    button1_ = new QPushButton(pnlBottom_);
    button1_->setObjectName(QStringLiteral("Button1"));
    const int lastRow = (pair - 1) / kPairsPerRow;
    // After eight pairs, pair is 8: the button takes row (8-1)/3 = 2 at columns 4 and 5, the slot
    // left free in the last row.
    bottom->addWidget(button1_, lastRow, (pair % kPairsPerRow) * 2, 1, 2);
    gauge1_ = new QProgressBar(pnlBottom_);
    gauge1_->setObjectName(QStringLiteral("Gauge1"));
    gauge1_->setTextVisible(false);
    gauge1_->setRange(0, 100);
    gauge1_->setValue(0);
    // The progress bar spans all six pair columns of the next row. The seventh column takes all
    // the stretch, so the pairs stay packed on the left.
    bottom->addWidget(gauge1_, lastRow + 1, 0, 1, kPairsPerRow * 2);
    bottom->setColumnStretch(kPairsPerRow * 2, 1);
    layout->addWidget(pnlBottom_);

    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(false);
    const int widths[3] = {200, 150, 50};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(statusBar1_);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setTextFormat(Qt::PlainText);  // panel 0 shows a file name
        panels_[i]->setMinimumWidth(widths[i]);
        // The last panel takes all the remaining width.
        statusBar1_->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(statusBar1_);

    // The export menu; its commands belong to the page exports.
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    auto guarded = [this](void (TForm6::*handler)()) {
        // Wraps a member handler so that it runs through the workspace's guard.
        return [this, handler] { ws_.guard().run([this, handler] { (this->*handler)(); }); };
    };
    const std::pair<const char *, void (TForm6::*)()> exports[] = {
        {"Ulozitoznacenejakoobrazek1", &TForm6::Ulozitoznacenejakoobrazek1Click},
        {"Ulozitvsejakoobrazek1", &TForm6::Ulozitvsejakoobrazek1Click},
        {"UlozitoznacenyjakoPDF1", &TForm6::UlozitoznacenyjakoPDF1Click},
        {"UlozitvsejakoPDF2", &TForm6::UlozitvsejakoPDF2Click},
        {"PDF1", &TForm6::PDF1Click}};
    for (const auto &[name, handler] : exports) {
        auto *action = new QAction(popupMenu1_);
        action->setObjectName(QString::fromLatin1(name));
        popupMenu1_->addAction(action);
        // Each action is named after its entry and triggers its handler through the guard.
        connect(action, &QAction::triggered, this, guarded(handler));
    }
    connect(udCols_, &UpDown::clicked, this, guarded(&TForm6::udColsClick));
    connect(udRows_, &UpDown::clicked, this, guarded(&TForm6::udRowsClick));
    connect(udShadowWidth_, &UpDown::clicked, this, guarded(&TForm6::udShadowWidthClick));
    connect(udZoom_, &UpDown::clicked, this, guarded(&TForm6::udZoomClick));
    connect(udVertSpacing_, &UpDown::clicked, this, guarded(&TForm6::udVertSpacingClick));
    connect(udHorzSpacing_, &UpDown::clicked, this, guarded(&TForm6::udHorzSpacingClick));
    connect(cbScaleMode_, &QComboBox::activated, this, guarded(&TForm6::cbScaleModeChange));
    connect(cbPreview_, &QComboBox::activated, this, guarded(&TForm6::cbPreviewChange));
    connect(button1_, &QPushButton::clicked, this, guarded(&TForm6::Button1Click));
    // Every change of the preview flows back into the controls through this connection.
    connect(preview_, &PreviewControl::changed, this, guarded(&TForm6::JvPreviewControl1Change));
}

void TForm6::keyPressEvent(QKeyEvent *event) {
    // Only Escape without modifiers closes the window; every other key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm6::FormCreate() {
    setWindowTitle(ws_.caption());
    // The picture renderer is given no pictures by this program: it adds no pages.
    {
        const QSignalBlocker block(cbPreview_);
        // Printer is selected without emitting the combo's signals.
        cbPreview_->setCurrentIndex(1);
    }
    // The five setters are announced as one change. FullPage is set last because setCols, setRows
    // and setScale each switch the mode away from it.
    preview_->beginUpdate();
    preview_->setRows(udRows_->value());
    preview_->setCols(udCols_->value());
    preview_->setShadowWidth(udShadowWidth_->value());
    preview_->setScale(udZoom_->value());
    preview_->setScaleMode(PreviewControl::FullPage);
    preview_->endUpdate();
    // Scrolling refreshes only the status panels, not the controls.
    connect(preview_, &PreviewControl::scrolled, this, [this] { fillStatusPanels(); });
    ws_.registerTextWindow(this, i18n::TextWindow::PrintPreview);
}

QSizeF TForm6::contentSizeUnits() const {
    const QRect content = device_.contentRect();
    // The device's content rectangle in screen units at 96 per inch, the size the document is
    // paginated to. For example, content 4000 dots wide at 600 dpi gives 640 units.
    return QSizeF(content.width() * 96.0 / device_.dpiX, content.height() * 96.0 / device_.dpiY);
}

void TForm6::rebuildFrom(RichEdit *editor) {
    timer_.stop();
    // Stopping the timer first means a direct rebuild also cancels a pending one. A missing or
    // empty editor leaves the current pages in place.
    if (!editor || editor->lineCount() == 0)
        return;  // the renderer adds nothing: the pages stay as they were
    ++rebuilds_;
    // The clock times pagination and filling. A rebuild that takes 300 ms sets the next interval
    // to 600 ms, while quick rebuilds keep 250.
    QElapsedTimer clock;
    clock.start();
    // The paged document is shared by all the PagePictures made from it; each picture holds its
    // own page index.
    const auto pages = std::make_shared<const PagedDocument>(*editor->document(), contentSizeUnits());
    const int count = pages->pageCount();
    // clear and all the adds reach listeners as one changed signal at endUpdate.
    preview_->beginUpdate();
    preview_->clear();
    for (int i = 0; i < count; ++i)
        preview_->add(PagePicture(pages, i, device_));
    preview_->endUpdate();
    // A long document's rebuild waits longer, so that typing keeps most of the time.
    timer_.setInterval(std::max<qint64>(kRebuildDelayMs, 2 * clock.elapsed()));
}

void TForm6::textChanged() {
    // A hidden window ignores the change; the show commands rebuild anyway. A running timer is not
    // restarted, so steady typing still gets one rebuild per interval.
    if (!isVisible())
        return;
    if (!timer_.isActive())
        timer_.start();
}

void TForm6::flushRebuild() {
    // Rebuilds only when one is pending; rebuildFrom also stops the timer.
    if (timer_.isActive())
        rebuildFrom(ws_.activeEditor());
}

void TForm6::reshow() {
    if (isVisible())
        hide();
    show();
    raise();
}

void TForm6::showMaximizedPreview() {
    rebuildFrom(ws_.activeEditor());
    // Keeps the other state flags, clears minimized and adds maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    reshow();
}

void TForm6::showBesideMainWindow() {
    rebuildFrom(ws_.activeEditor());
    QWidget *main = ws_.window();
    // Both windows leave the maximized and minimized states first, so the resize and move below
    // set their geometry.
    setWindowState(Qt::WindowNoState);
    if (main)
        main->setWindowState(Qt::WindowNoState);
    // The screen is split in two: the main window takes the left half and the preview the right,
    // each 100 pixels shorter than the screen. A 1920 by 1080 screen gives both windows 960 by
    // 980.
    const QRect screen = screenGeometry();
    const QSize size(screen.width() / 2, screen.height() - 100);
    if (main) {
        // The main window's bars may ask for more width than half a screen; it gets half anyway.
        main->setMinimumSize(main->minimumSizeHint().boundedTo(size));
        main->resize(size);
        main->move(screen.topLeft());
    }
    // The preview's minimum size is capped the same way, so its controls cannot push it past half
    // the screen.
    setMinimumSize(minimumSizeHint().boundedTo(size));
    resize(size);
    move(screen.left() + size.width(), screen.top());
    reshow();
}

void TForm6::cbPreviewChange() {
    // Screen builds the device from the printer at the screen's logical dpi, or 96 when there is
    // no screen; Printer uses the printer's own device.
    PageDevice device = cbPreview_->currentIndex() == 0
                            ? PageDevice::fromScreen(printer_, screen() ? int(screen()->logicalDotsPerInchX()) : 96)
                            : PageDevice::fromPrinter(printer_);
    // Each margin is raised to at least half an inch in device dots. At 600 dpi that is 300, so a
    // 200-dot margin becomes 300 and a 400-dot one stays.
    const int halfX = int(std::lround(device.dpiX * 0.5)), halfY = int(std::lround(device.dpiY * 0.5));
    device.margins = QMargins(std::max(halfX, device.margins.left()), std::max(halfY, device.margins.top()),
                              std::max(halfX, device.margins.right()), std::max(halfY, device.margins.bottom()));
    device_ = device;
    // setDevice drops the cached pictures and relayouts before the pages are rebuilt for the new
    // device.
    preview_->setDevice(device_);
    // A picture document (by its tab's extension) goes to the picture renderer, which has no
    // pictures: the preview is left without pages.
    const QWidget *tab = ws_.tabs().activeTab();
    const QString suffix = tab ? QFileInfo(ws_.tabs().caption(tab)).suffix().toLower() : QString();
    // The suffix gets a leading dot and is looked up in the lower-case pattern list, so a tab
    // named scan.JPG counts as a picture.
    if (!suffix.isEmpty() && kPicturePatterns.contains(QLatin1Char('.') + suffix)) {
        preview_->clear();
        return;
    }
    rebuildFrom(ws_.activeEditor());
}

void TForm6::udColsClick() {
    // The preview clamps the value; writing it back shows the value actually used, without
    // emitting clicked.
    preview_->setCols(udCols_->value());
    udCols_->setPosition(preview_->cols());
}
void TForm6::udRowsClick() {
    preview_->setRows(udRows_->value());
    udRows_->setPosition(preview_->rows());
}
void TForm6::udShadowWidthClick() {
    preview_->setShadowWidth(udShadowWidth_->value());
    udShadowWidth_->setPosition(preview_->shadowWidth());
}
void TForm6::udZoomClick() {
    preview_->setScale(udZoom_->value());
    udZoom_->setPosition(preview_->scale());
}
void TForm6::udVertSpacingClick() {
    preview_->setVertSpacing(udVertSpacing_->value());
    udVertSpacing_->setPosition(preview_->vertSpacing());
}
void TForm6::udHorzSpacingClick() {
    preview_->setHorzSpacing(udHorzSpacing_->value());
    udHorzSpacing_->setPosition(preview_->horzSpacing());
}

void TForm6::cbScaleModeChange() {
    // setScaleMode ignores an out-of-range index, and writing the mode back with signals blocked
    // shows the mode that was kept.
    preview_->setScaleMode(cbScaleMode_->currentIndex());
    const QSignalBlocker block(cbScaleMode_);
    cbScaleMode_->setCurrentIndex(preview_->scaleMode());
}

void TForm6::JvPreviewControl1Change() {
    // Every option is written with signals blocked, so nothing flows back into the preview.
    udCols_->setPosition(preview_->cols());
    udRows_->setPosition(preview_->rows());
    udShadowWidth_->setPosition(preview_->shadowWidth());
    udZoom_->setPosition(preview_->scale());
    udVertSpacing_->setPosition(preview_->vertSpacing());
    udHorzSpacing_->setPosition(preview_->horzSpacing());
    {
        const QSignalBlocker block(cbScaleMode_);
        cbScaleMode_->setCurrentIndex(preview_->scaleMode());
    }
    // With no document tab open, the maxima and the status panels stay as they were.
    if (ws_.tabs().count() == 0)
        return;
    // Columns and rows may go up to the page count, kept in 1..100: 0 pages still allow 1, and 250
    // pages allow 100.
    const int most = std::clamp(preview_->pageCount(), 1, 100);
    udCols_->setMaximum(most);
    udRows_->setMaximum(most);
    fillStatusPanels();
}

void TForm6::fillStatusPanels() {
    const QWidget *tab = ws_.tabs().activeTab();
    // Panel 0 shows the file name from the tab's caption, panel 1 the page count, and panel 2 the
    // laid-out columns, visible rows and top row.
    panels_[0]->setText(tab ? QFileInfo(ws_.tabs().caption(tab)).fileName() : QString());
    panels_[1]->setText(QString::number(preview_->pageCount()));
    panels_[2]->setText(QStringLiteral("%1, %2, %3")
                            .arg(preview_->colsLaidOut())
                            .arg(preview_->visibleRows())
                            .arg(preview_->topRow()));
}

// An index outside 0..2 gives an empty string.
QString TForm6::panelText(int index) const { return index >= 0 && index < 3 ? panels_[index]->text() : QString(); }

// The export menu opens at the mouse position.
void TForm6::Button1Click() { popupMenu1_->popup(QCursor::pos()); }

}  // namespace ru4
