/*
 * Finds LibreOffice and its Python bridge, then drives a Python helper script, one JSON object per
 * line over the helper's standard input and output. findOffice fills an OfficeSetup and
 * readOfficeLimits may override its limits. OfficeBridge starts the helper on the first request,
 * sending it the setup and waiting for a ready line. request writes one line, forwards progress
 * lines and returns the final answer, while readLine buffers output in pending_ and waitForOutput
 * waits for more. stop closes the helper's input and waits for it to leave.
 */
#include "office/office_bridge.h"

#include "platform/error/error.h"
#include "platform/inifile/inifile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace ru4::office {

namespace {

// Requests other than conversions (the exports to the desktop office) may take minutes; a
// conversion ends at its own deadline in the helper, and the helper a minute after that.
constexpr int kAnswerTimeoutMs = 10 * 60 * 1000;
// A conversion may run conversionSeconds plus this grace per answer line before the bridge gives
// up: 120 seconds allow 180000 ms.
constexpr int kHelperGraceMs = 60 * 1000;
constexpr int kStartTimeoutMs = 30 * 1000;

// The first path naming an existing file, or an empty string; empty entries never match.
QString firstExisting(const QStringList &paths) {
    for (const QString &p : paths)
        if (QFileInfo(p).isFile())
            return p;
    return {};
}

}  // namespace

QString OfficeSetup::missingText() const {
    if (missingPackages.isEmpty())
        return {};
    // With two packages missing the text reads "LibreOffice cannot be used: install
    // libreoffice-writer-nogui and python3-uno."
    return QStringLiteral("LibreOffice cannot be used: install %1.").arg(missingPackages.join(QStringLiteral(" and ")));
}

OfficeSetup findOffice(const QString &programDir, const QString &cacheDir) {
    OfficeSetup s;
    s.soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (s.soffice.isEmpty())
        s.soffice = firstExisting({QStringLiteral("/usr/lib/libreoffice/program/soffice"),
                                   QStringLiteral("/opt/libreoffice/program/soffice")});
    // The uno module belongs to the system's Python (python3-uno), not to any other one first
    // on the search path.
    s.python = firstExisting({QStringLiteral("/usr/bin/python3")});
    if (s.python.isEmpty())
        s.python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The canonical path follows links, so a soffice found through a link on the search path
    // yields the folder the office program really lives in.
    const QString officeDir = s.soffice.isEmpty() ? QString() : QFileInfo(QFileInfo(s.soffice).canonicalFilePath()).absolutePath();
    const QString uno = firstExisting({QStringLiteral("/usr/lib/python3/dist-packages/uno.py"),
                                       officeDir.isEmpty() ? QString() : officeDir + QStringLiteral("/uno.py")});
    s.helperScript = programDir + QStringLiteral("/office/ru4office.py");

    if (s.soffice.isEmpty())
        s.missingPackages << QStringLiteral("libreoffice-writer-nogui");
    if (s.python.isEmpty() || uno.isEmpty())
        s.missingPackages << QStringLiteral("python3-uno");
    if (!QFileInfo(s.helperScript).isFile())
        s.missingPackages << QStringLiteral("the program's file office/ru4office.py");
    // canShowWindows is set only when the office folder is known, true when it holds libvclplug_*
    // files; otherwise its default stays.
    if (!officeDir.isEmpty())
        s.canShowWindows = !QDir(officeDir).entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();

    s.conversionProfile = cacheDir + QStringLiteral("/libreoffice-profile");
    // The process id and eight zero-padded random hex digits keep the pipe names of two running
    // copies apart.
    s.pipeName = QStringLiteral("ru4-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return s;
}

// The settings hold megabytes and seconds, and megabytes are shifted by 20 bits into bytes (512
// gives 536870912). The current values are the defaults, and a value out of range keeps them: size
// and time must be above zero, while memory may be zero.
void readOfficeLimits(OfficeSetup &setup, const IniFile &settings) {
    const QString section = QStringLiteral("NASTAVENI");
    const int inflated = settings.readInteger(section, QStringLiteral("prevodmax"), static_cast<int>(setup.maxInflatedBytes >> 20));
    if (inflated > 0)
        setup.maxInflatedBytes = static_cast<qint64>(inflated) << 20;
    const int memory = settings.readInteger(section, QStringLiteral("prevodpamet"), static_cast<int>(setup.memoryBytes >> 20));
    if (memory >= 0)
        setup.memoryBytes = static_cast<qint64>(memory) << 20;
    const int seconds = settings.readInteger(section, QStringLiteral("prevodcekani"), static_cast<int>(setup.conversionSeconds));
    if (seconds > 0)
        setup.conversionSeconds = seconds;
}

OfficeBridge::OfficeBridge(OfficeSetup setup) : setup_(std::move(setup)) {}

OfficeBridge::~OfficeBridge() { stop(); }

bool OfficeBridge::running() const { return process_ && process_->state() == QProcess::Running; }

void OfficeBridge::start() {
    if (!setup_.available())
        throw Error(setup_.missingText());
    process_ = std::make_unique<QProcess>();
    process_->setProgram(setup_.python);
    // -I: the helper sees none of the user's Python settings or the current folder's modules.
    process_->setArguments({QStringLiteral("-I"), setup_.helperScript});
    // The helper's error output goes straight to the program's own.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start();
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        const QString why = process_->errorString();
        process_.reset();
        throw Error(ErrorKey::OfficeHelperStart, why);
    }
    // Output left from an earlier helper must not be taken for this one's ready line.
    pending_.clear();
    QJsonObject desktop{{QStringLiteral("pipe"), setup_.pipeName + QStringLiteral("-desktop")},
                        {QStringLiteral("headless"), setup_.desktopHeadless}};
    if (!setup_.desktopProfile.isEmpty())
        desktop.insert(QStringLiteral("profile"), setup_.desktopProfile);
    const QJsonObject config{{QStringLiteral("soffice"), setup_.soffice},
                             {QStringLiteral("profile"), setup_.conversionProfile},
                             {QStringLiteral("pipe"), setup_.pipeName},
                             {QStringLiteral("desktop"), desktop},
                             {QStringLiteral("memory"), static_cast<double>(setup_.memoryBytes)}};
    // The whole configuration goes on one line, with the byte sizes as JSON numbers. The start
    // succeeds only when the helper's first line is an object whose "ready" is true.
    process_->write(QJsonDocument(config).toJson(QJsonDocument::Compact) + '\n');
    const QJsonObject ready = QJsonDocument::fromJson(readLine(kStartTimeoutMs)).object();
    if (!ready.value(QStringLiteral("ready")).toBool()) {
        stop();
        throw Error(ErrorKey::OfficeHelperNotStarted);
    }
}

