#include "documents/file_encoding.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/plain_text.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <cstdio>

namespace ru4 {

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Encodes text block by block into a re-encoding target.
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

enum class Copied { Whole, TargetCannotHold };

// Copies the text of source into target re-encoded, after target's mark. The source is decoded
// by the plain-text rule as it is read (PlainTextDecoder); where the decoder finds that it is
// Windows-1250 after all, the copy starts again. An ANSI target stops at the first block that
// Windows-1250 cannot hold, before writing it.
Copied copyText(QFile &source, QFileDevice &target, const QString &sourcePath, const QString &targetName,
                TextEncoding to) {
    auto put = [&](const QByteArray &bytes) {
        if (!bytes.isEmpty() && !files::writeAll(target, bytes))
            throw Error(ErrorKey::CannotWriteFile, shown(targetName), target.errorString());
    };
    auto rewind = [&](qint64 from) {
        if (!source.seek(from))
            throw Error(ErrorKey::CannotReadFile, shown(sourcePath), source.errorString());
        if (!target.seek(0) || !target.resize(0))
            throw Error(ErrorKey::CannotWriteFile, shown(targetName), target.errorString());
        put(byteOrderMark(to));
    };
    PlainTextDecoder decoder(source.peek(3));
    rewind(decoder.markLength());
    std::optional<BlockEncoder> encoder(std::in_place, to);
    constexpr qint64 kBlock = 4096 * 16;
    QByteArray carry;  // the start of a sequence that the last block cut off
    QString text;
    while (true) {
        const QByteArray block = source.read(kBlock);
        if (block.isEmpty() && (source.error() != QFileDevice::NoError || !source.atEnd()))
            throw Error(ErrorKey::CannotReadFile, shown(sourcePath), source.errorString());
        const QByteArray bytes = carry + block;
        const bool last = source.atEnd();
        text.resize(PlainTextDecoder::room(bytes.size()));
        const PlainTextDecoder::Step step = decoder.decode(bytes, last, text.data());
        if (step.startAgain) {
            rewind(decoder.markLength());
            encoder.emplace(to);
            carry.clear();
            continue;
        }
        carry = bytes.mid(step.bytes);
        text.truncate(step.units);
        if (to == TextEncoding::Ansi && !codepage::representable(text))
            return Copied::TargetCannotHold;
        put(encoder->encode(text));
        if (last)
            return Copied::Whole;
    }
}

// Re-encodes into a target device; an ANSI target that cannot hold the text is written as
// UTF-8 when writeUtf8Instead agrees. The encoding written, or std::nullopt (nothing written).
std::optional<TextEncoding> copyInto(QFile &source, QFileDevice &target, const QString &sourcePath,
                                     const QString &targetName, TextEncoding to,
                                     const std::function<bool()> &writeUtf8Instead) {
    if (copyText(source, target, sourcePath, targetName, to) == Copied::Whole)
        return to;
    if (writeUtf8Instead && !writeUtf8Instead())
        return std::nullopt;
    copyText(source, target, sourcePath, targetName, TextEncoding::Utf8);
    return TextEncoding::Utf8;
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

std::optional<TextEncoding> ConvertFileEncoding(const QString &path, TextEncoding target,
                                                const std::function<bool()> &writeUtf8Instead) {
    const QFileInfo info(path);
    if (info.isDir())
        throw Error(ErrorKey::CannotOpenFile, shown(path), Error(ErrorKey::ItIsAFolder));
    // Only a regular file is read and replaced: a pipe would block, a device never end.
    QFile source;
    ErrorArgument problem;
    if (!files::openRegularFile(source, path, &problem))
        throw Error(ErrorKey::CannotOpenFile, shown(path), problem);
    if (!info.isWritable())
        throw Error(ErrorKey::CannotCreateFile, shown(path), Error(ErrorKey::AccessDenied));

    // The copy goes to a temporary file beside the original, which then replaces it in one
    // step (keeping its permissions). Where that folder takes no new files, the temporary file
    // goes to the system's temporary folder and is copied over the original afterwards.
    QSaveFile beside(path);
    if (beside.open(QIODevice::WriteOnly)) {
        const std::optional<TextEncoding> written = copyInto(source, beside, path, path, target, writeUtf8Instead);
        source.close();
        if (!written) {
            beside.cancelWriting();
            return std::nullopt;
        }
        if (!beside.flush() || !beside.commit())
            throw Error(ErrorKey::CannotWriteFile, shown(path), beside.errorString());
        return written;
    }
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("ru4-XXXXXX.tmp")));
    if (!temporary.open())
        throw Error(ErrorKey::TempFile, temporary.errorString());
    const std::optional<TextEncoding> written =
        copyInto(source, temporary, path, temporary.fileName(), target, writeUtf8Instead);
    source.close();
    if (!written)
        return std::nullopt;
    if (!temporary.flush() || !temporary.seek(0))
        throw Error(ErrorKey::CannotWriteFile, shown(temporary.fileName()), temporary.errorString());
    QFile original(path);
    if (!original.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(ErrorKey::CannotCreateFile, shown(path), original.errorString());
    while (!temporary.atEnd()) {
        const QByteArray block = temporary.read(1 << 16);
        if (block.isEmpty() || original.write(block) != block.size())
            throw Error(ErrorKey::CannotWriteFile, shown(path), original.errorString());
    }
    if (!original.flush())
        throw Error(ErrorKey::CannotWriteFile, shown(path), original.errorString());
    return written;
}

}  // namespace ru4
