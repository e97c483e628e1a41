#include "proofing/word_list.h"

#include "platform/codepage/codepage.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <QSaveFile>

namespace ru4::proofing {

namespace {

QString cannotCreate(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

}  // namespace

WordList::WordList(std::shared_ptr<const Collation> collation) : collation_(std::move(collation)) {}

QByteArray WordList::initialFileBytes() { return QByteArrayLiteral("\r\nQV\r\n"); }

void WordList::load(const QString &path) {
    // Only a regular file is read: a device or a pipe named as a list never ends or blocks.
    QFile file;
    QString problem;
    if (!files::openRegularFile(file, path, &problem))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, problem));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    setFileBytes(bytes);
}

void WordList::setFileBytes(const QByteArray &bytes) {
    byKey_.clear();
    keys_.clear();
    const QString text = codepage::fromAnsi(bytes);
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        insert(text.mid(start, end - start));
        if (end < size && text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
}

void WordList::insert(QString word) {
    std::string key;
    collation_->key(word, key);
    // A multimap puts a key equal to others after them.
    const auto it = byKey_.emplace(std::move(key), std::move(word));
    keys_.insert(std::string_view(it->first));
}

bool WordList::contains(QStringView word) const {
    collation_->key(word, scratch_);
    return keys_.find(std::string_view(scratch_)) != keys_.end();
}

void WordList::add(const QString &word) {
    insert(codepage::representable(word) ? word : codepage::fromAnsi(codepage::toAnsi(word)));
}

QStringList WordList::words() const {
    QStringList out;
    out.reserve(size());
    for (const auto &[key, word] : byKey_)
        out << word;
    return out;
}

QByteArray WordList::fileBytes() const {
    QByteArray out;
    qsizetype total = 0;
    for (const auto &[key, word] : byKey_)
        total += word.size() + 2;
    out.reserve(total);
    for (const auto &[key, word] : byKey_) {
        out += codepage::toAnsi(word);
        out += "\r\n";
    }
    return out;
}

void WordList::save(const QString &path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(cannotCreate(path, file.errorString()));
    const QByteArray bytes = fileBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(cannotCreate(path, file.errorString()));
}

void WordList::loadOrCreate(const QString &path) {
    if (!QFile::exists(path)) {
        QSaveFile file(path);
        const QByteArray bytes = initialFileBytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Error(cannotCreate(path, file.errorString()));
    }
    load(path);
}

}  // namespace ru4::proofing
