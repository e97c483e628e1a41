#pragma once
// Settings and language files: INI text with private-profile semantics.
//
// - Sections and keys are found without regard to letter case.
// - A missing file, section or key gives the caller's default; a key that is present gives its
//   value as it stands, even when empty.
// - Every write reaches the disk at once; lines and sections it does not touch are kept byte
//   for byte. The file and the section are created by the first write.
// - Values are Windows-1250 bytes on disk and QString in the program. A file opened with
//   IniText::Detected (language files) is read by the plain-text rule instead: a byte-order
//   mark decides, else text that is valid UTF-8 is UTF-8, else Windows-1250; writes keep the
//   character set and the mark the file was read with.
// - Anything that is not "[section]" or "key=value" (binary junk, lines without '=') is kept
//   on write and ignored on read.
// - Write failures (a read-only folder) are reported by the return value only.
//
// Reads parse the file once and keep it until the file on disk changes.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ru4 {

enum class IniText { Windows1250, Detected };

class IniFile {
public:
    explicit IniFile(QString path, IniText text = IniText::Windows1250);

    // Called with the section and key of every value looked up (readString, readInteger,
    // readBool, valueExists), so that a caller can check what is asked of a file.
    using ReadObserver = std::function<void(const QString &section, const QString &key)>;
    void setReadObserver(ReadObserver observer) { observer_ = std::move(observer); }

    const QString &path() const { return path_; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    // True for any number other than 0; a value that is not a number gives the default.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QStringList readSection(const QString &section) const;  // the keys, in file order
    QStringList sections() const;                           // the section names, in file order

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);  // "1" / "0"
    bool deleteKey(const QString &section, const QString &key);
    // Deletes every key of keys that is there, with one write of the file.
    bool deleteKeys(const QString &section, const QStringList &keys);
    bool eraseSection(const QString &section);

private:
    struct Line {
        QByteArray raw;      // the line as on disk, without its line end
        QByteArray section;  // lower-case name when this line opens a section
        QByteArray key;      // lower-case key when this is a key line
        qsizetype valueStart = -1;
    };
    struct Parsed {
        QList<Line> lines;
        bool crlf = true;
        // How the text is stored on disk: Windows-1250 bytes, or (utf8) lines held as UTF-8
        // and written back in charset with mark in front.
        bool utf8 = false;
        int charset = 0;  // a ru4::Charset
        QByteArray mark;
    };

    const Parsed &parsed() const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    bool store(const Parsed &p);
    static QByteArray bytes(const Parsed &p, const QString &text);
    static QString text(const Parsed &p, const QByteArray &bytes);
    static QByteArray lowerKey(const Parsed &p, const QString &s);
    // Index of the key line in the section, or -1; sectionLine gets the header's index or -1,
    // sectionEnd the index after the section's last key line.
    qsizetype find(const Parsed &p, const QByteArray &section, const QByteArray &key, qsizetype *sectionLine,
                   qsizetype *sectionEnd) const;

    QString path_;
    IniText textMode_;
    ReadObserver observer_;
    mutable Parsed cache_;
    mutable QDateTime cachedTime_;
    mutable qint64 cachedSize_ = -2;
};

}  // namespace ru4
