/*
 * Reads an INI file into a list of raw byte lines, cached until the file's size or modification
 * time changes. Lookups search those lines by trimmed, lower-cased section and key. Every write
 * edits a copy of the lines and saves the whole file through QSaveFile, then forces a re-read. In
 * Detected mode, UTF-8 and UTF-16 files are held as UTF-8 bytes and written back in their charset
 * with their mark; other files are held as read and converted through the ANSI code page.
 */
#include "platform/inifile/inifile.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/plain_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

namespace ru4 {
namespace {

QByteArray trimmed(const QByteArray &b) { return b.trimmed(); }

}  // namespace

IniFile::IniFile(QString path, IniText text) : path_(std::move(path)), textMode_(text) {}

QByteArray IniFile::bytes(const Parsed &p, const QString &text) {
    return p.utf8 ? text.toUtf8() : codepage::toAnsi(text);
}

QString IniFile::text(const Parsed &p, const QByteArray &bytes) {
    return p.utf8 ? QString::fromUtf8(bytes) : codepage::fromAnsi(bytes);
}

// Lookups compare bytes, so names are trimmed and lower-cased the same way for the search as for
// the parsed lines.
QByteArray IniFile::lowerKey(const Parsed &p, const QString &s) { return bytes(p, s.trimmed().toLower()); }

const IniFile::Parsed &IniFile::parsed() const {
    const QFileInfo info(path_);
    // -1 stands for a missing path or one that is not a file; with the time, it is the cache key.
    const qint64 size = info.exists() && info.isFile() ? info.size() : -1;
    const QDateTime time = size >= 0 ? info.lastModified() : QDateTime();
    // A missing file keeps returning the empty Parsed until it appears, because -1 matches -1.
    if (size == cachedSize_ && time == cachedTime_)
        return cache_;
    cache_ = Parsed{};
    cachedSize_ = size;
    cachedTime_ = time;
    if (size < 0)
        return cache_;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        // -2 never equals a real size or -1, so the next call parses again.
        cachedSize_ = -2;  // try again next time
        return cache_;
    }
    QByteArray all = file.readAll();
    if (textMode_ == IniText::Detected) {
        PlainTextFormat format;
        const QString decoded = decodePlainText(all, &format);
        // Windows-1250 text keeps its raw bytes and is converted only when a value is read or
        // written.
        if (format.charset != Charset::Windows1250) {
            cache_.utf8 = true;
            cache_.charset = static_cast<int>(format.charset);
            cache_.mark = format.byteOrderMark ? byteOrderMarkBytes(format.charset) : QByteArray();
            // Turning UTF-16 into UTF-8 lets the byte-level parse below split on '\n' and '='; the
            // mark is left out of the decoded text.
            all = decoded.toUtf8();
        }
    }
    // Any CR LF makes the whole file CR LF on save, and so does an empty file; a file with only LF
    // lines is saved with LF.
    cache_.crlf = all.isEmpty() || all.contains("\r\n");
    QByteArray currentSection;
    qsizetype start = 0;
    while (start < all.size()) {
        // A last line without '\n' still counts; a final '\n' adds no empty line, since the loop
        // stops when start reaches the size. For example, "a\nb\n" gives two lines.
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        QByteArray raw = all.mid(start, end - start);
        if (raw.endsWith('\r'))
            raw.chop(1);
        Line line;
        line.raw = raw;
        const QByteArray t = trimmed(raw);
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            // The name runs from '[' to the first ']' (or the end of the line), trimmed and
            // lower-cased: "[ Fonts ] ;x" gives "fonts".
            currentSection = trimmed(t.mid(1, close < 0 ? -1 : close - 1)).toLower();
            line.section = currentSection;
            if (line.section.isEmpty())
                line.section = QByteArray("\0", 1);  // "[]" still opens a (nameless) section
        } else if (const qsizetype eq = raw.indexOf('='); eq > 0 && !t.startsWith(';')) {
            line.key = trimmed(raw.left(eq)).toLower();
            line.valueStart = eq + 1;
        }
        cache_.lines.append(line);
        start = end + 1;
    }
    return cache_;
}

