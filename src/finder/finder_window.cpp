/*
 * The file finder's window: it builds a fixed-size form with the mask and root edits, a filter
 * panel that starts hidden, the result table and a three-part status bar, then starts searches
 * through FinderSearch. StartBtnClick turns the edits and boxes into SearchOptions. The search's
 * batches come back through onBatch and its end through onTerminate, which re-enables the buttons.
 * filter_ is the state the attribute boxes and the search share: a click changes it and the boxes
 * are then redrawn from it. Every button, box and double-click handler runs inside the workspace's
 * command guard.
 */
#include "finder/finder_window.h"

#include "documents/workspace.h"
#include "i18n/language.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/link_check.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"
#include "finder/finder_model.h"
#include "finder/finder_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace ru4 {

using finder::AttributeBox;
using finder::AttributeFilter;

namespace {

// The list ends in ";", which yields an empty last part; splitList drops it, so it adds no mask.
constexpr char kDefaultMasks[] =
    "*.ru4;*.qv2;*.qvz;*.rtf;*.txt;*.nfo;*.log;*.diz;*.dic;*.pdb;*.html;*.htm;*.xhtml;*.tpl;*.php;*.php3;*.php5;"
    "*.phtml;*.inc;*.jse;*.js;*.ini;*.xml;";

// The search component's default date range.
const QDate kEarliest(1900, 1, 1);
const QDate kLatest(9999, 12, 31);

// A checked box requires its attribute, an unchecked one rejects it, and a grayed one leaves it
// out of the filter.
AttributeFilter::Interest interestOf(Qt::CheckState state) {
    switch (state) {
    case Qt::Checked: return AttributeFilter::Interest::Required;
    case Qt::Unchecked: return AttributeFilter::Interest::Rejected;
    default: return AttributeFilter::Interest::Ignore;
    }
}

// The inverse of interestOf, so a box redrawn from the filter shows the state that produced it.
Qt::CheckState stateOf(AttributeFilter::Interest interest) {
    switch (interest) {
    case AttributeFilter::Interest::Required: return Qt::Checked;
    case AttributeFilter::Interest::Rejected: return Qt::Unchecked;
    default: return Qt::PartiallyChecked;
    }
}

}  // namespace

namespace finder {

// A tristate box cycles unchecked, checked, grayed, then unchecked again. Qt's own order passes
// through grayed before checked. A box that is not tristate keeps plain two-state toggling.
void GrayableBox::nextCheckState() {
    if (!isTristate()) {
        QCheckBox::nextCheckState();
        return;
    }
    switch (checkState()) {
    case Qt::Unchecked: setCheckState(Qt::Checked); break;
    case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
    default: setCheckState(Qt::Unchecked); break;
    }
}

// Attribute boxes are always tristate, and the tag is the Attribute bit the box stands for in
// filter_.
AttributeBox::AttributeBox(const QString &text, int tag, QWidget *parent) : GrayableBox(text, parent), tag_(tag) {
    setTristate(true);
}

}  // namespace finder