QByteArray OfficeBridge::readLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A complete line already buffered is returned before any waiting, so lines that arrive
        // together are handed out one per call.
        const qsizetype nl = pending_.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = pending_.left(nl);
            pending_.remove(0, nl + 1);
            return line;
        }
        if (!running()) {
            // A helper that has ended may still have written its last answer, so its remaining
            // output is read and checked before the end is reported.
            pending_ += process_ ? process_->readAllStandardOutput() : QByteArray();
            if (pending_.contains('\n'))
                continue;
            process_.reset();
            throw Error(ErrorKey::OfficeHelperEnded);
        }
        if (deadline.hasExpired()) {
            // A helper that hangs is ended with its office.
            process_->kill();
            process_->waitForFinished(5000);
            stop();
            throw Error(ErrorKey::OfficeTimeout);
        }
        // Waits in slices of at most 100 ms and at least 1 ms, so the deadline and the process
        // state are rechecked that often.
        waitForOutput(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime())));
        if (process_)
            pending_ += process_->readAllStandardOutput();
    }
}

void OfficeBridge::waitForOutput(qint64 ms) {
    // On the window's thread the window keeps painting while the office works; user input
    // waits until the request is answered.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(process_.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // If output is already there or the helper has ended, the signals that would quit the loop
        // may not come again, so the loop is not run.
        if (process_->bytesAvailable() == 0 && process_->state() == QProcess::Running)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        process_->waitForReadyRead(static_cast<int>(ms));
    }
}

QJsonObject OfficeBridge::request(const QJsonObject &req, const std::function<void(int)> &progress) {
    // Events go on while a request waits: one that comes meanwhile must not interleave.
    if (busy_)
        throw Error(ErrorKey::OfficeBusy);
    busy_ = true;
    // Clears busy_ on every way out, including a throw from start or readLine.
    const struct Release {
        bool &busy;
        ~Release() { busy = false; }
    } release{busy_};
    if (!running())
        start();
    const bool conversion = req.value(QStringLiteral("op")).toString() == QLatin1String("convert");
    // Each readLine gets a fresh deadline, so the limit applies to every line and a progress line
    // restarts the wait.
    const int timeoutMs = conversion ? static_cast<int>(setup_.conversionSeconds * 1000) + kHelperGraceMs : kAnswerTimeoutMs;
    process_->write(QJsonDocument(req).toJson(QJsonDocument::Compact) + '\n');
    for (;;) {
        const QByteArray line = readLine(timeoutMs);
        QJsonParseError parseError{};
        const QJsonObject answer = QJsonDocument::fromJson(line, &parseError).object();
        if (parseError.error != QJsonParseError::NoError) {
            // A line that is not JSON means the exchange is out of step, so the helper is ended;
            // with process_ reset, the next request starts a new one.
            stop();
            throw Error(ErrorKey::OfficeBadAnswer);
        }
        if (answer.contains(QStringLiteral("progress"))) {
            if (progress)
                progress(answer.value(QStringLiteral("progress")).toInt());
            continue;
        }
        if (!answer.value(QStringLiteral("ok")).toBool())
            throw Error(ErrorKey::OfficeSays, answer.value(QStringLiteral("error")).toString());
        return answer;
    }
}

void OfficeBridge::convert(const QString &in, const QString &out, const QString &as,
                           const std::function<void(int)> &progress) {
    // Paths are made absolute so they do not depend on the helper's current folder.
    QJsonObject req{{QStringLiteral("op"), QStringLiteral("convert")},
                    {QStringLiteral("in"), QFileInfo(in).absoluteFilePath()},
                    {QStringLiteral("out"), QFileInfo(out).absoluteFilePath()}};
    if (!as.isEmpty())
        req.insert(QStringLiteral("as"), as);
    req.insert(QStringLiteral("maxInflated"), static_cast<double>(setup_.maxInflatedBytes));
    req.insert(QStringLiteral("seconds"), setup_.conversionSeconds);
    request(req, progress);
}

void OfficeBridge::stop() {
    if (!process_)
        return;
    if (process_->state() == QProcess::Running) {
        // End of input tells the helper to end its conversion office and leave.
        process_->closeWriteChannel();
        // Allows the helper up to 30 seconds to leave on its own before killing it.
        if (!process_->waitForFinished(30 * 1000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    pending_.clear();
}

}  // namespace ru4::office
