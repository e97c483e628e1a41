#include "online/library_window.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "i18n/message_table.h"
#include "online/library_reply.h"
#include "online/online_settings.h"
#include "platform/inifile/inifile.h"
#include "platform/net/form_encoding.h"
#include "platform/net/online_watcher.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/shell.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace ru4 {

using library::Reply;

// Counts the commands that run, so that a change of the online state that comes while a
// transfer waits refreshes the window after the command instead of inside it.
class TForm5::Command {
public:
    explicit Command(TForm5 &f) : f_(f) { ++f_.depth_; }
    ~Command() {
        if (--f_.depth_ == 0 && f_.refreshPending_) {
            f_.refreshPending_ = false;
            QTimer::singleShot(0, &f_, [form = &f_] { form->OnlineIP1Changed(); });
        }
    }

private:
    TForm5 &f_;
};

namespace {
template <class W>
W *named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
}  // namespace

TForm5::TForm5(Workspace &ws, net::OnlineWatcher &mainOnline, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ws_(ws), mainOnline_(mainOnline) {
    setObjectName(QStringLiteral("TForm5"));
    // The program ends with its main window, whether this window is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(785, 572);

    Gauge1 = named(new ProgressGauge(this), "Gauge1");
    Gauge1->setFixedHeight(20);
    Gauge1->setMaximum(100);
    Edit1 = named(new QLineEdit(this), "Edit1");
    Button1 = named(new QPushButton(QStringLiteral("Login"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Reg"), this), "Button2");
    Label1 = named(new QLabel(QStringLiteral("0"), this), "Label1");
    SpinEdit1 = named(new QSpinBox(this), "SpinEdit1");
    SpinEdit1->setRange(0, INT_MAX);
    SpinEdit1->setValue(99);
    priceLimit_ = SpinEdit1->value();
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Button3 = named(new QPushButton(this), "Button3");
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Button4 = named(new QPushButton(this), "Button4");
    Edit4 = named(new QLineEdit(this), "Edit4");
    Button5 = named(new QPushButton(this), "Button5");
    StringGrid1 = named(new QTableWidget(1, 4, this), "StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(114);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setFixedHeight(300);
    ListBox1 = named(new QListWidget(this), "ListBox1");
    ListBox2 = named(new QListWidget(this), "ListBox2");
    ListBox3 = named(new QListWidget(this), "ListBox3");
    for (QListWidget *list : {ListBox1, ListBox2, ListBox3})
        list->hide();
    OnlineIP1 = named(new net::OnlineWatcher(this), "OnlineIP1");
    // What the window says in place of its controls: no server set, or not online.
    notice_ = named(new QLabel(this), "Notice");
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(Edit1, 0, 0);
    grid->addWidget(Button1, 0, 1);
    grid->addWidget(Button2, 0, 2);
    grid->addWidget(Label1, 0, 3);
    grid->addWidget(SpinEdit1, 0, 4);
    grid->addWidget(ComboBox1, 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 2);
    grid->addWidget(Button3, 1, 3, 1, 2);
    grid->addWidget(ComboBox2, 2, 0);
    grid->addWidget(Edit3, 2, 1, 1, 2);
    grid->addWidget(Button4, 2, 3, 1, 2);
    grid->addWidget(Edit4, 3, 1, 1, 2);
    grid->addWidget(Button5, 3, 3, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(Gauge1);
    layout->addWidget(notice_, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(StringGrid1);

    controls_ = {StringGrid1, Gauge1, Label1, SpinEdit1, Edit1, Edit2, Edit3, Edit4, ComboBox1, ComboBox2,
                 Button1, Button2, Button3, Button4, Button5};
    showControls(false);

    connect(Button1, &QPushButton::clicked, this, [this] { run(&TForm5::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { run(&TForm5::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { run(&TForm5::Button3Click); });
    connect(Button4, &QPushButton::clicked, this, [this] { run(&TForm5::Button4Click); });
    connect(Button5, &QPushButton::clicked, this, [this] { run(&TForm5::Button5Click); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { run(&TForm5::SpinEdit1Change); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { run(&TForm5::ComboBox1Change); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { run(&TForm5::ComboBox2Change); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { run(&TForm5::StringGrid1DblClick); });
    connect(OnlineIP1, &net::OnlineWatcher::changed, this, [this] { OnlineIP1Changed(); });

    Storno1 = Gauge1->cancelButton();
    connect(Storno1, &QPushButton::clicked, this, [this] {
        IdHTTP1.cancel();
        IdFTP1.cancel();
    });
    for (net::Client *client : {&IdHTTP1, &IdFTP1}) {
        const bool ftp = client == &IdFTP1;
        client->cancelControl = Storno1;
        client->events.begin = [this, ftp](qint64 total) {
            Storno1->setText(i18n::languageText(ws_.languageSource(), "storno", "Storno"));
            Storno1->setVisible(!background_);
            ftp ? IdFTP1WorkBegin(total) : IdHTTP1WorkBegin(total);
        };
        client->events.work = [this, ftp](qint64 done) { ftp ? IdFTP1Work(done) : IdHTTP1Work(done); };
        client->events.end = [this] { Storno1->hide(); };
    }
}

TForm5::~TForm5() = default;

void TForm5::run(void (TForm5::*handler)()) {
    // A command of the user ends the refresh nobody asked for; the window refreshes afterwards.
    if (background_) {
        IdHTTP1.cancel();
        refreshPending_ = true;
        return;
    }
    ws_.guard().run([this, handler] { (this->*handler)(); });
}

void TForm5::showMessage(const QString &text) { ws_.prompts().showMessage(this, text); }

OnlineSettings TForm5::settings() {
    OnlineSettings s = OnlineSettings::read(ws_.settings(), ws_.paths());
    IdHTTP1.timeouts = s.timeouts;
    IdFTP1.timeouts = s.timeouts;
    return s;
}

QString TForm5::placeholder(const char *key) const {
    for (const i18n::TextKey &k : i18n::windowTexts(i18n::TextWindow::OnlineLibrary))
        if (qstrcmp(k.key, key) == 0)
            return i18n::languageText(ws_.languageSource(), k.key, k.defaultText);
    return QString::fromLatin1(key);
}

QString TForm5::ownTitle() const { return placeholder("titulknihovna") + QStringLiteral(" — ") + ws_.caption(); }

void TForm5::showControls(bool shown) {
    for (QWidget *w : controls_)
        w->setVisible(shown);
}

Reply TForm5::post(const OnlineSettings &s, const char *path, const QList<net::FormField> &fields) {
    return library::parseReply(IdHTTP1.post(serviceUrl(s.library, QString::fromLatin1(path)), net::formBody(fields)));
}

void TForm5::FormCreate() {
    ws_.registerTextWindow(this, i18n::TextWindow::OnlineLibrary);
    Edit1->setText(ws_.settings().readString(QStringLiteral("NASTAVENI"), QStringLiteral("kodprihlaseni"), QStringLiteral("vzor")));
    // The first refresh waits until the main window is up and runs while the user works.
    startUpPending_ = true;
    QTimer::singleShot(0, this, [this] {
        startUpPending_ = false;
        OnlineIP1Changed();
    });
}

void TForm5::OnlineIP1Changed() {
    if (depth_ > 0) {
        refreshPending_ = true;
        return;
    }
    // The refresh asks the main window's watcher, which may not have seen the change yet.
    mainOnline_.checkNow();
    // While the window is hidden nobody asked for the refresh: a server that cannot be
    // reached leaves the window as it is instead of raising a message out of nowhere.
    if (isVisible()) {
        run(&TForm5::Refresh);
        return;
    }
    // Nor does it hold up the user: the main window takes input while it runs.
    background_ = true;
    IdHTTP1.wait = net::Wait::Background;
    try {
        Refresh();
    } catch (const Error &) {
    }
    IdHTTP1.wait = net::Wait::Blocking;
    background_ = false;
}

void TForm5::SpinEdit1Change() {
    priceLimit_ = SpinEdit1->value();
    Refresh();
}

void TForm5::Refresh() {
    if (background_ && depth_ > 0) {
        // Asked for while a refresh nobody asked for runs: that one ends, this one follows.
        IdHTTP1.cancel();
        refreshPending_ = true;
        return;
    }
    const Command command(*this);
    const OnlineSettings s = settings();
    // No library to talk to (the window says how to set one), or offline.
    if (!s.hasLibrary()) {
        setWindowTitle(ownTitle());
        showControls(false);
        notice_->setText(i18n::messageText(ws_.languageSource(), "knihovnanenastavena") + u'\n' +
                         ws_.paths().settingsFile());
        notice_->show();
        return;
    }
    if (!mainOnline_.isOnline()) {
        setWindowTitle(ws_.messages().text(17));
        showControls(false);
        notice_->setText(ws_.messages().text(17));
        notice_->show();
        return;
    }
    // Online: the window's own title and the controls.
    setWindowTitle(ownTitle());
    notice_->hide();
    showControls(true);
    // Login and credit.
    {
        const Reply r = post(s, "/knihylogin.php", {{QStringLiteral("jmeno"), Edit1->text()}});
        qint64 credit = 0;
        if (r.succeeded())
            credit = library::decimal(r.field(1), ErrorKey::ReplyCredit);
        Label1->setText(QString::number(credit));
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setMaximum(static_cast<int>(std::clamp<qint64>(credit, 0, INT_MAX)));
        SpinEdit1->setMinimum(0);
        // The limit stays what the user set; the box shows as much of it as its maximum allows.
        SpinEdit1->setValue(priceLimit_);
    }
    // Works, up to the limit the user set.
    {
        const Reply r = post(s, "/knihy.php", {{QStringLiteral("cena"), QString::number(priceLimit_)}});
        StringGrid1->clearContents();
        StringGrid1->setRowCount(1);
        ListBox1->clear();
        if (r.succeeded()) {
            const library::WorkList works = library::workList(r);
            const int n = static_cast<int>(works.ids.size());
            StringGrid1->setRowCount(qMax(n, 1));
            ListBox1->addItems(works.ids);
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < n; ++i)
                    StringGrid1->setItem(i, c, new QTableWidgetItem(works.columns[c][i]));
        } else if (isVisible()) {
            showMessage(ws_.messages().text(18));
        }
    }
    // Writers and styles.
    const struct {
        const char *path;
        QComboBox *names;
        QListWidget *ids;
    } lists[] = {{"/knihyspisovatel.php", ComboBox1, ListBox2}, {"/knihystyl.php", ComboBox2, ListBox3}};
    for (const auto &l : lists) {
        const Reply r = post(s, l.path, {});
        l.ids->clear();
        if (r.succeeded()) {
            const library::NamedList list = library::namedList(r);
            const QSignalBlocker block(l.names);
            l.names->clear();
            l.names->addItems(list.names);
            l.names->setCurrentIndex(-1);
            l.ids->addItems(list.ids);
        }
    }
}

void TForm5::Button2Click() {
    const Command command(*this);
    const Reply r = post(settings(), "/knihyreg.php", {{QStringLiteral("id"), QStringLiteral("0")}});
    if (r.succeeded()) {
        Edit1->setText(r.field(1));
        Refresh();
    } else {
        Label1->setText(QStringLiteral("0"));
    }
}

void TForm5::addNamed(const char *path, QLineEdit *edit, const char *placeholderKey) {
    const Command command(*this);
    const Reply r = post(settings(), path, {{QStringLiteral("jmeno"), edit->text()}});
    if (!r.succeeded()) {
        showMessage(QStringLiteral("KO"));
        return;
    }
    edit->setText(placeholder(placeholderKey));
    Refresh();
}

void TForm5::ComboBox1Change() { ListBox2->setCurrentRow(ComboBox1->currentIndex()); }

void TForm5::ComboBox2Change() { ListBox3->setCurrentRow(ComboBox2->currentIndex()); }

void TForm5::Button5Click() {
    const Command command(*this);
    // The work to send.
    FileDialogRequest request;
    request.filter = QStringLiteral("RU4|*.ru4");
    request.defaultExtension = QStringLiteral("RU4");
    const auto chosen = ws_.prompts().openFile(this, request);
    if (!chosen)
        return;
    // A work is filed under a writer and a style; without them there is nothing to send.
    const QListWidgetItem *writer = ListBox2->currentItem();
    const QListWidgetItem *style = ListBox3->currentItem();
    if (!writer || !style)
        throw Error(ErrorKey::ChooseWriter);
    // The library files the work and answers with its identifier.
    const OnlineSettings s = settings();
    const Reply r = post(s, "/knihy2.php",
                         {{QStringLiteral("jmeno"), Edit4->text()},
                          {QStringLiteral("spisovatel"), writer->text()},
                          {QStringLiteral("styl"), style->text()}});
    if (!r.succeeded()) {
        showMessage(QStringLiteral("KO"));
        return;
    }
    const QString id = library::fileIdentifier(r.field(1));
    // The file goes up by FTP under that identifier.
    Edit4->clear();
    IdFTP1.ftpAppend(s.ftp, s.domain + QStringLiteral("/web/knihy"), id + QStringLiteral(".ru4"), chosen->fileName);
    Refresh();
    Edit4->setText(placeholder("jmenodila"));
}

void TForm5::StringGrid1DblClick() {
    const Command command(*this);
    // A listed work whose price the credit covers, while online.
    const int row = StringGrid1->currentRow();
    const bool listed = ListBox1->count() > 0 && row >= 0 && row < ListBox1->count();
    const QTableWidgetItem *priceCell = listed ? StringGrid1->item(row, 3) : nullptr;
    const qint64 price = priceCell ? library::decimal(priceCell->text(), ErrorKey::ReplyPrice) : 0;
    const qint64 credit = Label1->text().toLongLong();
    if (!listed || credit < price || !OnlineIP1->isOnline()) {
        showMessage(ws_.messages().text(19));
        return;
    }
    // Where the work goes.
    FileDialogRequest request;
    request.filter = QStringLiteral("RU4|*.ru4");
    request.defaultExtension = QStringLiteral("RU4");
    const auto chosen = ws_.prompts().saveFile(this, request);
    if (!chosen)
        return;
    // The purchase is recorded, then the work is downloaded.
    ListBox1->setCurrentRow(row);
    const QString id = library::fileIdentifier(ListBox1->item(row)->text());
    const OnlineSettings s = settings();
    post(s, "/knihyupdate.php",
         {{QStringLiteral("id"), id}, {QStringLiteral("cena"), QString::number(price)}, {QStringLiteral("jmeno"), Edit1->text()}});
    // The work takes the chosen name only once it has arrived whole.
    {
        net::PendingFile file(chosen->fileName);
        const QUrl url = serviceUrl(s.library, QStringLiteral("/knihy/") + id + QStringLiteral(".ru4"));
        IdHTTP1.getToFile(url, file.temporaryPath());
        // Only a reply with a body is a work.
        if (QFileInfo(file.temporaryPath()).size() == 0)
            throw Error(ErrorKey::EmptyWork, url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        file.commit();
    }
    // The work opens, and the credit and listing are refreshed.
    ws_.shell().open(chosen->fileName);
    Refresh();
}

void TForm5::IdHTTP1WorkBegin(qint64 total) {
    // The bar counts in int: very large transfers are shown in larger steps.
    gaugeDivisor_ = total > INT_MAX ? total / INT_MAX + 1 : 1;
    Gauge1->setMaximum(static_cast<int>(total / gaugeDivisor_));
    Gauge1->setProgress(0);
}

void TForm5::IdHTTP1Work(qint64 done) {
    const qint64 value = done / gaugeDivisor_;
    Gauge1->setProgress(static_cast<int>(Gauge1->maximum() > 0 ? qMin<qint64>(value, Gauge1->maximum()) : 0));
}

}  // namespace ru4
