#include "finder/finder_time.h"

#include <QDateTime>

namespace ru4::finder {

namespace {
QByteArray localText(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}
}  // namespace

const QByteArray &TimeTexts::text(qint64 seconds) {
    // Rounded down also before 1970.
    const qint64 minute = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    const qint64 start = minute * 60;
    if (minute != minute_) {
        minute_ = minute;
        const QDateTime first = QDateTime::fromSecsSinceEpoch(start);
        const QDateTime last = QDateTime::fromSecsSinceEpoch(start + 59);
        // Offsets change at most once in a minute and never back within it: equal offsets at
        // both ends hold for every second between.
        steady_ = first.isValid() && first.offsetFromUtc() == last.offsetFromUtc();
        firstSecond_ = first.time().second();
        if (steady_) {
            text_ = localText(start);
            steady_ = text_.size() >= 2;
        }
    }
    const int second = firstSecond_ + int(seconds - start);
    if (!steady_ || second >= 60) {
        // A change of offset within the minute, or an offset in odd seconds that carries the
        // time over into the next local minute: converted in full.
        minute_ = kNone;
        text_ = localText(seconds);
        return text_;
    }
    char *digits = text_.data() + text_.size() - 2;
    digits[0] = char('0' + second / 10);
    digits[1] = char('0' + second % 10);
    return text_;
}

}  // namespace ru4::finder
