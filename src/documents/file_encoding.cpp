#include "documents/file_encoding.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <cstdio>

namespace ru4 {

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Decodes a byte stream block by block; sequences split between blocks are carried over.
class BlockDecoder {
public:
    explicit BlockDecoder(TextEncoding source) : source_(source) {
        if (source == TextEncoding::Utf8)
            decoder_ = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        else if (source == TextEncoding::Utf16)
            decoder_ = QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    }
    QString decode(const QByteArray &block) {
        if (source_ == TextEncoding::Ansi)
            return codepage::fromAnsi(block);
        return decoder_.decode(block);
    }
    QString finish() {
        if (source_ == TextEncoding::Ansi)
            return {};
        return decoder_.decode(QByteArrayView());
    }

private:
    TextEncoding source_;
    QStringDecoder decoder_;
};

class BlockEncoder {
public:
    explicit BlockEncoder(TextEncoding target) : target_(target) {
        if (target == TextEncoding::Utf8)
            encoder_ = QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        else if (target == TextEncoding::Utf16)
            encoder_ = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    }
    QByteArray encode(const QString &text) {
        if (target_ == TextEncoding::Ansi)
            return codepage::toAnsi(text);
        return encoder_.encode(text);
    }

private:
    TextEncoding target_;
    QStringEncoder encoder_;
};

// Copies the text of source into target re-encoded, after target's mark.
void copyText(QFile &source, QIODevice &target, const QString &sourcePath, const QString &targetName,
              TextEncoding to) {
    const QByteArray head = source.peek(3);
    int bom = 0;
    const TextEncoding from = detectEncoding(head, &bom);
    source.skip(bom);
    BlockDecoder decoder(from);
    BlockEncoder encoder(to);
    auto put = [&](const QByteArray &bytes) {
        if (!bytes.isEmpty() && target.write(bytes) != bytes.size())
            throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(shown(targetName), target.errorString()));
    };
    put(byteOrderMark(to));
    constexpr qint64 kBlock = 4096 * 16;
    QString pending;  // a high surrogate waiting for its pair
    while (true) {
        const QByteArray block = source.read(kBlock);
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError || !source.atEnd())
                throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(shown(sourcePath), source.errorString()));
            break;
        }
        QString text = pending + decoder.decode(block);
        pending.clear();
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            pending = text.back();
            text.chop(1);
        }
        put(encoder.encode(text));
    }
    put(encoder.encode(pending + decoder.finish()));
}

}  // namespace

TextEncoding detectEncoding(const QByteArray &head, int *bomLength) {
    int length = 0;
    TextEncoding e = TextEncoding::Ansi;
    if (head.startsWith("\xEF\xBB\xBF")) {
        e = TextEncoding::Utf8;
        length = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        e = TextEncoding::Utf16;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return e;
}

QByteArray byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::Utf16: return QByteArray("\xFF\xFE", 2);
    case TextEncoding::Ansi: break;
    }
    return {};
}

std::optional<ByteOrderMark> byteOrderMarkOf(const QByteArray &data) {
    if (data.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark{QStringConverter::Utf8, 3};
    if (data.startsWith("\xFF\xFE"))
        return ByteOrderMark{QStringConverter::Utf16LE, 2};
    if (data.startsWith("\xFE\xFF"))
        return ByteOrderMark{QStringConverter::Utf16BE, 2};
    return std::nullopt;
}

std::optional<QString> decodeByByteOrderMark(const QByteArray &data) {
    const std::optional<ByteOrderMark> mark = byteOrderMarkOf(data);
    if (!mark)
        return std::nullopt;
    QStringDecoder decoder(mark->encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data).sliced(mark->length));
}

std::optional<TextEncoding> encodingByName(const QString &name) {
    const QString n = name.toLower();
    if (n == QLatin1String("ansi"))
        return TextEncoding::Ansi;
    if (n == QLatin1String("utf8") || n == QLatin1String("utf-8"))
        return TextEncoding::Utf8;
    if (n == QLatin1String("utf16") || n == QLatin1String("utf-16"))
        return TextEncoding::Utf16;
    return std::nullopt;
}

void ConvertFileEncoding(const QString &path, TextEncoding target) {
    const QFileInfo info(path);
    if (info.isDir())
        throw Error(QStringLiteral("Cannot open file \"%1\". It is a folder.").arg(shown(path)));
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(shown(path), source.errorString()));
    if (!info.isWritable())
        throw Error(QStringLiteral("Cannot create file \"%1\". Access is denied.").arg(shown(path)));

    // The copy goes to a temporary file beside the original, which then replaces it in one
    // step (keeping its permissions). Where that folder takes no new files, the temporary file
    // goes to the system's temporary folder and is copied over the original afterwards.
    QSaveFile beside(path);
    if (beside.open(QIODevice::WriteOnly)) {
        copyText(source, beside, path, path, target);
        source.close();
        if (!beside.commit())
            throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(shown(path), beside.errorString()));
        return;
    }
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("ru4-XXXXXX.tmp")));
    if (!temporary.open())
        throw Error(QStringLiteral("Cannot create a temporary file. %1").arg(temporary.errorString()));
    copyText(source, temporary, path, temporary.fileName(), target);
    source.close();
    if (!temporary.flush() || !temporary.seek(0))
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(shown(temporary.fileName()), temporary.errorString()));
    QFile original(path);
    if (!original.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(shown(path), original.errorString()));
    while (!temporary.atEnd()) {
        const QByteArray block = temporary.read(1 << 16);
        if (block.isEmpty() || original.write(block) != block.size())
            throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(shown(path), original.errorString()));
    }
    if (!original.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(shown(path), original.errorString()));
}

}  // namespace ru4
