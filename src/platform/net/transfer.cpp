/*
 * Runs libcurl transfers for Client: each public call builds a Handle and a Job and sets options
 * through prepare or prepareHttp. ClientAccess::run then hands the Job to run, which performs the
 * transfer on a worker thread while the caller's thread spins a local QEventLoop. The curl
 * callbacks fill the Job on the worker and post throttled progress to a Relay on the caller's
 * thread; the Job's atomic flags carry a cancel or a quit the other way. After the worker joins,
 * check turns the Job's flags, the curl result and the HTTP status into thrown errors.
 */
#include "platform/net/transfer.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace ru4::net {

namespace {

// Handle calls this before curl_easy_init so that libcurl's global setup runs exactly once,
// however many transfers start.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Receives the worker's progress on the user-interface thread. Posted calls that are still
// pending when it goes away are dropped with it.
class Relay : public QObject {
public:
    // Holds a reference, so the TransferEvents must outlive the Relay; run keeps both alive for
    // one transfer.
    explicit Relay(const TransferEvents &events) : events_(events) {}
    void progress(qint64 done, qint64 total) {
        // begin fires on the first report and again whenever the announced total changes: a first
        // report with total 0 and a later one with 5000 give begin(0), then begin(5000), each
        // followed by work.
        if (!begun_ || total != total_) {
            begun_ = true;
            total_ = total;
            if (events_.begin)
                events_.begin(total);
        }
        if (events_.work)
            events_.work(done);
    }
    void finish() {
        if (events_.end)
            events_.end();
    }

private:
    const TransferEvents &events_;
    bool begun_ = false;
    qint64 total_ = -1;
};

// One transfer's state. The worker's curl callbacks update it; while the worker runs, the caller's
// thread writes only abort and cancelled, hence atomic; the outcome is read after the join.
struct Job {
    CURL *curl = nullptr;
    // download side
    QByteArray memory;
    QFile *file = nullptr;
    qint64 maxBytes = kMaxReplyBytes;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // upload side
    QFile *source = nullptr;
    bool upload = false;
    // progress
    Relay *relay = nullptr;
    // lastDone starts at -1, so even a first report of 0 bytes is posted.
    std::chrono::steady_clock::time_point lastPost{};
    qint64 lastDone = -1;
    std::atomic<bool> abort{false};      // the program quits
    std::atomic<bool> cancelled{false};  // the user cancelled
    // overall deadline
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // prepare replaces this with replySeconds, at least 1; when the deadline fires, onProgress
    // stores the limit it applied, so the message names that figure.
    qint64 deadlineSeconds = 60;
    qint64 bytesPerSecond = 0;  // downloads: the deadline grows with the size at this rate
    bool deadlineHit = false;
    // outcome
    QByteArray statusLine;
    CURLcode result = CURLE_OK;
    // Filled by libcurl through CURLOPT_ERRORBUFFER; it starts empty so check can tell whether
    // libcurl wrote a detail.
    char error[CURL_ERROR_SIZE] = {};
};

// Runs on the worker thread. The cap is tested before anything is stored, so a reply never exceeds
// maxBytes. Returning 0, fewer bytes than handed over, makes libcurl stop with a write error; the
// flags let check name the cause. Example: with maxBytes 1000 and 900 received, a 200-byte chunk
// sets tooLarge and keeps none of it.
size_t onWrite(char *data, size_t size, size_t count, void *user) {
    auto *job = static_cast<Job *>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (job->received + n > job->maxBytes) {
        job->tooLarge = true;
        return 0;
    }
    job->received += n;
    if (job->file) {
        if (job->file->write(data, n) != n) {
            job->writeFailed = true;
            return 0;
        }
    } else {
        job->memory.append(data, n);
    }
    return static_cast<size_t>(n);
}

// A read error aborts the upload; 0 at end of file tells libcurl the upload is complete.
size_t onRead(char *buffer, size_t size, size_t count, void *user) {
    auto *job = static_cast<Job *>(user);
    const qint64 n = job->source->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *job = static_cast<Job *>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        job->statusLine = line;  // the last one wins (after a "100 Continue")
    return size * count;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which check sorts into
// cancel, deadline or quit by the flags set here.
int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto *job = static_cast<Job *>(user);
    if (job->abort || job->cancelled)
        return 1;
    const qint64 done = job->upload ? ulnow : dlnow;
    const qint64 total = job->upload ? ultotal : dltotal;
    const auto now = std::chrono::steady_clock::now();
    qint64 allowed = job->deadlineSeconds;
    // Downloads get more time as they grow: with 60 s and 16384 bytes per second, a 10485760-byte
    // file may take max(60, 640) = 640 s. The larger of the announced total and the bytes so far
    // is used, so an unannounced size still extends the limit as data arrives.
    if (job->bytesPerSecond > 0)
        allowed = std::max(allowed, std::max(total, done) / job->bytesPerSecond);
    if (now - job->started >= std::chrono::seconds(allowed)) {
        job->deadlineSeconds = allowed;
        job->deadlineHit = true;
        return 1;
    }
    const bool complete = total > 0 && done >= total;
    // At most one post per 40 ms keeps the caller's queue small, but the report that reaches the
    // announced total goes at once so the bar ends full; an unchanged count is never posted twice
    // in a row.
    if (done != job->lastDone && (complete || now - job->lastPost >= std::chrono::milliseconds(40))) {
        job->lastDone = done;
        job->lastPost = now;
        // The Relay lives on run's stack; the QPointer makes a queued call that outlives it do
        // nothing.
        QPointer<Relay> relay = job->relay;
        QMetaObject::invokeMethod(
            job->relay, [relay, done, total] { if (relay) relay->progress(done, total); }, Qt::QueuedConnection);
    }
    return 0;
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// During a blocking wait user input goes nowhere but to the cancel control, and a window is
// not closed by the window system meanwhile.
class InputGate : public QObject {
public:
    // Installed on the application object, so it sees every event on this thread before its target
    // does.
    explicit InputGate(QObject *allowed) : allowed_(allowed) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGate() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }
    bool eventFilter(QObject *target, QEvent *event) override {
        // A close sent by the window system is refused while the gate exists; closes the program
        // itself issues are not spontaneous and pass.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        if (!isUserInput(event->type()))
            return false;
        // Input passes when its target is the cancel control or lies below it in the object tree;
        // if the control has been destroyed the QPointer is null and all input is swallowed.
        for (QObject *o = target; o; o = o->parent())
            if (o == allowed_)
                return false;
        return true;
    }

private:
    QPointer<QObject> allowed_;
};

// Messages name the URL without user name, password, query or fragment.
QString hostOf(const QUrl &url) { return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment); }

}  // namespace

