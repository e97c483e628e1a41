#include "archive/archive_names.h"

#include "platform/codepage/codepage.h"

#include <QDate>
#include <QTime>

namespace ru4::archive {

QByteArray encodeName(const QString &path) {
    if (!path.contains(QLatin1Char('\\')) && codepage::representable(path))
        return codepage::toAnsi(path);
    return QByteArray(Utf8Marker) + path.toUtf8();
}

QString decodeName(const QByteArray &stored) {
    if (stored.startsWith(Utf8Marker))
        return QString::fromUtf8(stored.constData() + sizeof(Utf8Marker) - 1,
                                 stored.size() - qsizetype(sizeof(Utf8Marker) - 1));
    QString name = codepage::fromAnsi(stored);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

std::int32_t toDosDateTime(const QDateTime &time) {
    QDateTime local = time.toLocalTime();
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0, 0));
    // The year 2107 is 1980 plus the 7-bit maximum of 127. Seconds are kept in 2-second steps, so
    // 58 is the last second the format can hold.
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58));
    if (!local.isValid() || local < first)
        local = first;
    else if (local > last)
        local = last;
    const QDate d = local.date();
    const QTime t = local.time();
    const std::uint32_t date = std::uint32_t((d.year() - 1980) * 512 + d.month() * 32 + d.day());
    // The time is hour in bits 11 to 15, minute in bits 5 to 10, and seconds halved. For example,
    // 13:45:31 packs as 13*2048 + 45*32 + 15 = 28079, and it reads back as 13:45:30.
    const std::uint32_t clock = std::uint32_t(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
    return std::int32_t((date << 16) | clock);
}

QDateTime fromDosDateTime(std::int32_t dos) {
    const std::uint32_t v = std::uint32_t(dos);
    // This unpacks the same fields. Impossible values, such as month 0, make the date or time
    // invalid, and an empty QDateTime is returned.
    const QDate d(int(v >> 25) + 1980, int((v >> 21) & 15), int((v >> 16) & 31));
    const QTime t(int((v >> 11) & 31), int((v >> 5) & 63), int(v & 31) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);  // local time
}

QString volumePath(const QString &archivePath, int volume) {
    if (volume <= 1)
        return archivePath;
    const qsizetype slash = archivePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = archivePath.lastIndexOf(QLatin1Char('.'));
    // The dot counts as the extension only after the last slash. So "/a.b/bundle", volume 3,
    // becomes "/a.b/bundle.003" and not "/a.003".
    const QString base = dot > slash ? archivePath.left(dot) : archivePath;
    return base + QLatin1Char('.') + QStringLiteral("%1").arg(volume, 3, 10, QLatin1Char('0'));
}

QString fileNamePart(const QString &decoded) {
    // With no slash, lastIndexOf gives -1, and +1 makes it 0, so the whole name is returned.
    return decoded.mid(decoded.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {
bool usable(const QString &component) {
    return !component.isEmpty() && component != QLatin1String(".") &&
           component != QLatin1String("..") && !component.contains(QChar(0));
}
bool isDrive(const QString &component) {
    return component.size() == 2 && component[1] == QLatin1Char(':') && component[0].isLetter();
}
}  // namespace

std::optional<QStringList> relativeComponents(const QString &decoded) {
    QStringList parts = decoded.split(QLatin1Char('/'));
    // For example, "d:/x/y" becomes ["x", "y"]. The empty first part left by a leading root is
    // skipped in the loop.
    if (!parts.isEmpty() && isDrive(parts.first()))
        parts.removeFirst();
    QStringList kept;
    for (const QString &p : parts) {
        if (p.isEmpty() || p == QLatin1String("."))
            continue;
        // Empty parts and "." are already skipped, so usable rejects only ".." and parts that hold
        // a NUL.
        if (!usable(p))
            return std::nullopt;
        kept.append(p);
    }
    // The last component must be the file itself, not a folder mark.
    if (kept.isEmpty() || decoded.endsWith(QLatin1Char('/')) || decoded.endsWith(QLatin1String("/.")))
        return std::nullopt;
    return kept;
}

std::optional<QString> safeFileName(const QString &decoded) {
    const QString name = fileNamePart(decoded);
    if (!usable(name))
        return std::nullopt;
    return name;
}

}  // namespace ru4::archive
