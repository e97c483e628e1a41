#pragma once
// Comparison of words as the word lists need it: the user's locale, letter case ignored,
// accents not (ICU collation at secondary strength). Words that compare equal have equal
// collation keys, so a set of keys answers a look-up in one hash probe.

#include <QString>
#include <QStringView>

#include <memory>
#include <string>

struct UCollator;

namespace ru4::proofing {

class Collation {
public:
    // locale: an ICU locale name ("cs_CZ"); empty for the root collation.
    explicit Collation(const QString &locale);
    ~Collation();
    Collation(const Collation &) = delete;
    Collation &operator=(const Collation &) = delete;

    // The locale of the user's environment; the C locale gives the root collation (ICU's own
    // "POSIX" tailoring would tell letter case apart).
    static QString userLocale();
    // One shared collation for the user's locale.
    static std::shared_ptr<const Collation> forUser();

    // The collation key of text into out (replacing its content, reusing its storage).
    void key(QStringView text, std::string &out) const;
    std::string key(QStringView text) const {
        std::string k;
        key(text, k);
        return k;
    }
    // <0, 0, >0 as a compares to b.
    int compare(QStringView a, QStringView b) const;

private:
    UCollator *collator_ = nullptr;
};

}  // namespace ru4::proofing