// The client's side of a transfer that runs.
struct ClientAccess {
    static void run(Client &client, Job &job);
};

namespace {

// Runs the prepared handle on a worker thread while the caller's thread keeps its events going.
void run(Job &job, const TransferEvents &events, Wait wait, QObject *cancelControl) {
    // Relay and loop live on this frame, so every posted call must be delivered or dropped before
    // run returns; the join and sendPostedEvents below secure that order.
    Relay relay(events);
    job.relay = &relay;
    curl_easy_setopt(job.curl, CURLOPT_ERRORBUFFER, job.error);
    curl_easy_setopt(job.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(job.curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(job.curl, CURLOPT_XFERINFODATA, &job);
    // NOSIGNAL keeps libcurl from using signals, as it runs outside the main thread.
    curl_easy_setopt(job.curl, CURLOPT_NOSIGNAL, 1L);

    QEventLoop loop;
    std::optional<InputGate> gate;
    if (wait == Wait::Blocking && cancelControl)
        gate.emplace(cancelControl);
    // A blocking wait without a cancel control keeps all user input out of the loop; with a
    // control, the gate filters it instead, and a background wait passes everything.
    const auto flags = wait == Wait::Background || cancelControl ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    std::atomic<bool> finished{false};
    // The worker captures locals by reference; run cannot return before finished is set and the
    // join completes, so none is used afterwards.
    std::thread worker([&] {
        job.result = curl_easy_perform(job.curl);
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    while (!finished) {
        loop.exec(flags);
        // Returning early means that something ended every event loop (the program quits):
        // the transfer stops at its next progress report.
        if (!finished)
            job.abort = true;
    }
    worker.join();
    gate.reset();
    // Progress still waiting in the queue is delivered before the end.
    QCoreApplication::sendPostedEvents(&relay);
    relay.finish();
}

[[noreturn]] void fail(const QUrl &url, const ErrorArgument &what) {
    throw Error(ErrorKey::HostSays, hostOf(url), what);
}

// Order matters: onWrite's flags come first, because their 0 return also surfaces as a curl write
// error; then the curl result; then the HTTP status, reached only by transfers libcurl finished
// without error.
void check(Job &job, const QUrl &url, const Timeouts &timeouts) {
    if (job.tooLarge)
        fail(url, Error(ErrorKey::ReplyTooLarge, job.maxBytes));
    if (job.writeFailed)
        fail(url, Error(ErrorKey::DownloadWriteFailed, job.file ? job.file->errorString() : QString()));
    switch (job.result) {
    case CURLE_OK:
        break;
    // Timeouts applied by libcurl itself end with this code and are reported as a stall of
    // stallSeconds.
    case CURLE_OPERATION_TIMEDOUT:
        fail(url, Error(ErrorKey::Stalled, timeouts.stallSeconds));
    case CURLE_LOGIN_DENIED:
        fail(url, Error(ErrorKey::LoginRefused));
    // onProgress returned 1: a user cancel has its own exception type, then the deadline with the
    // seconds allowed; what remains is a quit of the program.
    case CURLE_ABORTED_BY_CALLBACK:
        if (job.cancelled)
            throw Cancelled(ErrorKey::HostSays, hostOf(url), Error(ErrorKey::TransferCancelled));
        if (job.deadlineHit)
            fail(url, Error(ErrorKey::TransferDeadline, job.deadlineSeconds));
        fail(url, Error(ErrorKey::TransferCancelled));
    default: {
        const QString detail = job.error[0] ? QString::fromLocal8Bit(job.error) : QString::fromUtf8(curl_easy_strerror(job.result));
        fail(url, detail);
    }
    }
    long status = 0;
    curl_easy_getinfo(job.curl, CURLINFO_RESPONSE_CODE, &status);
    // A file download accepts only 2xx; a 302 fails as much as a 500. Memory replies below fail
    // only from 400 on.
    if (url.scheme().startsWith(QLatin1String("http")) && job.file && (status < 200 || status > 299)) {
        // A redirect or any other answer that is not the file itself saves nothing.
        const QString line = job.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QString::fromLatin1(job.statusLine);
        if (status == 404)
            throw NotFound(ErrorKey::HostSays, hostOf(url), line);
        fail(url, Error(ErrorKey::ServerAnswered, line));
    }
    if (url.scheme().startsWith(QLatin1String("http")) && status >= 400) {
        const QString line = job.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QString::fromLatin1(job.statusLine);
        if (status == 404)
            throw NotFound(ErrorKey::HostSays, hostOf(url), line);
        fail(url, line);
    }
}

// Owns the easy handle and the request header list for one Client call; libcurl keeps pointing at
// the list set with CURLOPT_HTTPHEADER, so it must live until the transfer ends.
class Handle {
public:
    Handle() {
        initCurlOnce();
        curl_ = curl_easy_init();
        if (!curl_)
            throw Error(ErrorKey::NetStart);
    }
    ~Handle() {
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    CURL *get() const { return curl_; }
    void header(const char *line) { headers_ = curl_slist_append(headers_, line); }
    curl_slist *headers() const { return headers_; }

private:
    CURL *curl_ = nullptr;
    curl_slist *headers_ = nullptr;
};

// Options shared by HTTP and FTP. The Job is tied to the handle here because the write callback
// reaches it through WRITEDATA; only the four listed protocols are allowed.
void prepare(Handle &h, Job &job, const QUrl &url, const Timeouts &timeouts) {
    const QByteArray encoded = url.toEncoded();
    CURL *c = h.get();
    job.curl = c;
    job.deadlineSeconds = std::max(1, timeouts.replySeconds);
    curl_easy_setopt(c, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts.connectSeconds));
    // Under 1 byte per second for stallSeconds, that is no byte moved, ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.stallSeconds));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &job);
}

void prepareHttp(Handle &h, Job &job, const QUrl &url, const Timeouts &timeouts) {
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        throw Error(ErrorKey::NotHttp, hostOf(url));
    prepare(h, job, url, timeouts);
    h.header("Accept: text/html, */*");
    // An empty Expect: header stops libcurl from sending Expect: 100-continue and waiting before a
    // POST body.
    h.header("Expect:");
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &job);
}

}  // namespace

QByteArray Client::post(const QUrl &url, const QByteArray &formBody) {
    Handle h;
    Job job;
    prepareHttp(h, job, url, timeouts);
    h.header("Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, h.headers());
    curl_easy_setopt(h.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody.size()));
    // libcurl reads formBody in place; the reference outlives the transfer, which ends before post
    // returns.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, formBody.constData());
    ClientAccess::run(*this, job);
    check(job, url, timeouts);
    return job.memory;
}

QByteArray Client::get(const QUrl &url, qint64 maxBytes) {
    Handle h;
    Job job;
    job.maxBytes = maxBytes;
    prepareHttp(h, job, url, timeouts);
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, h.headers());
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    ClientAccess::run(*this, job);
    check(job, url, timeouts);
    return job.memory;
}

void Client::getToFile(const QUrl &url, const QString &path, qint64 maxBytes) {
    QFile file(path);
    // Opening, and truncating, before any network work makes an unwritable path fail without a
    // request.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(ErrorKey::CannotCreateFile, path, file.errorString());
    Handle h;
    Job job;
    job.maxBytes = maxBytes;
    job.file = &file;
    prepareHttp(h, job, url, timeouts);
    // At least 1, because onProgress divides by it.
    job.bytesPerSecond = std::max<qint64>(1, timeouts.downloadBytesPerSecond);
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, h.headers());
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    // An error status ends the transfer before its page lands in the file.
    curl_easy_setopt(h.get(), CURLOPT_FAILONERROR, 0L);
    ClientAccess::run(*this, job);
    // Any failure, from check or from flush, closes and deletes the file before the error goes on,
    // so the path never keeps a partial download or an error page.
    try {
        check(job, url, timeouts);
        if (!file.flush())
            throw Error(ErrorKey::CannotWriteFile, path, file.errorString());
    } catch (...) {
        file.close();
        file.remove();
        throw;
    }
    file.close();
}

void Client::ftpAppend(const FtpAccount &account, const QString &directory, const QString &remoteName,
                       const QString &localFile) {
    if (account.server.scheme() != QLatin1String("ftp") && account.server.scheme() != QLatin1String("ftps"))
        throw Error(ErrorKey::NotFtp, hostOf(account.server));
    QFile source(localFile);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(ErrorKey::CannotOpenFile, localFile, source.errorString());
    QUrl url = account.server;
    // Credentials go through USERNAME and PASSWORD, so the URL that check and messages see carries
    // none.
    url.setUserInfo(QString());
    QString dir = directory;
    // Trailing slashes are trimmed: directory pub/ and remoteName a.txt give /pub/a.txt.
    while (dir.endsWith(u'/'))
        dir.chop(1);
    url.setPath(u'/' + dir + u'/' + remoteName, QUrl::DecodedMode);

    Handle h;
    Job job;
    job.upload = true;
    job.source = &source;
    prepare(h, job, url, timeouts);
    CURL *c = h.get();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_APPEND, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);  // passive mode with PASV
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts.stallSeconds));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &job);
    // A known size gives onProgress an upload total, so begin receives the file's size.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.size()));
    if (account.server.scheme() == QLatin1String("ftps"))
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    ClientAccess::run(*this, job);
    check(job, url, timeouts);
}

