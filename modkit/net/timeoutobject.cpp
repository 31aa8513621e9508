#include "modkit/net/timeoutobject.h"

#include "modkit/net/nettimings.h"

namespace fx_common {

NetTimings& netTimings()
{
    static NetTimings timings;
    return timings;
}

time_t netNow()
{
    return wallSeconds();
}

TimeoutObject::TimeoutObject() : m_length(0), m_stamp(elapsedMs()), m_enabled(false), m_oneShot(false)
{
}

TimeoutObject::TimeoutObject(uint32_t length, bool enabled, bool oneShot)
    : m_length(length), m_stamp(elapsedMs()), m_enabled(enabled && length != 0), m_oneShot(oneShot)
{
}

void TimeoutObject::enable()
{
    if (m_length != 0)
        m_enabled = true;
}

void TimeoutObject::makeTimeStamp()
{
    m_stamp = elapsedMs();
}

bool TimeoutObject::checkTimeout()
{
    if (!m_enabled)
        return false;
    // To the millisecond: whole seconds would let a time-out run out up to a
    // second early, when it was stamped late in one second.
    if (elapsedMs() - m_stamp < int64_t(m_length) * 1000)
        return false;
    if (m_oneShot)
        m_enabled = false;
    return true;
}

} // namespace fx_common

namespace fx_common {

int64_t TimeoutObject::msUntilDue() const
{
    if (!m_enabled)
        return kNever;
    const int64_t due = m_stamp + int64_t(m_length) * 1000;
    const int64_t left = due - elapsedMs();
    return left > 0 ? left : 0;
}

} // namespace fx_common
