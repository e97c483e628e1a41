#pragma once
// The system's spelling dictionaries (Hunspell, from the distribution's hunspell-* packages) as
// a further source of known words and of suggestions for the spelling checker.
//
// A word list code names a dictionary through a fixed table (cz -> cs_CZ, sk -> sk_SK,
// en -> en_US, ...); a code that is itself the name of an installed dictionary ("en_GB")
// names that one.

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class Hunspell;
struct UConverter;

namespace ru4::proofing {

class SystemDictionary {
public:
    ~SystemDictionary();

    // Where the distribution puts its dictionaries.
    static QStringList defaultFolders();
    // The dictionary name a code maps to by the table; empty when the table has none.
    static QString tableName(const QString &code);
    // The .aff path of the dictionary for code in folders, or an empty string.
    static QString find(const QString &code, const QStringList &folders = defaultFolders());
    // The dictionary for code, or nullptr when none is installed.
    static std::unique_ptr<SystemDictionary> open(const QString &code,
                                                  const QStringList &folders = defaultFolders());

    const QString &name() const { return name_; }  // "cs_CZ"

    // True when the dictionary knows word. Answers are remembered.
    bool accepts(QStringView word);
    // Hunspell's suggestions for word, best first.
    QStringList suggestions(const QString &word);

private:
    SystemDictionary() = default;
    bool encode(QStringView word, std::string &out) const;
    QString decode(const std::string &bytes) const;

    QString name_;
    std::unique_ptr<Hunspell> hunspell_;
    UConverter *converter_ = nullptr;  // the dictionary's encoding
    QHash<QString, bool> answers_;
    std::string scratch_;
};

}  // namespace ru4::proofing