// Publishes the Job's cancel flag through running_ so Client::cancel reaches this transfer;
// Restore puts back the previous pointer on every exit, a throw included, so a transfer started
// during another's wait hands cancel back to the outer one.
void ClientAccess::run(Client &client, Job &job) {
    std::atomic<bool> *outer = client.running_;
    client.running_ = &job.cancelled;
    struct Restore {
        Client &c;
        std::atomic<bool> *outer;
        ~Restore() { c.running_ = outer; }
    } restore{client, outer};
    ru4::net::run(job, client.events, client.wait, client.cancelControl);
}

void Client::cancel() {
    if (running_)
        *running_ = true;
}

PendingFile::PendingFile(const QString &target) : target_(target) {
    const QFileInfo info(target);
    // The temporary sits in the target's own directory, so commit's rename stays on one file
    // system: /data/a.pdf gives /data/.a.pdf.XXXXXX.part, the X's filled in by QTemporaryFile.
    // With AutoRemove off, the file outlives the QTemporaryFile.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part"));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        throw Error(ErrorKey::CannotCreateFile, target, temporary.errorString());
    temporary_ = temporary.fileName();
    temporary.close();
}

PendingFile::~PendingFile() {
    if (!committed_)
        QFile::remove(temporary_);
}

void PendingFile::commit() {
    // Files the program writes get the usual permissions, not the temporary file's private ones.
    QFile::setPermissions(temporary_, QFile::permissions(temporary_) | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The error_code form reports failure instead of throwing; committed_ then stays false and the
    // destructor removes the temporary file.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary_).toStdString()),
                            std::filesystem::path(QFile::encodeName(target_).toStdString()), error);
    if (error)
        throw Error(ErrorKey::CannotCreateFile, target_, QString::fromStdString(error.message()));
    committed_ = true;
}

}  // namespace ru4::net