qsizetype IniFile::find(const Parsed &p, const QByteArray &section, const QByteArray &key, qsizetype *sectionLine,
                        qsizetype *sectionEnd) const {
    // Headers are lines with a section and no key. end is one past the section's last key line (or
    // just past the header), so comments and blank lines after it are not counted, and new keys go
    // right after the last key.
    qsizetype found = -1;
    qsizetype header = -1;
    qsizetype end = -1;
    bool inside = false;
    for (qsizetype i = 0; i < p.lines.size(); ++i) {
        const Line &line = p.lines[i];
        if (!line.section.isEmpty() && line.key.isEmpty()) {
            if (inside)
                break;  // the first section of that name is the one used
            inside = line.section == section;
            if (inside) {
                header = i;
                end = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        if (!line.key.isEmpty()) {
            end = i + 1;
            // With a duplicate key, the first line wins.
            if (found < 0 && line.key == key)
                found = i;
        }
    }
    if (sectionLine)
        *sectionLine = header;
    if (sectionEnd)
        *sectionEnd = end;
    return found;
}

bool IniFile::sectionExists(const QString &section) const {
    qsizetype header = -1;
    const Parsed &p = parsed();
    find(p, lowerKey(p, section), QByteArray(), &header, nullptr);
    return header >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const {
    // The observer is called with the names as given, before the file is looked at.
    if (observer_)
        observer_(section, key);
    const Parsed &p = parsed();
    return find(p, lowerKey(p, section), lowerKey(p, key), nullptr, nullptr) >= 0;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const {
    if (observer_)
        observer_(section, key);
    const Parsed &p = parsed();
    const qsizetype i = find(p, lowerKey(p, section), lowerKey(p, key), nullptr, nullptr);
    if (i < 0)
        return std::nullopt;
    QByteArray value = trimmed(p.lines[i].raw.mid(p.lines[i].valueStart));
    // A value in matching quotes is given without them, as the system's profile reader does.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return text(p, value);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
    return value(section, key).value_or(def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
    const std::optional<QString> stored = value(section, key);
    if (!stored)
        return def;
    bool ok = false;
    const QString t = stored->trimmed();
    // "0x1F" and "$1F" both give 31; text that does not parse, or is out of int range, gives def.
    const int v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16)
                  : t.startsWith(u'$')                                   ? t.mid(1).toInt(&ok, 16)
                                                                         : t.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const {
    // Any non-zero number is true; "yes" does not parse and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::readSection(const QString &section) const {
    const Parsed &p = parsed();
    qsizetype header = -1, end = -1;
    find(p, lowerKey(p, section), QByteArray(), &header, &end);
    QStringList keys;
    // Keys keep their spelling from the file, the text before '=' trimmed; a missing section
    // (header -1) gives an empty list.
    for (qsizetype i = header + 1; header >= 0 && i < end; ++i)
        if (!p.lines[i].key.isEmpty())
            keys << text(p, trimmed(p.lines[i].raw.left(p.lines[i].valueStart - 1)));
    return keys;
}

QStringList IniFile::sections() const {
    const Parsed &p = parsed();
    QStringList names;
    for (const Line &line : p.lines) {
        if (line.section.isEmpty() || !line.key.isEmpty())
            continue;
        const QByteArray t = trimmed(line.raw);
        const qsizetype close = t.indexOf(']');
        const QString name = text(p, trimmed(t.mid(1, close < 0 ? -1 : close - 1)));
        // Names repeated in other letter cases are listed once, under the first spelling.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

bool IniFile::store(const Parsed &p) {
    QByteArray out;
    // Every line, the last included, is followed by a break, so the saved file always ends with
    // one.
    const QByteArray nl = p.crlf ? "\r\n" : "\n";
    for (const Line &line : p.lines) {
        out += line.raw;
        out += nl;
    }
    if (p.utf8) {
        const auto charset = static_cast<Charset>(p.charset);
        // The UTF-8 held since parsing goes back to the UTF-16 byte order the file was read in,
        // and the mark goes in front of it.
        if (charset == Charset::Utf16LE || charset == Charset::Utf16BE)
            out = QStringEncoder(charset == Charset::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE)
                      .encode(QString::fromUtf8(out));
        out.prepend(p.mark);
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    // commit() replaces the file only when every write succeeded, and returns false otherwise.
    const bool ok = file.commit();
    // -2 forces a re-read even when the new size and time equal the cached ones.
    cachedSize_ = -2;  // re-read on next access
    return ok;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    // A copy, so the cache stays as read until store() makes the next access parse again.
    Parsed p = parsed();
    const QByteArray sec = lowerKey(p, section);
    const QByteArray k = lowerKey(p, key);
    qsizetype header = -1, end = -1;
    const qsizetype i = find(p, sec, k, &header, &end);
    Line line;
    line.key = k;
    // The key keeps the caller's spelling, trimmed, and the value is written untrimmed; valueStart
    // points just past '='.
    line.raw = bytes(p, key.trimmed()) + '=' + bytes(p, value);
    line.valueStart = bytes(p, key.trimmed()).size() + 1;
    if (i >= 0) {
        p.lines[i] = line;
    } else if (header >= 0) {
        // Goes after the section's last key line, or right after the header when the section has
        // no keys.
        p.lines.insert(end, line);
    } else {
        // A new section goes at the end, after a blank line when the file has text.
        if (!p.lines.isEmpty() && !trimmed(p.lines.back().raw).isEmpty())
            p.lines.append(Line{});
        Line head;
        head.raw = '[' + bytes(p, section.trimmed()) + ']';
        head.section = sec;
        p.lines.append(head);
        p.lines.append(line);
    }
    return store(p);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key) {
    Parsed p = parsed();
    const qsizetype i = find(p, lowerKey(p, section), lowerKey(p, key), nullptr, nullptr);
    // A missing key counts as deleted, and nothing is written.
    if (i < 0)
        return true;
    p.lines.removeAt(i);
    return store(p);
}

bool IniFile::deleteKeys(const QString &section, const QStringList &keys) {
    Parsed p = parsed();
    QSet<QByteArray> wanted;
    for (const QString &key : keys)
        wanted.insert(lowerKey(p, key));
    const QByteArray sec = lowerKey(p, section);
    // One pass over the first section of that name; each key's first line goes, as with deleteKey.
    QList<Line> kept;
    kept.reserve(p.lines.size());
    bool inside = false, seen = false, changed = false;
    for (Line &line : p.lines) {
        if (!line.section.isEmpty() && line.key.isEmpty()) {
            // seen keeps later sections of the same name out of reach; removing from wanted lets
            // only the first line of each key go, so duplicates stay.
            inside = !seen && line.section == sec;
            seen = seen || inside;
        } else if (inside && !line.key.isEmpty() && wanted.remove(line.key)) {
            changed = true;
            continue;
        }
        kept.append(std::move(line));
    }
    // When no line was removed, the file is not rewritten.
    if (!changed)
        return true;
    p.lines = std::move(kept);
    return store(p);
}

bool IniFile::eraseSection(const QString &section) {
    Parsed p = parsed();
    qsizetype header = -1, end = -1;
    find(p, lowerKey(p, section), QByteArray(), &header, &end);
    if (header < 0)
        return true;
    // The section runs to the next section header.
    qsizetype stop = header + 1;
    // Unlike find's end, this also takes the comments and blank lines after the last key; later
    // sections of the same name stay.
    while (stop < p.lines.size() && !(p.lines[stop].key.isEmpty() && !p.lines[stop].section.isEmpty()))
        ++stop;
    p.lines.remove(header, stop - header);
    return store(p);
}

}  // namespace ru4
