/*
 * Registers the program with a freedesktop desktop by writing four per-user files under the XDG
 * data and config folders: a desktop entry, a shared-mime-info package, a 48-pixel PNG icon and
 * entries in mimeapps.list. For every extension regkon writes the desktop entry. It writes the
 * icon and the package only for the program's own kinds, and it edits mimeapps.list only when the
 * extension has known media types. Each writer goes through writeIfChanged, so a repeated
 * registration leaves identical files untouched, and sets flags for the databases that need a
 * refresh. After a batch of regkon calls, notify runs the database tools for the flagged folders
 * and clears the flags.
 */
#include "platform/associations/associations.h"

#include "platform/files/regular_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <sys/time.h>
#include <utime.h>

namespace ru4 {

namespace {

// kOwnTypes and kOwnGlobs are parallel arrays: writeMimePackage pairs entry i of one with entry i
// of the other over exactly three indexes, and mimeTypesOf picks kOwnTypes entries by index.
const QString kOwnTypes[] = {QStringLiteral("application/x-ru4"), QStringLiteral("application/x-qv2"),
                             QStringLiteral("application/x-qvz")};
const QString kOwnGlobs[] = {QStringLiteral("*.ru4"), QStringLiteral("*.qv2"), QStringLiteral("*.qvz")};
// The icon's edge in pixels, used both to scale the picture and to name the theme folder, so 48
// gives ".../icons/hicolor/48x48/mimetypes/".
constexpr int kIconSize = 48;
// Icon files larger than this are refused by readIcon before any decoding starts.
constexpr qint64 kMaxIconFileBytes = 16 * 1024 * 1024;

// Example: if XDG_DATA_HOME is unset or relative, such as "share", the result is the home folder
// plus "/.local/share". An absolute value such as "/data/xdg" is used as it stands.
QString environmentFolder(const char *variable, const QString &fallback) {
    const QString value = qEnvironmentVariable(variable);
    // The base directory specification ignores relative values.
    return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? value : QDir::homePath() + fallback;
}

// A missing or unreadable file reads as empty bytes, so callers treat it as a file with no
// content.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes to path unless the file already holds them; returns whether it changed.
bool writeIfChanged(const QString &path, const QByteArray &bytes) {
    // Comparing first keeps an unchanged file's modification time and keeps its database from
    // being refreshed when a registration repeats. An existing file that cannot be read compares
    // as empty, so it is rewritten.
    if (QFile::exists(path) && readFile(path) == bytes)
        return false;
    // Missing parent folders are created first. QSaveFile writes to a temporary file and replaces
    // the target only on commit, so a failed write leaves the old file whole and reports no
    // change.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// A desktop file's string escapes.
QString escapeDesktopString(const QString &text) {
    // Only the backslash and the three control characters are escaped. For example, "a", a line
    // break, "b" becomes the four characters a, backslash, n, b, and every other character passes
    // through.
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Empty pieces are dropped, so the trailing ';' of "a;b;" yields exactly two items.
QStringList splitList(const QString &value) { return value.split(u';', Qt::SkipEmptyParts); }

// The lines of a key file (mimeapps.list), edited in place so that everything else in it stays.
class KeyFileLines {
public:
    // The empty last piece left by a final newline is removed, so text() of an unedited file,
    // which appends one newline, gives back the same bytes.
    explicit KeyFileLines(const QByteArray &text) {
        lines_ = QString::fromUtf8(text).split(u'\n');
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
    }
    QByteArray text() const { return (lines_.join(u'\n') + u'\n').toUtf8(); }

    QString value(const QString &group, const QString &key) const {
        const int line = find(group, key);
        // Returns the text after the first '=', trimmed. It returns an empty string when the group
        // or the key is absent, so a missing key and an empty value read alike.
        return line < 0 ? QString() : lines_[line].mid(lines_[line].indexOf(u'=') + 1).trimmed();
    }
    // Example: with the lines "[A]", "x=1", "", "[B]", setValue("A", "y", "2") moves end from 1 to
    // 3 where "[B]" starts, backs over the blank line to 2, and inserts "y=2" at 2, before the
    // separator.
    void setValue(const QString &group, const QString &key, const QString &value) {
        const QString entry = key + u'=' + value;
        const int line = find(group, key);
        if (line >= 0) {
            lines_[line] = entry;
            return;
        }
        int start = groupLine(group);
        // A missing group is added at the end of the file, after one blank line if the file's last
        // line has text.
        if (start < 0) {
            if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
                lines_ << QString();
            lines_ << u'[' + group + u']';
            start = int(lines_.size()) - 1;
        }
        int end = start + 1;
        while (end < lines_.size() && !lines_[end].trimmed().startsWith(u'['))
            ++end;
        while (end > start + 1 && lines_[end - 1].trimmed().isEmpty())
            --end;  // keep the blank line before the next group
        lines_.insert(end, entry);
    }

private:
    // Returns the first line whose trimmed text is the header, so a later duplicate of the same
    // group is never read or edited.
    int groupLine(const QString &group) const {
        const QString header = u'[' + group + u']';
        for (int i = 0; i < lines_.size(); ++i)
            if (lines_[i].trimmed() == header)
                return i;
        return -1;
    }
    int find(const QString &group, const QString &key) const {
        const int start = groupLine(group);
        if (start < 0)
            return -1;
        // Searches only between the group's header and the next line that starts with '['.
        // Requiring eq > 0 skips lines that have no '=' or begin with one.
        for (int i = start + 1; i < lines_.size() && !lines_[i].trimmed().startsWith(u'['); ++i) {
            const int eq = int(lines_[i].indexOf(u'='));
            if (eq > 0 && lines_[i].left(eq).trimmed() == key)
                return i;
        }
        return -1;
    }
    QStringList lines_;
};

// The default runner looks the tool up on the PATH and starts it detached only when it is found. A
// desktop without the tool is passed over silently, and the program never waits for the tool to
// finish.
void startIfInstalled(const QString &program, const QStringList &arguments) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty())
        QProcess::startDetached(found, arguments);
}

}  // namespace

XdgFolders XdgFolders::fromEnvironment() {
    return {environmentFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")),
            environmentFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"))};
}

// Percent signs are doubled first, so a literal '%' is not taken for a field code. The argument is
// then wrapped in double quotes if it is empty or holds any reserved character, with '"', '`', '$'
// and '\' escaped inside. Finally the string escapes are applied on top, which doubles every
// backslash again. Example: "/opt/my app/ru4" contains a space, so it comes back quoted as a
// whole.
QString desktopExecArgument(const QString &argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    arg.replace(u'%', QLatin1String("%%"));  // field codes
    bool quote = arg.isEmpty();
    for (QChar c : arg)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString inner;
        for (QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                inner += u'\\';
            inner += c;
        }
        arg = u'"' + inner + u'"';
    }
    return escapeDesktopString(arg);
}

QString desktopStringValue(const QString &text) { return escapeDesktopString(text); }

// Lookup uses the upper-cased extension with its dot, so ".txt" and ".TXT" agree. An unknown
// extension, or one given without its dot, yields an empty list, and regkon then leaves
// mimeapps.list alone.
QStringList Associations::mimeTypesOf(const QString &extension) {
    // The names shared-mime-info gives these kinds. Kinds it knows no type for are text files
    // that the desktop recognises as plain text by their content.
    static const QHash<QString, QStringList> types = {
        {QStringLiteral(".RU4"), {kOwnTypes[0]}},
        {QStringLiteral(".QV2"), {kOwnTypes[1]}},
        {QStringLiteral(".QVZ"), {kOwnTypes[2]}},
        {QStringLiteral(".RTF"), {QStringLiteral("application/rtf"), QStringLiteral("text/rtf")}},
        {QStringLiteral(".TXT"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".NFO"), {QStringLiteral("text/x-nfo")}},
        {QStringLiteral(".LOG"), {QStringLiteral("text/x-log")}},
        {QStringLiteral(".DIZ"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".DIC"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".PDB"), {QStringLiteral("application/x-aportisdoc")}},
        {QStringLiteral(".HTML"), {QStringLiteral("text/html")}},
        {QStringLiteral(".HTM"), {QStringLiteral("text/html")}},
        {QStringLiteral(".XHTML"), {QStringLiteral("application/xhtml+xml")}},
        {QStringLiteral(".TPL"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".PHP"), {QStringLiteral("application/x-php")}},
        {QStringLiteral(".PHP3"), {QStringLiteral("application/x-php")}},
        {QStringLiteral(".PHP5"), {QStringLiteral("application/x-php")}},
        {QStringLiteral(".PHTML"), {QStringLiteral("application/x-php")}},
        {QStringLiteral(".INC"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".JSE"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".JS"), {QStringLiteral("application/javascript"), QStringLiteral("text/javascript")}},
        {QStringLiteral(".INI"), {QStringLiteral("text/plain")}},
        {QStringLiteral(".XML"), {QStringLiteral("application/xml"), QStringLiteral("text/xml")}},
    };
    return types.value(extension.toUpper());
}

bool Associations::isOwnKind(const QString &extension) {
    const QString e = extension.toUpper();
    return e == QLatin1String(".RU4") || e == QLatin1String(".QV2") || e == QLatin1String(".QVZ");
}

Associations::Associations(ProgramIdentity program, XdgFolders folders, Runner runner)
    : program_(std::move(program)), folders_(std::move(folders)), runner_(std::move(runner)) {
    // Replacing an empty runner makes runner_ callable in notify without a further check.
    if (!runner_)
        runner_ = startIfInstalled;
}

// Three of the paths lie under dataHome; only mimeapps.list lies under configHome.
QString Associations::desktopEntryPath() const {
    return folders_.dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopFileName);
}
QString Associations::mimePackagePath() const { return folders_.dataHome + QStringLiteral("/mime/packages/ru4.xml"); }
QString Associations::mimeAppsPath() const { return folders_.configHome + QStringLiteral("/mimeapps.list"); }
QString Associations::iconPath() const {
    return folders_.dataHome + QStringLiteral("/icons/hicolor/%1x%1/mimetypes/").arg(kIconSize) +
           QLatin1String(kIconName) + QStringLiteral(".png");
}

