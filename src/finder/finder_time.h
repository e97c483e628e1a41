#pragma once
// Times of found files as the finder prints them: "yyyy-MM-dd HH:mm:ss" in local time.
// Converting to local time is the costliest part of printing a row, and the files of a folder
// are mostly changed within the same few minutes: the text of a minute is kept and only the
// seconds are put in again, while the local offset from UTC stays the same through it.

#include <QByteArray>
#include <QtGlobal>

#include <limits>

namespace ru4::finder {

class TimeTexts {
public:
    // The local time of secondsSinceEpoch as "yyyy-MM-dd HH:mm:ss" (Latin-1).
    const QByteArray &text(qint64 secondsSinceEpoch);

private:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 minute_ = kNone;     // the UTC minute (seconds / 60, rounded down) of the kept text
    bool steady_ = false;       // the local offset is the same all through that minute
    int firstSecond_ = 0;       // the local seconds at the minute's start
    QByteArray text_;
};

}  // namespace ru4::finder
