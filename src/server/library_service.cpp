#include "server/library_service.h"

#include "platform/codepage/codepage.h"
#include "server/library_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace ru4::server {

namespace {

constexpr char kSeparator[] = ";knihyxo;";
const QString kSuccess = QStringLiteral("nacteno");

// Failure statuses; the window only tells "nacteno" from anything else.
const QString kUnknownCode = QStringLiteral("neznamykod");
const QString kBadRequest = QStringLiteral("chyba");
const QString kLowCredit = QStringLiteral("nedostatecnykredit");
const QString kUnknownWork = QStringLiteral("neznamedilo");
const QString kNameTooLong = QStringLiteral("dlouhejmeno");
const QString kBadName = QStringLiteral("neplatnejmeno");
const QString kNameTaken = QStringLiteral("jmenoexistuje");
const QString kUnknownWriter = QStringLiteral("neznamyspisovatel");
const QString kUnknownStyle = QStringLiteral("neznamystyl");

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray percentDecoded(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString text(const QHash<QString, QByteArray> &form, const char *name) {
    return codepage::fromAnsi(form.value(QString::fromLatin1(name)));
}

// A whole number without blanks or signs beyond a leading minus; nullopt otherwise.
std::optional<qint64> whole(const QString &value) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok, 10);
    if (!ok || value.isEmpty() || value.front().isSpace() || value.back().isSpace() || value.front() == u'+')
        return std::nullopt;
    return n;
}

ServiceReply textReply(const QStringList &fields) {
    ServiceReply r;
    r.body = protocolReply(fields);
    return r;
}

ServiceReply plain(int status, const char *body) {
    ServiceReply r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray(body) + '\n';
    return r;
}

// A name for a writer, style or work: refused when empty, longer than its column, holding a
// control character, or holding the reply separator's word (it would split the reply).
const QString *nameProblem(const QString &name, int maxLength) {
    if (name.trimmed().isEmpty())
        return &kBadName;
    if (name.size() > maxLength)
        return &kNameTooLong;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return &kBadName;
    if (name.contains(QLatin1String("knihyxo")))
        return &kBadName;
    return nullptr;
}

// A file name directly inside a folder: no separators, nothing hidden, nothing above.
bool plainFileName(const QString &name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.size() > 200)
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    return true;
}

}  // namespace

QHash<QString, QByteArray> parseForm(const QByteArray &body) {
    QHash<QString, QByteArray> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QString name = QString::fromLatin1(percentDecoded(pair.left(eq < 0 ? pair.size() : eq)));
        if (!fields.contains(name))
            fields.insert(name, eq < 0 ? QByteArray() : percentDecoded(pair.mid(eq + 1)));
    }
    return fields;
}

QByteArray protocolReply(const QStringList &fields) {
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += kSeparator;
        out += codepage::toAnsi(fields[i]);
    }
    return out;
}

LibraryService::LibraryService(LibraryStore &store, const ServerSettings &settings, Clock clock)
    : store_(store), settings_(settings),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      registrations_(settings.registrationsPerHour, 3600 * 1000), logins_(settings.loginsPerMinute, 60 * 1000),
      additions_(settings.additionsPerHour, 3600 * 1000) {}

ServiceReply LibraryService::handle(const ServiceRequest &request) {
    const QString &path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (path == QLatin1String("/health"))
        return get ? health() : plain(405, "Method Not Allowed");
    if (path.startsWith(QLatin1String("/knihy/")))
        return get ? work(path.mid(7), request.address) : plain(405, "Method Not Allowed");
    if (path.startsWith(QLatin1String("/programy/")))
        return get || post ? update(path.mid(10)) : plain(405, "Method Not Allowed");
    if (path.startsWith(u'/') && path.endsWith(QLatin1String(".php")) && path.indexOf(u'/', 1) < 0) {
        if (!post)
            return plain(405, "Method Not Allowed");
        return this->post(path, parseForm(request.body), request.address);
    }
    return plain(404, "Not Found");
}

