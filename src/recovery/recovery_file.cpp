/*
 * Reads and writes recovery copies: a fixed first line, one line of compact JSON describing the
 * document, then the document's compressed bytes. encode builds that layout from a Header; decode
 * and readHeader parse it back through parseHead, which checks the first line and bounds the
 * header. readHeader reads no more of the file than a header may take. documentBytes and plainText
 * decompress the stored document within maxDocumentBytes, plainText decoding it with the encoding
 * the header names, and writeDurably puts bytes on disk through a synced temporary file renamed
 * over the target.
 */
#include "recovery/recovery_file.h"

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/rtf/rtf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ru4::recovery {

namespace {

// The magic ends in its own '\n', so the header line starts right after it.
constexpr char kMagic[] = "RU4-RECOVERY 1\n";
// sizeof counts the terminating NUL, hence the minus one.
constexpr qsizetype kMagicLength = sizeof(kMagic) - 1;
// A header is a few hundred bytes; a path may make it longer, never this long.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

Error badCopy(const QString &what) { return Error(ErrorKey::NotRecoveryCopy, what); }

// The system's message text is taken in the local 8-bit encoding.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A plain document's origin in the header: {"charset": "utf-8", "bom": false, "breaks": "lf"}.
constexpr std::pair<Charset, const char *> kCharsets[] = {{Charset::Windows1250, "windows-1250"},
                                                          {Charset::Utf8, "utf-8"},
                                                          {Charset::Utf16LE, "utf-16le"},
                                                          {Charset::Utf16BE, "utf-16be"}};
// Both tables are used in both directions: formatObject writes the name of the matching entry, and
// formatFrom looks names up.
constexpr std::pair<LineBreak, const char *> kBreaks[] = {
    {LineBreak::CrLf, "crlf"}, {LineBreak::Lf, "lf"}, {LineBreak::Cr, "cr"}};

// A charset or line break missing from the tables leaves its key out, which formatFrom then
// rejects, so that origin is dropped on reading.
QJsonObject formatObject(const PlainTextFormat &f) {
    QJsonObject o;
    for (const auto &[charset, name] : kCharsets)
        if (charset == f.charset)
            o.insert(QLatin1String("charset"), QLatin1String(name));
    o.insert(QLatin1String("bom"), f.byteOrderMark);
    for (const auto &[lineBreak, name] : kBreaks)
        if (lineBreak == f.lineBreak)
            o.insert(QLatin1String("breaks"), QLatin1String(name));
    return o;
}

// An origin that names nothing known is left out: the document is then saved as a new one.
std::optional<PlainTextFormat> formatFrom(const QJsonObject &o) {
    // A missing "bom" reads as false, whereas a missing charset or line break drops the whole
    // origin.
    PlainTextFormat f;
    bool charsetKnown = false, breaksKnown = false;
    for (const auto &[charset, name] : kCharsets)
        if (o.value(QLatin1String("charset")).toString() == QLatin1String(name)) {
            f.charset = charset;
            charsetKnown = true;
        }
    for (const auto &[lineBreak, name] : kBreaks)
        if (o.value(QLatin1String("breaks")).toString() == QLatin1String(name)) {
            f.lineBreak = lineBreak;
            breaksKnown = true;
        }
    f.byteOrderMark = o.value(QLatin1String("bom")).toBool();
    if (!charsetKnown || !breaksKnown)
        return std::nullopt;
    return f;
}

// Only name and kind are required; other missing fields take defaults: 0 for numbers, false, an
// empty string, an invalid time.
Header headerFrom(const QByteArray &line) {
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        throw badCopy(QStringLiteral("the header is not readable"));
    const QJsonObject o = json.object();
    Header h;
    h.name = o.value(QLatin1String("name")).toString();
    h.untitled = o.value(QLatin1String("untitled")).toBool();
    const QString kind = o.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("rich"))
        h.kind = Kind::Rich;
    else if (kind == QLatin1String("plain"))
        h.kind = Kind::Plain;
    else
        throw badCopy(QStringLiteral("unknown kind \"%1\"").arg(kind));
    h.encoding = o.value(QLatin1String("encoding")).toString();
    if (const QJsonValue origin = o.value(QLatin1String("origin")); origin.isObject())
        h.origin = formatFrom(origin.toObject());
    // Negative positions are clamped to 0; e.g. caret -3 reads as 0.
    h.caret = qMax(0, o.value(QLatin1String("caret")).toInt());
    h.anchor = qMax(0, o.value(QLatin1String("anchor")).toInt());
    h.scrollX = qMax(0, o.value(QLatin1String("scrollX")).toInt());
    h.scrollY = qMax(0, o.value(QLatin1String("scrollY")).toInt());
    h.written = QDateTime::fromString(o.value(QLatin1String("written")).toString(), Qt::ISODateWithMs);
    // size is stored as a JSON number, a double, and read the same way; e.g. 1.5e3 reads as 1500,
    // and a negative value as 0.
    h.size = qMax<qint64>(0, qint64(o.value(QLatin1String("size")).toDouble()));
    if (h.name.isEmpty())
        throw badCopy(QStringLiteral("the document has no name"));
    return h;
}

// Splits bytes into the header line and what follows it.
std::pair<Header, qsizetype> parseHead(const QByteArray &bytes) {
    if (!bytes.startsWith(kMagic))
        throw badCopy(QStringLiteral("the file does not start as one"));
    // The search starts after the magic so its own '\n' does not count; e.g. a 100-byte header
    // runs from 15 to 115, and the document starts at 116.
    const qsizetype end = bytes.indexOf('\n', kMagicLength);
    if (end < 0 || end - kMagicLength > kMaxHeaderBytes)
        throw badCopy(QStringLiteral("the header does not end"));
    return {headerFrom(bytes.mid(kMagicLength, end - kMagicLength)), end + 1};
}

}  // namespace

