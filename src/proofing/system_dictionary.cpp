/*
 * Wraps a Hunspell dictionary found on disk for one word-list code, and answers spelling questions
 * about UTF-16 words. open maps the code to a dictionary name and looks for a folder that holds
 * both its .aff and .dic files. It then opens an ICU converter for the dictionary's declared
 * encoding. accepts and suggestions encode each word through that converter into scratch_ before
 * asking Hunspell, and suggestions are decoded back. accepts keeps answers per word in a cache
 * that is cleared as a whole once it reaches its bound.
 */
#include "proofing/system_dictionary.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <hunspell.hxx>
#include <unicode/ucnv.h>

namespace ru4::proofing {

namespace {

struct CodeName {
    const char *code;
    const char *name;
};

// The word list codes of the checker and the dictionaries they stand for.
constexpr CodeName kTable[] = {
    {"bg", "bg_BG"}, {"bp", "pt_BR"}, {"cz", "cs_CZ"}, {"da", "da_DK"}, {"de", "de_DE"}, {"en", "en_US"},
    {"es", "es_ES"}, {"fr", "fr_FR"}, {"gr", "el_GR"}, {"hu", "hu_HU"}, {"id", "id_ID"}, {"it", "it_IT"},
    {"po", "pl_PL"}, {"pt", "pt_PT"}, {"ro", "ro_RO"}, {"ru", "ru_RU"}, {"sk", "sk_SK"}, {"sv", "sv_SE"},
};

// Keeps a cache of answers from growing without end on huge documents.
constexpr qsizetype kMaxAnswers = 1 << 20;

}  // namespace

SystemDictionary::~SystemDictionary() {
    if (converter_)
        ucnv_close(converter_);
}

QStringList SystemDictionary::defaultFolders() {
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

// A code that is not in the table gives an empty name; find then tries the code itself as a
// dictionary name.
QString SystemDictionary::tableName(const QString &code) {
    for (const CodeName &c : kTable)
        if (code == QLatin1String(c.code))
            return QString::fromLatin1(c.name);
    return {};
}

QString SystemDictionary::find(const QString &code, const QStringList &folders) {
    QString name = tableName(code);
    if (name.isEmpty()) {
        // Only a plain dictionary name is looked up, never a path.
        static const QRegularExpression plainName(QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?$"));
        if (!plainName.match(code).hasMatch())
            return {};
        name = code;
    }
    // Folders are tried in order; the first one holding both files wins, and the .aff path is
    // returned.
    for (const QString &folder : folders) {
        const QString aff = folder + u'/' + name + QStringLiteral(".aff");
        if (QFileInfo(aff).isFile() && QFileInfo(folder + u'/' + name + QStringLiteral(".dic")).isFile())
            return aff;
    }
    return {};
}

std::unique_ptr<SystemDictionary> SystemDictionary::open(const QString &code, const QStringList &folders) {
    const QString aff = find(code, folders);
    if (aff.isEmpty())
        return nullptr;
    // The .dic path is the .aff path with its four-character ".aff" ending swapped out.
    const QString dic = aff.left(aff.size() - 4) + QStringLiteral(".dic");
    std::unique_ptr<SystemDictionary> d(new SystemDictionary);
    d->name_ = QFileInfo(aff).completeBaseName();
    d->hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    std::string encoding = d->hunspell_->get_dict_encoding();
    // A dictionary that declares no encoding is read as ISO8859-1.
    if (encoding.empty())
        encoding = "ISO8859-1";
    UErrorCode status = U_ZERO_ERROR;
    d->converter_ = ucnv_open(encoding.c_str(), &status);
    // With no converter, open gives nullptr, just as when no dictionary is installed.
    if (U_FAILURE(status) || !d->converter_)
        return nullptr;
    // A character the dictionary's encoding lacks makes the word unknown instead of turning
    // into a substitute that might spell another word.
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(d->converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return d;
}

bool SystemDictionary::encode(QStringView word, std::string &out) const {
    const auto *src = reinterpret_cast<const UChar *>(word.utf16());
    const auto length = static_cast<int32_t>(word.size());
    // Room for four bytes per UTF-16 unit plus 8 more; a 10-unit word gets 48 bytes.
    out.resize(static_cast<size_t>(length) * 4 + 8);
    UErrorCode status = U_ZERO_ERROR;
    // The converter is reset so that state left by an earlier conversion does not affect this
    // word.
    ucnv_resetFromUnicode(converter_);
    const int32_t n = ucnv_fromUChars(converter_, out.data(), static_cast<int32_t>(out.size()), src, length, &status);
    // With the stop callback set in open, a character the encoding lacks fails here, and accepts
    // then counts the word as unknown.
    if (U_FAILURE(status))
        return false;
    out.resize(n);
    return true;
}

QString SystemDictionary::decode(const std::string &bytes) const {
    QString out(static_cast<qsizetype>(bytes.size()) + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter_);
    const int32_t n = ucnv_toUChars(converter_, reinterpret_cast<UChar *>(out.data()), static_cast<int32_t>(out.size()),
                                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.truncate(n);
    return out;
}

bool SystemDictionary::accepts(QStringView word) {
    // An empty word is never accepted and never cached.
    if (word.isEmpty())
        return false;
    const QString key = word.toString();
    if (const auto it = answers_.constFind(key); it != answers_.constEnd())
        return *it;
    // A word that cannot be encoded is cached as unknown, just like one Hunspell rejects.
    const bool known = encode(word, scratch_) && hunspell_->spell(scratch_);
    // Example: with 1,048,576 answers stored, the next new word clears the whole cache before its
    // own answer goes in.
    if (answers_.size() >= kMaxAnswers)
        answers_.clear();
    answers_.insert(key, known);
    return known;
}

QStringList SystemDictionary::suggestions(const QString &word) {
    QStringList out;
    if (word.isEmpty() || !encode(word, scratch_))
        return out;
    for (const std::string &s : hunspell_->suggest(scratch_)) {
        const QString text = decode(s);
        // A suggestion that fails to decode comes back empty and is left out.
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

}  // namespace ru4::proofing
