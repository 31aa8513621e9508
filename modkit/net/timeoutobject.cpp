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

TimeoutObject::TimeoutObject() : m_length(0), m_stamp(elapsedSeconds()), m_enabled(false), m_oneShot(false)
{
}

TimeoutObject::TimeoutObject(uint32_t length, bool enabled, bool oneShot)
    : m_length(length), m_stamp(elapsedSeconds()), m_enabled(enabled && length != 0), m_oneShot(oneShot)
{
}

void TimeoutObject::enable()
{
    if (m_length != 0)
        m_enabled = true;
}

void TimeoutObject::makeTimeStamp()
{
    m_stamp = elapsedSeconds();
}

bool TimeoutObject::checkTimeout()
{
    if (!m_enabled)
        return false;
    const int64_t now = elapsedSeconds();
    if (now - int64_t(m_length) < m_stamp)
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
    // checkTimeout compares whole seconds: it turns true as the clock enters
    // the second stamp + length.
    const int64_t due = (m_stamp + int64_t(m_length)) * 1000;
    const int64_t left = due - elapsedMs();
    return left > 0 ? left : 0;
}

} // namespace fx_common