ServiceReply LibraryService::post(const QString &path, const QHash<QString, QByteArray> &form, const QString &address) {
    if (path == QLatin1String("/knihylogin.php"))
        return login(form, address);
    if (path == QLatin1String("/knihy.php"))
        return works(form);
    if (path == QLatin1String("/knihyspisovatel.php"))
        return named(true);
    if (path == QLatin1String("/knihystyl.php"))
        return named(false);
    if (path == QLatin1String("/knihyreg.php"))
        return registration(address);
    if (path == QLatin1String("/knihyspisovatel2.php"))
        return addNamed(true, form, address);
    if (path == QLatin1String("/knihystyl2.php"))
        return addNamed(false, form, address);
    if (path == QLatin1String("/knihy2.php"))
        return addWork(form, address);
    if (path == QLatin1String("/knihyupdate.php"))
        return download(form, address);
    return plain(404, "Not Found");
}

ServiceReply LibraryService::login(const QHash<QString, QByteArray> &form, const QString &address) {
    if (!logins_.allow(address, nowMs()))
        return plain(429, "Too Many Requests");
    const std::optional<qint64> credit = store_.credit(text(form, "jmeno"));
    if (!credit)
        return textReply({kUnknownCode});
    return textReply({kSuccess, QString::number(*credit)});
}

void LibraryService::followGeneration() {
    const qint64 generation = store_.generation();
    if (generation != lists_.generation) {
        lists_.works.clear();
        lists_.writers.clear();
        lists_.styles.clear();
        lists_.generation = generation;
    }
}

ServiceReply LibraryService::works(const QHash<QString, QByteArray> &form) {
    const std::optional<qint64> limit = whole(text(form, "cena"));
    if (!limit)
        return textReply({kBadRequest});
    // Every refresh asks for the list; it is made again only after a change.
    followGeneration();
    if (const auto cached = lists_.works.constFind(*limit); cached != lists_.works.constEnd()) {
        ServiceReply r;
        r.body = *cached;
        return r;
    }
    const QList<ListedWork> list = store_.listWorks(*limit, settings_.listedWorks);
    const qsizetype n = list.size();
    // nacteno, N, the identifiers, then the grid's four columns one after another.
    ServiceReply r;
    r.body.reserve(32 + n * 64);
    r.body += "nacteno";
    r.body += kSeparator;
    r.body += QByteArray::number(n);
    for (const ListedWork &w : list)
        r.body += kSeparator + codepage::toAnsi(w.id);
    for (const ListedWork &w : list)
        r.body += kSeparator + codepage::toAnsi(w.name);
    for (const ListedWork &w : list)
        r.body += kSeparator + codepage::toAnsi(w.writer);
    for (const ListedWork &w : list)
        r.body += kSeparator + codepage::toAnsi(w.style);
    for (const ListedWork &w : list)
        r.body += kSeparator + QByteArray::number(w.price);
    if (lists_.works.size() >= 64)  // a few limits are common; many would only hold memory
        lists_.works.clear();
    lists_.works.insert(*limit, r.body);
    return r;
}

ServiceReply LibraryService::named(bool writers) {
    followGeneration();
    QByteArray &cached = writers ? lists_.writers : lists_.styles;
    if (!cached.isEmpty()) {
        ServiceReply r;
        r.body = cached;
        return r;
    }
    const QList<Named> list = writers ? store_.writers(settings_.listedWorks) : store_.styles(settings_.listedWorks);
    QStringList fields{kSuccess, QString::number(list.size())};
    for (const Named &n : list)
        fields << QString::number(n.id);
    for (const Named &n : list)
        fields << n.name;
    ServiceReply r = textReply(fields);
    cached = r.body;
    return r;
}

ServiceReply LibraryService::registration(const QString &address) {
    if (!registrations_.allow(address, nowMs()))
        return plain(429, "Too Many Requests");
    return textReply({kSuccess, store_.registerUser(settings_.startCredit, nowMs() / 1000)});
}

