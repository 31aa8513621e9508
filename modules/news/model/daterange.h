// The range of a chart news request: from, the earlier time, and to.
#pragma once

#include <QDateTime>

namespace fx_news {

struct DateRange
{
    QDateTime from;
    QDateTime to;

    DateRange() = default;
    DateRange(const QDateTime& from_, const QDateTime& to_) : from(from_), to(to_) {}
    // An addition that needs no download ends before it starts.
    bool isEmpty() const { return to < from; }
};

} // namespace fx_news
