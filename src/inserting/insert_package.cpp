/*
 * Writes and reads the OLE 1 object stream of class Package; all its integers are little-endian.
 * packageObjectData builds the native data first, then wraps it in the object header. Reading uses
 * a bounds-checked Cursor: readHeader takes the class and native data, then readPackageObjectData
 * parses the native data. embeddedObjects scans a document's picture formats for object data and
 * decodes each one found.
 */
#include "inserting/insert_package.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/textformat/text_properties.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include <QtEndian>

namespace ru4 {

namespace {

// Both are written as the first two words. readHeader checks the format but not the version.
constexpr quint32 kOleVersion = 0x0501;
constexpr quint32 kFormatEmbedded = 2;
constexpr char kPackageClass[] = "Package";
// Package data of more than this is refused when read; a document holds no larger file.
constexpr qsizetype kMaxPackagedFile = 1024LL * 1024 * 1024;

void putU16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putU32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// ANSI text with its terminating zero; a zero inside the text would end it early, so none is kept.
QByteArray ansiz(const QString &text) {
    QByteArray bytes = codepage::toAnsi(text);
    bytes.replace('\0', "");
    bytes.append('\0');
    return bytes;
}

// Reads forward through a byte array; every read checks the bytes are there.
class Cursor {
public:
    explicit Cursor(const QByteArray &data) : data_(data) {}
    bool u16(quint16 &v) {
        if (left() < 2)
            return false;
        v = qFromLittleEndian<quint16>(data_.constData() + pos_);
        pos_ += 2;
        return true;
    }
    bool u32(quint32 &v) {
        if (left() < 4)
            return false;
        v = qFromLittleEndian<quint32>(data_.constData() + pos_);
        pos_ += 4;
        return true;
    }
    bool bytes(qsizetype n, QByteArray &out) {
        if (n < 0 || left() < n)
            return false;
        out = data_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    bool zstring(QByteArray &out) {
        // Fails when no zero follows, so the read stays inside the data.
        const qsizetype end = data_.indexOf('\0', pos_);
        if (end < 0)
            return false;
        out = data_.mid(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }
    // A length-prefixed ANSI string whose length counts its terminating zero.
    bool lengthPrefixed(QByteArray &out) {
        quint32 n = 0;
        if (!u32(n) || !bytes(n, out))
            return false;
        const qsizetype zero = out.indexOf('\0');
        if (zero >= 0)
            out.truncate(zero);
        return true;
    }
    qsizetype left() const { return data_.size() - pos_; }

private:
    const QByteArray &data_;
    qsizetype pos_ = 0;
};

struct OleHeader {
    QByteArray className;
    QByteArray native;
};

std::optional<OleHeader> readHeader(const QByteArray &data) {
    Cursor c(data);
    quint32 version = 0, format = 0;
    OleHeader h;
    QByteArray topic, item;
    // Topic and item are read only to reach the native data. Anything after the native data, such
    // as the presentation, is not read.
    if (!c.u32(version) || !c.u32(format) || format != kFormatEmbedded || !c.lengthPrefixed(h.className) ||
        !c.lengthPrefixed(topic) || !c.lengthPrefixed(item))
        return std::nullopt;
    quint32 size = 0;
    if (!c.u32(size) || !c.bytes(size, h.native))
        return std::nullopt;
    return h;
}

}  // namespace

QByteArray packageObjectData(const PackagedFile &file) {
    QByteArray native;
    // The package native data begins with the 0x0002 word.
    putU16(native, 2);
    native.append(ansiz(file.label));
    native.append(ansiz(file.originalPath));
    putU16(native, 0);
    putU16(native, 3);  // an embedded file
    // The temporary path is written as the original path again, with its length counting the
    // terminating zero.
    const QByteArray temp = ansiz(file.originalPath);
    putU32(native, static_cast<quint32>(temp.size()));
    native.append(temp);
    putU32(native, static_cast<quint32>(file.contents.size()));
    native.append(file.contents);

    QByteArray out;
    putU32(out, kOleVersion);
    putU32(out, kFormatEmbedded);
    // sizeof includes the terminating zero (8 bytes), matching lengthPrefixed, which counts it.
    putU32(out, sizeof kPackageClass);
    out.append(kPackageClass, sizeof kPackageClass);
    // Zero lengths mean an empty topic and item, with no bytes following them.
    putU32(out, 0);  // topic
    putU32(out, 0);  // item
    putU32(out, static_cast<quint32>(native.size()));
    out.append(native);
    putU32(out, kOleVersion);  // no presentation of its own: the document's picture shows it
    putU32(out, 0);
    return out;
}

std::optional<PackagedFile> readPackageObjectData(const QByteArray &objectData) {
    const auto header = readHeader(objectData);
    if (!header || header->className != kPackageClass)
        return std::nullopt;
    Cursor c(header->native);
    quint16 signature = 0, reserved = 0, kind = 0;
    QByteArray label, original, temp, contents;
    quint32 tempLength = 0, size = 0;
    // Only kind 3, an embedded file, is accepted. A size over 1 GiB is refused before any bytes
    // are copied. Any UTF-16 texts after the contents are ignored, as are the signature, reserved
    // word and temporary path.
    if (!c.u16(signature) || !c.zstring(label) || !c.zstring(original) || !c.u16(reserved) || !c.u16(kind) ||
        kind != 3 || !c.u32(tempLength) || !c.bytes(tempLength, temp) || !c.u32(size) ||
        static_cast<qsizetype>(size) > kMaxPackagedFile || !c.bytes(size, contents))
        return std::nullopt;
    return PackagedFile{codepage::fromAnsi(label), codepage::fromAnsi(original), contents};
}

QString objectClassOf(const QByteArray &objectData) {
    const auto header = readHeader(objectData);
    return header ? QString::fromLatin1(header->className) : QString();
}

// Every fragment of every block is checked. A fragment counts only when it has an image format and
// non-empty object data. The class comes from the format's property, or else from parsing the
// data.
QList<EmbeddedObject> embeddedObjects(const QTextDocument &document) {
    QList<EmbeddedObject> found;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QByteArray data = f.property(text::ObjectDataProperty).toByteArray();
            if (!f.isImageFormat() || data.isEmpty())
                continue;
            EmbeddedObject object;
            object.className = f.stringProperty(text::ObjectClassProperty);
            if (object.className.isEmpty())
                object.className = objectClassOf(data);
            object.data = data;
            object.file = readPackageObjectData(data);
            // A fragment of several equal pictures holds as many objects.
            for (int i = 0; i < it.fragment().length(); ++i) {
                object.position = it.fragment().position() + i;
                found << object;
            }
        }
    }
    return found;
}

// The copy is written by files::replaceFile.
void writePackagedFile(const PackagedFile &file, const QString &path) { files::replaceFile(path, file.contents); }

}  // namespace ru4