// Decompression is bounded by the same limit that rtf documents use.
qsizetype maxDocumentBytes() { return rtf::kMaxDocumentBytes; }

QByteArray encode(const Header &h, const QByteArray &compressed) {
    QJsonObject o;
    o.insert(QLatin1String("name"), h.name);
    o.insert(QLatin1String("untitled"), h.untitled);
    o.insert(QLatin1String("kind"), h.kind == Kind::Rich ? QStringLiteral("rich") : QStringLiteral("plain"));
    // Only plain documents carry an encoding; decoding a rich copy's header leaves it empty.
    if (h.kind == Kind::Plain)
        o.insert(QLatin1String("encoding"), h.encoding);
    if (h.origin)
        o.insert(QLatin1String("origin"), formatObject(*h.origin));
    o.insert(QLatin1String("caret"), h.caret);
    o.insert(QLatin1String("anchor"), h.anchor);
    o.insert(QLatin1String("scrollX"), h.scrollX);
    o.insert(QLatin1String("scrollY"), h.scrollY);
    // The time is written in UTC with milliseconds, the format headerFrom reads back.
    o.insert(QLatin1String("written"), h.written.toUTC().toString(Qt::ISODateWithMs));
    // A double holds sizes exactly up to 2^53 bytes.
    o.insert(QLatin1String("size"), double(h.size));
    QByteArray out = kMagic;
    out += QJsonDocument(o).toJson(QJsonDocument::Compact);  // compact JSON has no line break
    out += '\n';
    out += compressed;
    return out;
}

Copy decode(const QByteArray &bytes) {
    auto [header, at] = parseHead(bytes);
    // A copy whose compressed part is empty counts as missing its document.
    if (at >= bytes.size())
        throw badCopy(QStringLiteral("the document is missing"));
    return {std::move(header), bytes.mid(at)};
}

Header readHeader(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(ErrorKey::CannotReadPath, QDir::toNativeSeparators(path), file.errorString());
    // The read covers the magic, the largest allowed header and one byte for its '\n', so a header
    // of exactly kMaxHeaderBytes is still found; anything longer fails as not ending.
    const QByteArray head = file.read(kMagicLength + kMaxHeaderBytes + 1);
    return parseHead(head).first;
}

Copy readCopy(const QString &path) { return decode(readWholeFile(path)); }

QByteArray documentBytes(const Copy &copy) { return DecompressStream(copy.compressed, maxDocumentBytes()); }

QString plainText(const Copy &copy) {
    const QByteArray bytes = documentBytes(copy);
    // An unknown or empty encoding name falls back to UTF-8.
    auto encoding = QStringConverter::encodingForName(copy.header.encoding.toLatin1().constData());
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

void writeDurably(const QString &path, const QByteArray &bytes) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // The temporary file is hidden in the target's own folder, so the rename stays within one file
    // system; mkostemp fills in the Xs and creates the file exclusively.
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw Error(ErrorKey::CannotCreateFileIn, QDir::toNativeSeparators(folder), systemError(errno));
    // errno is saved first, because close and unlink may change it.
    auto fail = [&] {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return Error(ErrorKey::CannotWritePath, QDir::toNativeSeparators(path), systemError(error));
    };
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // Short writes continue from where they stopped, EINTR retries, and a write of zero bytes is
    // reported as no space left.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            throw fail();
        }
        data += n;
        left -= n;
    }
    // Syncing before the rename means the new name never points at data still unwritten.
    if (::fsync(fd) != 0)
        throw fail();
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw Error(ErrorKey::CannotWritePath, QDir::toNativeSeparators(path), systemError(error));
    }
    // rename replaces the target in one step, so the path shows either the old file or the whole
    // new one.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        throw Error(ErrorKey::CannotWritePath, QDir::toNativeSeparators(path), systemError(error));
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not an error: the file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace ru4::recovery