// build must run first: every later step uses the widgets it creates. filter_ is then seeded from
// the boxes before connectHandlers, so no click is needed for the search to match what the boxes
// show.
TForm7::TForm7(Workspace &ws, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ws_(ws) {
    setObjectName(QStringLiteral("Form7"));
    build();
    // FormCreate: the main window's caption, the search component and its handlers, the
    // defaults of the edits, the language texts.
    setWindowTitle(ws_.caption());
    // The search is a child of the window and reports through the two callbacks set next, which
    // run onBatch and onTerminate.
    search_ = new finder::FinderSearch(this);
    search_->OnBatch = [this](finder::FinderBatch &batch) { onBatch(batch); };
    search_->OnTerminateTask = [this](int task, bool aborted) { onTerminate(task, aborted); };
    FileMaskInput->setText(QString::fromLatin1(kDefaultMasks));
    FileMaskInput->setCursorPosition(0);  // the start of the list shows, not its end
    RootDirInput->setText(QDir::currentPath());
    edLastChangeAfter->setText(dateText(kEarliest));
    edLastChangeBefore->setText(dateText(kLatest));
    // build creates this box unchecked, and the default case-insensitive search is set here.
    cbCaseInsensitiveSearch->setChecked(true);
    // The filter starts as the boxes show it, so that what is listed is what the window shows.
    for (AttributeBox *box : attributeBoxes_)
        filter_.set(finder::Attribute(box->tag()), interestOf(box->checkState()));
    // This needs attributeBoxes_, which build filled. The language texts applied next end with the
    // column titles, which trigger textsApplied.
    connectHandlers();
    i18n::applyWindowTexts(this, i18n::TextWindow::FileFinder, nullptr);
}

TForm7::~TForm7() = default;

void TForm7::build() {
    setFixedSize(843, 453);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Panel1: masks, roots and the buttons.
    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *top = new QGridLayout(panel1);
    top->setContentsMargins(8, 8, 8, 6);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(4);
    auto *label1 = new QLabel(panel1);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(panel1);
    label2->setObjectName(QStringLiteral("Label2"));
    FileMaskInput = new QLineEdit(panel1);
    FileMaskInput->setObjectName(QStringLiteral("FileMaskInput"));
    RootDirInput = new QLineEdit(panel1);
    RootDirInput->setObjectName(QStringLiteral("RootDirInput"));
    const auto button = [panel1](const char *name) {
        auto *b = new QPushButton(panel1);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(90);
        b->setAutoDefault(false);
        return b;
    };
    StartBtn = button("StartBtn");
    StopBtn = button("StopBtn");
    DetailsBtn = button("DetailsBtn");
    SaveBtn = button("SaveBtn");
    // Stop is only enabled while a search runs: StartBtnClick turns it on and onTerminate turns it
    // off.
    StopBtn->setEnabled(false);
    top->addWidget(label1, 0, 0);
    top->addWidget(FileMaskInput, 0, 1);
    top->addWidget(StartBtn, 0, 2);
    top->addWidget(StopBtn, 0, 3);
    top->addWidget(label2, 1, 0);
    top->addWidget(RootDirInput, 1, 1);
    top->addWidget(DetailsBtn, 1, 2);
    top->addWidget(SaveBtn, 1, 3);
    top->setColumnStretch(1, 1);
    outer->addWidget(panel1);

    // The filter panel.
    DetailsPanel = new QWidget(this);
    DetailsPanel->setObjectName(QStringLiteral("DetailsPanel"));
    auto *details = new QHBoxLayout(DetailsPanel);
    details->setContentsMargins(8, 0, 8, 6);
    auto *limits = new QGridLayout;
    limits->setVerticalSpacing(4);
    // Each limit row is a checkbox in column 0 that switches the filter on, and its edit in column
    // 1. Both are returned through the reference parameters.
    const auto limit = [this, limits](int row, const char *box, const char *edit, QCheckBox *&cb, QLineEdit *&ed) {
        cb = new QCheckBox(DetailsPanel);
        cb->setObjectName(QLatin1String(box));
        ed = new QLineEdit(DetailsPanel);
        ed->setObjectName(QLatin1String(edit));
        ed->setFixedWidth(150);
        limits->addWidget(cb, row, 0);
        limits->addWidget(ed, row, 1);
    };
    limit(0, "cbLastChangeAfter", "edLastChangeAfter", cbLastChangeAfter, edLastChangeAfter);
    limit(1, "cbLastChangeBefore", "edLastChangeBefore", cbLastChangeBefore, edLastChangeBefore);
    limit(2, "cbFileSizeMax", "edFileSizeMax", cbFileSizeMax, edFileSizeMax);
    limit(3, "cbFileSizeMin", "edFileSizeMin", cbFileSizeMin, edFileSizeMin);
    // Ten characters is the limit dateFormat enforces for the format it returns.
    edLastChangeAfter->setMaxLength(10);
    edLastChangeBefore->setMaxLength(10);
    // The default upper bound is the largest signed 64-bit value, written in the "$" hex form
    // parseSizeText reads.
    edFileSizeMax->setText(QStringLiteral("$7FFFFFFFFFFFFFFF"));
    edFileSizeMin->setText(QStringLiteral("0"));
    limits->setRowStretch(4, 1);
    details->addLayout(limits);

    auto *options = new QVBoxLayout;
    // These boxes start as two-state. Only IncludeHiddenSubDirs becomes tristate, through
    // UpdateIncludeHiddenSubDirs.
    const auto option = [this, options](const char *name, bool checked) {
        auto *cb = new finder::GrayableBox(QString(), DetailsPanel);
        cb->setObjectName(QLatin1String(name));
        cb->setChecked(checked);
        options->addWidget(cb);
        return cb;
    };
    IncludeSubDirectories = option("IncludeSubDirectories", true);
    IncludeHiddenSubDirs = option("IncludeHiddenSubDirs", false);
    cbCaseInsensitiveSearch = option("cbCaseInsensitiveSearch", false);
    cbDisplayLiveUpdate = option("cbDisplayLiveUpdate", true);
    options->addStretch(1);
    details->addSpacing(12);
    details->addLayout(options);

    auto *group = new QGroupBox(QStringLiteral("File attributes"), DetailsPanel);
    group->setObjectName(QStringLiteral("AttributesGroup"));
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    struct BoxSpec {
        const char *name;
        int tag;
        Qt::CheckState initial;
    };
    // Grayed boxes ignore their attribute; unchecked ones reject it. So by default hidden entries,
    // system entries, volume IDs and folders are left out of the results.
    const BoxSpec boxes[] = {
        {"cbReadOnly", finder::ReadOnly, Qt::PartiallyChecked}, {"cbHidden", finder::Hidden, Qt::Unchecked},
        {"cbSystem", finder::System, Qt::Unchecked},            {"cbVolumeID", finder::VolumeID, Qt::Unchecked},
        {"cbDirectory", finder::Directory, Qt::Unchecked},      {"cbArchive", finder::Archive, Qt::PartiallyChecked},
        {"cbSymLink", finder::SymLink, Qt::PartiallyChecked},   {"cbNormal", finder::Normal, Qt::PartiallyChecked},
    };
    int n = 0;
    // Boxes fill the grid down four rows, then the next column. For example, cbDirectory has n = 4
    // and lands at row 0, column 1. The hidden SymLink box is not in attributeBoxes_, so it never
    // feeds filter_.
    for (const BoxSpec &spec : boxes) {
        auto *box = new AttributeBox(QString(), spec.tag, group);
        box->setObjectName(QLatin1String(spec.name));
        box->setCheckState(spec.initial);
        if (spec.tag == finder::SymLink) {
            box->hide();  // links are never entered and have no box of their own
            continue;
        }
        grid->addWidget(box, n % 4, n / 4);
        ++n;
        attributeBoxes_.push_back(box);
    }
    details->addSpacing(12);
    details->addWidget(group, 1);
    DetailsPanel->hide();
    outer->addWidget(DetailsPanel);

    // The results.
    model_ = new finder::FileListModel(this);
    FileList = new QTableView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(model_);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setShowGrid(false);
    FileList->setWordWrap(false);
    FileList->setTextElideMode(Qt::ElideMiddle);
    FileList->verticalHeader()->hide();
    FileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one font line plus 4 pixels.
    FileList->verticalHeader()->setDefaultSectionSize(FileList->fontMetrics().height() + 4);
    FileList->horizontalHeader()->setHighlightSections(false);
    FileList->horizontalHeader()->setStretchLastSection(false);
    FileList->setColumnWidth(finder::FileListModel::FileColumn, 360);
    FileList->setColumnWidth(finder::FileListModel::SizeColumn, 110);
    FileList->setColumnWidth(finder::FileListModel::TimeColumn, 160);
    FileList->setColumnWidth(finder::FileListModel::AttrColumn, 60);
    outer->addWidget(FileList, 1);

    // This label never shows. Its text is the details button's caption while the filter panel is
    // open.
    lessText_ = new QLabel(this);
    lessText_->setObjectName(QStringLiteral("DetailsBtnLess"));
    lessText_->hide();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the row count, panel 1 the folder count, and panel 2 the current folder or the
    // end message. The first two are fixed and right-aligned; the third takes the rest of the
    // width.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(StatusBar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i < 2) {
            panels_[i]->setFixedWidth(100);
            panels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StatusBar->addWidget(panels_[i]);
        } else {
            panels_[i]->setMinimumWidth(50);
            StatusBar->addWidget(panels_[i], 1);
        }
    }
    outer->addWidget(StatusBar);
}