// Example: ".rtf" is not an own kind. It adds application/rtf and text/rtf to the desktop entry
// and appends the program to Added Associations only. ".ru4" also writes the icon and the package,
// and puts the program first in both mimeapps.list groups.
void Associations::regkon(const QString &extension) {
    const QStringList types = mimeTypesOf(extension);
    const bool own = isOwnKind(extension);
    writeDesktopEntry(types);
    if (own) {
        writeIcon();
        writeMimePackage();
    }
    if (!types.isEmpty())
        writeMimeApps(types, own);
}

// The MimeType line of the existing entry is read (the last such line if there are several) and
// its order kept. Only new types are appended, then the whole file is rebuilt from program_, so a
// changed caption or program path is written too.
void Associations::writeDesktopEntry(const QStringList &addedTypes) {
    // The entry lists every type registered so far, in the order of registration.
    const QString path = desktopEntryPath();
    QStringList types;
    for (const QByteArray &line : readFile(path).split('\n'))
        if (line.startsWith("MimeType="))
            types = splitList(QString::fromUtf8(line.mid(9)));
    for (const QString &t : addedTypes)
        if (!types.contains(t))
            types << t;
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeDesktopString(program_.caption) + u'\n';
    text += QStringLiteral("Exec=") + desktopExecArgument(program_.programFile) + QStringLiteral(" %f\n");
    text += QStringLiteral("Icon=") + QLatin1String(kIconName) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Office;WordProcessor;\n");
    if (!types.isEmpty())
        text += QStringLiteral("MimeType=") + types.join(u';') + QStringLiteral(";\n");
    const bool changed = writeIfChanged(path, text.toUtf8());
    // A missing mimeinfo.cache also marks the desktop database for refresh, so the first run in an
    // empty data folder builds it even when the entry is unchanged.
    desktopChanged_ = desktopChanged_ || changed ||
                      !QFile::exists(folders_.dataHome + QStringLiteral("/applications/mimeinfo.cache"));
}

