#include "modkit/net/timeoutobject.h"

#include "modkit/net/nettimings.h"

#include <chrono>

namespace fx_common {

NetTimings& netTimings()
{
    static NetTimings timings;
    return timings;
}

time_t netNow()
{
    return time(nullptr) + time_t(netTimings().clockSkew.load());
}

int64_t netNowMs()
{
    using namespace std::chrono;
    const int64_t real = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return real + netTimings().clockSkew.load() * 1000;
}

TimeoutObject::TimeoutObject() : m_length(0), m_stamp(netNow()), m_enabled(false), m_oneShot(false)
{
}

TimeoutObject::TimeoutObject(uint32_t length, bool enabled, bool oneShot)
    : m_length(length), m_stamp(netNow()), m_enabled(enabled && length != 0), m_oneShot(oneShot)
{
}

void TimeoutObject::enable()
{
    if (m_length != 0)
        m_enabled = true;
}

void TimeoutObject::makeTimeStamp()
{
    m_stamp = netNow();
}

bool TimeoutObject::checkTimeout()
{
    if (!m_enabled)
        return false;
    const int64_t now = int64_t(netNow());
    if (now - int64_t(m_length) < int64_t(m_stamp))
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
    const int64_t due = (int64_t(m_stamp) + int64_t(m_length)) * 1000;
    const int64_t left = due - netNowMs();
    return left > 0 ? left : 0;
}

} // namespace fx_common