// Errors thrown by a handler, such as Error in StartBtnClick or SaveBtnClick, leave through the
// workspace's guard.
void TForm7::run(void (TForm7::*handler)()) {
    ws_.guard().run([this, handler] { (this->*handler)(); });
}

void TForm7::connectHandlers() {
    connect(StartBtn, &QPushButton::clicked, this, [this] { run(&TForm7::StartBtnClick); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { run(&TForm7::StopBtnClick); });
    connect(DetailsBtn, &QPushButton::clicked, this, [this] { run(&TForm7::DetailsBtnClick); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { run(&TForm7::SaveBtnClick); });
    // clicked fires only on user clicks, so the setCheckState calls inside these handlers do not
    // run them again.
    connect(IncludeSubDirectories, &QCheckBox::clicked, this, [this] { run(&TForm7::UpdateIncludeHiddenSubDirs); });
    connect(IncludeHiddenSubDirs, &QCheckBox::clicked, this, [this] { run(&TForm7::IncludeHiddenSubDirsClick); });
    for (AttributeBox *box : attributeBoxes_)
        connect(box, &QCheckBox::clicked, this, [this, box] {
            // The guard is called directly here because this handler needs the box that was
            // clicked.
            ws_.guard().run([this, box] { cbFileAttributeClick(box); });
        });
    connect(FileList, &QTableView::doubleClicked, this, [this] { run(&TForm7::FileListDblClick); });
    // The column titles are the last texts the language sets: then both texts of the details
    // button are known.
    connect(model_, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation, int, int last) {
                // A header change that reaches the attribute column is taken as the point where
                // the language texts are complete.
                if (last == finder::FileListModel::AttrColumn)
                    textsApplied();
            });
}

void TForm7::textsApplied() {
    // The button now holds the language's "more" text. If the panel is already open, the "less"
    // text replaces it. isVisibleTo also covers a window that is not on screen.
    moreText_ = DetailsBtn->text();
    if (DetailsPanel->isVisibleTo(this))
        DetailsBtn->setText(lessText_->text());
}

// ---- Dates ---------------------------------------------------------------------------------

QString TForm7::dateFormat() {
    // A two-digit year is widened: "dd.MM.yy" becomes "dd.MM.yyyy", and 28 February 2000 gives
    // "28.02.2000", exactly 10 characters. The 28th is used because every month has it and it has
    // two digits.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // The date edits hold ten characters: a format that writes more (month names) gives way to
    // the international one.
    for (int month = 1; month <= 12; ++month)
        if (QLocale().toString(QDate(2000, month, 28), format).size() > 10)
            return QStringLiteral("yyyy-MM-dd");
    return format;
}

QString TForm7::dateText(const QDate &date) { return QLocale().toString(date, dateFormat()); }

std::optional<QDate> TForm7::parseDate(const QString &text) {
    // Three readings are tried in order: the edit format, the locale's own short format, then ISO
    // "yyyy-MM-dd".
    const QString t = text.trimmed();
    QDate date = QLocale().toDate(t, dateFormat());
    if (!date.isValid())
        date = QLocale().toDate(t, QLocale().dateFormat(QLocale::ShortFormat));
    if (!date.isValid())
        date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// ---- Handlers ------------------------------------------------------------------------------

void TForm7::StartBtnClick() {
    // The root folders, normalised, go back into the edit.
    RootDirInput->setText(finder::normaliseRootList(RootDirInput->text()));

    // The dates and sizes below may throw before any button or the list is touched, so a bad entry
    // leaves the window as it was.
    finder::SearchOptions options;
    // Dates of the filters that are on.
    const auto date = [](QCheckBox *box, QLineEdit *edit) -> std::optional<QDate> {
        if (!box->isChecked())
            return std::nullopt;
        // A date only has to parse when its box is checked, so a bad date behind an unchecked box
        // goes unnoticed.
        const auto parsed = parseDate(edit->text());
        if (!parsed)
            throw Error(ErrorKey::NotADate, edit->text());
        return parsed;
    };
    options.changedAfter = date(cbLastChangeAfter, edLastChangeAfter);
    options.changedBefore = date(cbLastChangeBefore, edLastChangeBefore);
    // Roots and masks.
    options.roots = finder::splitList(RootDirInput->text());
    options.masks = finder::splitList(FileMaskInput->text());
    // Sizes, both converted whether their filters are on or not.
    const auto size = [](QLineEdit *edit) {
        const auto parsed = finder::parseSizeText(edit->text());
        if (!parsed)
            throw Error(ErrorKey::NotAnInteger, edit->text());
        return *parsed;
    };
    const qint64 minSize = size(edFileSizeMin);
    const qint64 maxSize = size(edFileSizeMax);
    if (cbFileSizeMin->isChecked())
        options.minSize = minSize;
    if (cbFileSizeMax->isChecked())
        options.maxSize = maxSize;
    // Sub-folders (grayed counts as off), letter case, attributes.
    options.includeSubDirectories = IncludeSubDirectories->checkState() == Qt::Checked;
    options.includeHiddenSubDirs = IncludeHiddenSubDirs->checkState() == Qt::Checked;
    options.caseSensitive = !cbCaseInsensitiveSearch->isChecked();
    options.attributes = filter_;
    options.detailsOnDemand = true;  // the list reads them for the rows it shows

    // Buttons.
    folderCount_ = 0;
    StartBtn->setEnabled(false);
    SaveBtn->setEnabled(false);
    StopBtn->setEnabled(true);
    StopBtn->setFocus();
    // The list.
    liveUpdate_ = cbDisplayLiveUpdate->isChecked();
    model_->clear();
    held_.reset();
    // Without live update, rows collect in held_ and the table stops repainting until onTerminate.
    if (!liveUpdate_) {
        held_ = std::make_unique<finder::FinderBatch>();
        FileList->setUpdatesEnabled(false);
    }
    for (QLabel *panel : panels_)
        panel->clear();
    // Go.
    started_.start();
    // task_ keeps the number ForEachFile returns.
    task_ = search_->ForEachFile(options);
}

void TForm7::StopBtnClick() { search_->StopAllTasks(); }

void TForm7::onBatch(finder::FinderBatch &batch) {
    // Held rows are moved into held_ and leave batch empty. Otherwise the model takes the batch
    // directly.
    if (held_) {
        held_->newFolders << batch.newFolders;
        held_->rows.insert(held_->rows.end(), std::make_move_iterator(batch.rows.begin()),
                           std::make_move_iterator(batch.rows.end()));
    } else {
        model_->append(batch);
    }
    // The row count includes held rows, so the count keeps rising even when the table is frozen.
    const qsizetype rows = model_->rowCount() + (held_ ? qsizetype(held_->rows.size()) : 0);
    panels_[0]->setText(QString::number(rows));
    // The folder panels change only for batches that entered folders. Panel 2 then shows the last
    // folder entered.
    if (batch.foldersEntered > 0) {
        folderCount_ += batch.foldersEntered;
        panels_[1]->setText(QString::number(folderCount_));
        panels_[2]->setText(batch.lastFolder + QStringLiteral("..."));
    }
}

void TForm7::onTerminate(int, bool aborted) {
    // Held rows reach the model in one append, before repainting is switched back on.
    if (held_) {
        model_->append(*held_);
        held_.reset();
    }
    if (!liveUpdate_)
        FileList->setUpdatesEnabled(true);
    panels_[0]->setText(QString::number(model_->rowCount()));
    QString end = aborted ? QStringLiteral("Prematurely aborted.")
                          : QStringLiteral("... (%1 sec).")
                                .arg(QLocale().toString(double(started_.nsecsElapsed()) / 1e9, 'f', 2));
    if (const int skipped = search_->foldersSkipped(); skipped > 0)
        end += QStringLiteral(" %1 folder(s) could not be read.").arg(skipped);
    panels_[2]->setText(end);
    StartBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
    StopBtn->setEnabled(false);
    StartBtn->setFocus();
}

void TForm7::cbFileAttributeClick(AttributeBox *box) {
    // Every box is then redrawn from filter_, so each one shows what the filter holds after set,
    // not only the box that was clicked.
    filter_.set(finder::Attribute(box->tag()), interestOf(box->checkState()));
    redisplayAttributes();
}

void TForm7::redisplayAttributes() {
    for (AttributeBox *box : attributeBoxes_) {
        if (box->tag() == finder::VolumeID)
            continue;  // changes the filter, but is not shown from it
        box->setCheckState(stateOf(filter_.interest(finder::Attribute(box->tag()))));
    }
}

void TForm7::UpdateIncludeHiddenSubDirs() {
    // With sub-folders on, the hidden box is two-state and a grayed state turns checked. With them
    // off, it becomes tristate and checked turns grayed. Turning sub-folders off and on again
    // therefore restores a checked hidden box.
    if (IncludeSubDirectories->isChecked()) {
        if (IncludeHiddenSubDirs->checkState() == Qt::PartiallyChecked)
            IncludeHiddenSubDirs->setCheckState(Qt::Checked);
        IncludeHiddenSubDirs->setTristate(false);
    } else {
        IncludeHiddenSubDirs->setTristate(true);
        if (IncludeHiddenSubDirs->checkState() == Qt::Checked)
            IncludeHiddenSubDirs->setCheckState(Qt::PartiallyChecked);
    }
}

void TForm7::IncludeHiddenSubDirsClick() {
    // With sub-folders off, the click cycle unchecked, checked, grayed would reach checked. It is
    // sent back to unchecked, so only unchecked and grayed remain reachable.
    if (!IncludeSubDirectories->isChecked() && IncludeHiddenSubDirs->checkState() == Qt::Checked)
        IncludeHiddenSubDirs->setCheckState(Qt::Unchecked);
}

void TForm7::DetailsBtnClick() {
    // The current caption is taken as the "more" text just before the panel opens, so a caption
    // the language set later is kept.
    const bool show = DetailsPanel->isHidden();
    if (show)
        moreText_ = DetailsBtn->text();
    DetailsPanel->setVisible(show);
    DetailsBtn->setText(show ? lessText_->text() : moreText_);
}

void TForm7::SaveBtnClick() {
    FileDialogRequest request;
    // Description and pattern alternate, separated by "|".
    request.filter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    const auto chosen = ws_.prompts().saveFile(this, request);
    if (!chosen)
        return;
    QByteArray text;
    // One path per row in the model's order, each encoded with the local file-name encoding and
    // ended by CR LF.
    for (int row = 0; row < model_->rowCount(); ++row)
        text += QFile::encodeName(model_->path(row)) + "\r\n";
    files::checkTarget(chosen->fileName);
    QSaveFile out(chosen->fileName);
    // QSaveFile replaces the target only on commit. A failed open, write, flush or commit raises
    // CannotCreateFile with the device's error text.
    if (!out.open(QIODevice::WriteOnly) || !files::writeAll(out, text) || !out.flush() || !out.commit())
        throw Error(ErrorKey::CannotCreateFile, chosen->fileName, out.errorString());
}

void TForm7::FileListDblClick() {
    const QModelIndex current = FileList->currentIndex();
    if (!current.isValid())
        return;
    const QString path = model_->path(current.row());
    // Programs are not started from the finder: a found program shows its folder instead.
    const QFileInfo info(path);
    // A path that no longer exists, or that isOpenableLocalFile accepts, is handed to the shell as
    // it is.
    if (info.exists() && !isOpenableLocalFile(path))
        ws_.shell().open(info.absolutePath());
    else
        ws_.shell().open(path);
}

void TForm7::showFromMenu() {
    // An open window is hidden first, so show places it again at the main window's top-left corner
    // and raises it.
    if (isVisible())
        hide();
    if (QWidget *main = ws_.window())
        move(main->geometry().topLeft());
    show();
    raise();
    activateWindow();
}

// index must be 0, 1 or 2; panels_ holds only the three status panels.
QString TForm7::statusPanel(int index) const { return panels_[index]->text(); }

}  // namespace ru4