ServiceReply LibraryService::addNamed(bool writer, const QHash<QString, QByteArray> &form, const QString &address) {
    const QString name = text(form, "jmeno").trimmed();
    if (const QString *problem = nameProblem(name, writer ? kWriterNameLength : kStyleNameLength))
        return textReply({*problem});
    // Anyone may add names, and names stay: their number is limited per address.
    if (!additions_.allow(address, nowMs()))
        return plain(429, "Too Many Requests");
    const AddOutcome outcome = writer ? store_.addWriter(name) : store_.addStyle(name);
    return textReply({outcome == AddOutcome::Added ? kSuccess : kNameTaken});
}

ServiceReply LibraryService::addWork(const QHash<QString, QByteArray> &form, const QString &address) {
    const QString name = text(form, "jmeno").trimmed();
    if (const QString *problem = nameProblem(name, kWorkNameLength))
        return textReply({*problem});
    if (!additions_.allow(address, nowMs()))
        return plain(429, "Too Many Requests");
    const std::optional<qint64> writer = whole(text(form, "spisovatel"));
    const std::optional<qint64> style = whole(text(form, "styl"));
    if (!writer)
        return textReply({kUnknownWriter});
    if (!style)
        return textReply({kUnknownStyle});
    QString id;
    switch (store_.issueWork(name, *writer, *style, settings_.newWorkPrice, nowMs() / 1000, id)) {
    case AddOutcome::UnknownWriter:
        return textReply({kUnknownWriter});
    case AddOutcome::UnknownStyle:
        return textReply({kUnknownStyle});
    default:
        return textReply({kSuccess, id});
    }
}

ServiceReply LibraryService::download(const QHash<QString, QByteArray> &form, const QString &address) {
    // The login code is checked here as well: it counts as a log-in.
    if (!logins_.allow(address, nowMs()))
        return plain(429, "Too Many Requests");
    const QString id = text(form, "id");
    if (!LibraryStore::isWorkId(id))
        return textReply({kUnknownWork});
    const DownloadResult result = store_.download(text(form, "jmeno"), id, address, nowMs() / 1000);
    switch (result.outcome) {
    case DownloadOutcome::Recorded:
        return textReply({kSuccess, QString::number(result.credit)});
    case DownloadOutcome::UnknownCode:
        return textReply({kUnknownCode});
    case DownloadOutcome::LowCredit:
        return textReply({kLowCredit, QString::number(result.credit)});
    case DownloadOutcome::UnknownWork:
        break;
    }
    return textReply({kUnknownWork});
}

ServiceReply LibraryService::work(const QString &file, const QString &address) {
    if (!file.endsWith(QLatin1String(".ru4")))
        return plain(404, "Not Found");
    const QString id = file.chopped(4);
    if (!LibraryStore::isWorkId(id))
        return plain(404, "Not Found");
    const std::optional<qint64> price = store_.readyWorkPrice(id);
    if (!price)
        return plain(404, "Not Found");
    // The window records the download (and pays) first, then fetches the file.
    if (*price > 0 && !store_.paidFrom(id, address, nowMs() / 1000 - qint64(settings_.downloadMinutes) * 60))
        return plain(403, "Forbidden");
    const QString path = QDir(settings_.worksDir()).filePath(id + QStringLiteral(".ru4"));
    if (!QFileInfo(path).isFile())
        return plain(404, "Not Found");
    ServiceReply r;
    r.contentType = "application/octet-stream";
    r.file = path;
    return r;
}

ServiceReply LibraryService::update(const QString &name) {
    if (!plainFileName(name))
        return plain(404, "Not Found");
    const QString path = QDir(settings_.updatesDir).filePath(name);
    if (!QFileInfo(path).isFile())
        return plain(404, "Not Found");
    ServiceReply r;
    r.contentType = name.endsWith(QLatin1String(".txt")) ? "text/plain; charset=windows-1250" : "application/octet-stream";
    r.file = path;
    return r;
}

ServiceReply LibraryService::health() {
    // One prepared one-row read: cheap enough for a load balancer asking every second.
    try {
        if (store_.generation() < 0)
            return plain(503, "database unavailable");
    } catch (const StoreError &) {
        store_.reconnectIfLost();
        return plain(503, "database unavailable");
    }
    return plain(200, "ok");
}

}  // namespace ru4::server