// The package is rebuilt whole, with all three own types, whichever own extension triggered it.
// After the first write, writeIfChanged finds identical bytes and leaves the file alone.
void Associations::writeMimePackage() {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (int i = 0; i < 3; ++i) {
        w.writeStartElement(QStringLiteral("mime-type"));
        w.writeAttribute(QStringLiteral("type"), kOwnTypes[i]);
        // One file type for every kind, named after the program's caption.
        w.writeTextElement(QStringLiteral("comment"), program_.caption);
        w.writeEmptyElement(QStringLiteral("icon"));
        w.writeAttribute(QStringLiteral("name"), QLatin1String(kIconName));
        w.writeEmptyElement(QStringLiteral("glob"));
        w.writeAttribute(QStringLiteral("pattern"), kOwnGlobs[i]);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    const bool changed = writeIfChanged(mimePackagePath(), xml);
    // As with the desktop entry, a missing globs2 forces a refresh of the mime database.
    mimeChanged_ = mimeChanged_ || changed || !QFile::exists(folders_.dataHome + QStringLiteral("/mime/globs2"));
}

// Multi-image files are read frame by frame, and the frame with the most pixels is kept. max(1,
// ...) ensures the first image is still read when the reader reports no count. A frame that fails
// to decode is skipped. If none decodes, problem receives the reader's last error.
QImage Associations::readIcon(const QString &path, QString *problem) {
    QFile file;
    if (!files::openRegularFile(file, path, problem))
        return {};
    if (file.size() > kMaxIconFileBytes) {
        if (problem)
            *problem = QStringLiteral("The file is too large for an icon.");
        return {};
    }
    QImageReader reader(&file);
    QImage best;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // The comparison is strict, so on a tie the earlier frame is kept.
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    if (best.isNull() && problem)
        *problem = reader.errorString();
    return best;
}

void Associations::writeIcon() {
    // The largest picture in the icon file, at the size the icon theme keeps it. The setting
    // may name a pipe or a device: only a regular file is read, and an icon is small.
    QImage best = readIcon(program_.iconFile);
    if (best.isNull())
        return;  // no readable icon: the kinds keep the desktop's generic one
    // Keeping the aspect ratio means a non-square picture stays smaller on one side; for example,
    // 64x32 becomes 48x24 and is saved at that size.
    if (best.size() != QSize(kIconSize, kIconSize))
        best = best.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The PNG is encoded in memory so that writeIfChanged can compare its bytes with the file
    // already on disk.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    best.save(&buffer, "PNG");
    // writeIfChanged is the left operand, so it runs even when iconChanged_ is already true; with
    // the operands swapped, short-circuiting would skip the write.
    iconChanged_ = writeIfChanged(iconPath(), png) || iconChanged_;
}

// For each type the program's name is removed from the existing list, then put back first for its
// own kinds or last for other kinds. Repeated calls therefore never duplicate it, and the user's
// other entries keep their order. Example: "text/plain=editor.desktop;" becomes
// "editor.desktop;ru4.desktop;".
void Associations::writeMimeApps(const QStringList &types, bool asDefault) {
    const QString self = QLatin1String(kDesktopFileName);
    const QString path = mimeAppsPath();
    KeyFileLines file(readFile(path));
    auto place = [&](const QString &group, const QString &type, bool first) {
        QStringList list = splitList(file.value(group, type));
        list.removeAll(self);
        if (first)
            list.prepend(self);
        else
            list.append(self);
        file.setValue(group, type, list.join(u';') + u';');
    };
    for (const QString &type : types) {
        place(QStringLiteral("Added Associations"), type, asDefault);
        if (asDefault)
            place(QStringLiteral("Default Applications"), type, true);
    }
    // A change to mimeapps.list is flagged as a desktop change, so update-desktop-database runs
    // after it. The write comes first in the expression for the same reason as in writeIcon.
    desktopChanged_ = writeIfChanged(path, file.text()) || desktopChanged_;
}

// Each tool is given the folder it refreshes. All flags are cleared afterwards, whether or not a
// tool was found, so the next notify reacts only to writes made after this call.
void Associations::notify() {
    if (mimeChanged_)
        runner_(QStringLiteral("update-mime-database"), {folders_.dataHome + QStringLiteral("/mime")});
    if (desktopChanged_)
        runner_(QStringLiteral("update-desktop-database"), {folders_.dataHome + QStringLiteral("/applications")});
    if (iconChanged_) {
        // Icon caches compare the theme folder's time with their own.
        const QByteArray theme = QFile::encodeName(folders_.dataHome + QStringLiteral("/icons/hicolor"));
        ::utime(theme.constData(), nullptr);
    }
    mimeChanged_ = desktopChanged_ = iconChanged_ = false;
}

}  // namespace ru4
