#include "finder/finder_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

using ru4::finder::TimeTexts;

namespace {

// Sets the process's time zone for the time of a test.
class LocalZone {
public:
    explicit LocalZone(const char *zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone() {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

QByteArray expected(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

// Times around the changes of offset of each zone, second by second, in order, backwards and
// in jumps, as the files of a folder come.
TEST(FinderTimeTexts, SameAsAFullConversionAcrossOffsetChanges) {
    const struct {
        const char *zone;
        qint64 around;  // a change of offset
    } zones[] = {
        {"UTC", 1700000000},
        {"Europe/Prague", 1711846800},    // 2024-03-31 01:00 UTC, summer time begins
        {"Europe/Prague", 1729990800},    // 2024-10-27 01:00 UTC, summer time ends
        {"Asia/Kolkata", 1600000000},     // half an hour off UTC
        {"Africa/Monrovia", 63593070},    // 1972-01-07: from -0:44:30 to UTC
        {"America/New_York", -1633280400}, // 1918-03-31, and a time before 1970
    };
    for (const auto &z : zones) {
        const LocalZone zone(z.zone);
        std::vector<qint64> times;
        for (qint64 t = z.around - 200; t <= z.around + 200; ++t)
            times.push_back(t);
        for (qint64 t = z.around + 200; t >= z.around - 200; t -= 7)
            times.push_back(t);
        for (qint64 step : {3600, 86400 * 31, 59, 61})
            for (int i = -20; i <= 20; ++i)
                times.push_back(z.around + i * step);
        TimeTexts texts;
        for (const qint64 t : times)
            ASSERT_EQ(texts.text(t), expected(t)) << z.zone << " at " << t;
    }
}

}  // namespace
