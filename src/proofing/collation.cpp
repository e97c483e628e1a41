/*
 * Wraps an ICU collator at secondary strength for one locale and hands out one shared instance per
 * user locale. key writes binary sort keys into a caller's buffer and reuses its capacity, while
 * compare orders two strings directly.
 */
#include "proofing/collation.h"

#include "platform/error/error.h"

#include <QLocale>
#include <QMutex>

#include <unicode/ucol.h>

namespace ru4::proofing {

Collation::Collation(const QString &locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale.toLatin1().constData(), &status);
    // A locale that ICU rejects falls back to the root collation, so an error is thrown only when
    // that also fails.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
    }
    if (U_FAILURE(status) || !collator_)
        throw Error(ErrorKey::NoCollation, locale);
    ucol_setStrength(collator_, UCOL_SECONDARY);
}

Collation::~Collation() { ucol_close(collator_); }

QString Collation::userLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return {};
    return system.name();
}

std::shared_ptr<const Collation> Collation::forUser() {
    static QMutex mutex;
    // Only a weak pointer is held, so the collation lives while some caller keeps it. A call after
    // all callers have let go, or after the user's locale has changed, builds a new one.
    static std::weak_ptr<const Collation> shared;
    static QString sharedLocale;
    const QMutexLocker lock(&mutex);
    const QString locale = userLocale();
    std::shared_ptr<const Collation> c = shared.lock();
    if (!c || sharedLocale != locale) {
        c = std::make_shared<const Collation>(locale);
        shared = c;
        sharedLocale = locale;
    }
    return c;
}

void Collation::key(QStringView text, std::string &out) const {
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    if (out.capacity() < 64)
        out.reserve(64);
    // Growing to the full capacity lets ICU write into storage that is already reserved. The
    // returned length counts the trailing zero. Example: a 100-byte key into 64 bytes returns 100;
    // the buffer is resized and filled again, and 99 bytes remain.
    out.resize(out.capacity());
    int32_t needed = ucol_getSortKey(collator_, src, length, reinterpret_cast<uint8_t *>(out.data()),
                                     static_cast<int32_t>(out.size()));
    if (needed > static_cast<int32_t>(out.size())) {
        out.resize(needed);
        needed = ucol_getSortKey(collator_, src, length, reinterpret_cast<uint8_t *>(out.data()),
                                 static_cast<int32_t>(out.size()));
    }
    // The key ends in a zero byte, which is left out.
    out.resize(needed > 0 ? needed - 1 : 0);
}

int Collation::compare(QStringView a, QStringView b) const {
    // The lengths are passed explicitly, so neither view needs to end in a zero.
    return ucol_strcoll(collator_, reinterpret_cast<const UChar *>(a.utf16()), static_cast<int32_t>(a.size()),
                        reinterpret_cast<const UChar *>(b.utf16()), static_cast<int32_t>(b.size()));
}

}  // namespace ru4::proofing
