/*
 * Asks the update server whether its build's caption differs from the running one. If it does, the
 * signed installer is downloaded beside the program, marked executable, started, and the program
 * closes. The HTTP client's begin, work and end events drive the main window's gauge and its
 * cancel button; the scale divisor set by the begin event is used by every later work event.
 */
#include "online/update_check.h"

#include "documents/app_paths.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "i18n/message_table.h"
#include "online/online_settings.h"
#include "platform/codepage/codepage.h"
#include "platform/net/online_watcher.h"
#include "platform/net/signed_download.h"
#include "platform/prompts/prompts.h"
#include "platform/ui/command_guard.h"
#include "platform/ui/progress_gauge.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <climits>

namespace ru4 {

// At most one trailing break (CRLF, LF or CR) is cut, so "x\n" matches caption "x" but "x\n\n"
// does not; the bytes are decoded from the ANSI code page before the comparison.
bool sameVersion(const QByteArray &reply, const QString &caption) {
    QByteArray text = reply;
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return codepage::fromAnsi(text) == caption;
}

UpdateCheck::UpdateCheck(Workspace &ws, net::OnlineWatcher &online) : ws_(ws), online_(online) {
    IdHTTP1.events.begin = [this](qint64 total) { IdHTTP1WorkBegin(total); };
    IdHTTP1.events.work = [this](qint64 done) { IdHTTP1Work(done); };
    IdHTTP1.events.end = [this] { IdHTTP1WorkEnd(); };
    // Replaceable; by default it starts the installer detached, in the installer's own folder.
    startInstaller = [](const QString &program) {
        return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
    };
    ws.connectItem("Novaverze1", this, &UpdateCheck::Novaverze1Click);
}

void UpdateCheck::Novaverze1Click() {
    // Nothing to check while offline.
    if (!online_.isOnline()) {
        ws_.prompts().showMessage(ws_.window(), ws_.messages().text(7));
        return;
    }
    // The settings are read on each click, so changes to the file take effect at the next check.
    const OnlineSettings s = OnlineSettings::read(ws_.settings(), ws_.paths());
    if (!s.hasUpdate())
        throw Error(ErrorKey::NoUpdateServer);
    IdHTTP1.timeouts = s.timeouts;
    // The Cancel button beside the main window's bar ends a transfer (made once the bar is).
    if (!IdHTTP1.cancelControl) {
        QPushButton *cancel = ws_.gauge().cancelButton();
        IdHTTP1.cancelControl = cancel;
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { IdHTTP1.cancel(); });
    }
    // The server names its current version; the same version as ours means no update.
    const QByteArray reply = IdHTTP1.post(serviceUrl(s.update, QStringLiteral("/programy/riraror.txt")), QByteArray());
    if (sameVersion(reply, ws_.caption())) {
        ws_.prompts().showMessage(ws_.window(), ws_.messages().text(6));
        return;
    }
    // The installer runs only once its signature has been checked against our key.
    const QByteArray key = net::readPublicKey(s.updateKeyFile);
    const QString installer = ws_.paths().file(QString::fromLatin1(kInstallerName));
    net::downloadSigned(IdHTTP1, serviceUrl(s.update, QStringLiteral("/programy/") + QString::fromLatin1(kInstallerName)),
                        installer, key);
    // The owner's execute bit is added, since the written file may lack it.
    QFile::setPermissions(installer, QFile::permissions(installer) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // The installer takes over and the program ends.
    if (!startInstaller(installer))
        throw Error(ErrorKey::InstallerNotStarted, installer);
    // The program ends through the Konec1 menu item's own handler.
    click(ws_.item(QStringLiteral("Konec1")));
}

void UpdateCheck::IdHTTP1WorkBegin(qint64 total) {
    ProgressGauge &gauge = ws_.gauge();
    // Keeps the maximum within int: a total of 5,000,000,000 gives 5,000,000,000 / 2,147,483,647 +
    // 1 = 3, so the maximum is 1,666,666,666.
    gaugeDivisor_ = total > INT_MAX ? total / INT_MAX + 1 : 1;
    gauge.setMaximum(static_cast<int>(total / gaugeDivisor_));
    gauge.setProgress(0);
    gauge.show();
    gauge.cancelButton()->setText(i18n::languageText(ws_.languageSource(), "storno", "Storno"));
    gauge.cancelButton()->show();
}

void UpdateCheck::IdHTTP1Work(qint64 done) {
    ProgressGauge &gauge = ws_.gauge();
    const qint64 value = done / gaugeDivisor_;
    // Progress is capped at the maximum; with a maximum of 0 (an empty or unknown total) it stays
    // at 0.
    gauge.setProgress(static_cast<int>(gauge.maximum() > 0 ? qMin<qint64>(value, gauge.maximum()) : 0));
}

void UpdateCheck::IdHTTP1WorkEnd() {
    ws_.gauge().hide();
    ws_.gauge().cancelButton()->hide();
}

}  // namespace ru4
