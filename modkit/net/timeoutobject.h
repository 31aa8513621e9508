// A time-out of whole seconds measured to the millisecond from a stamp on
// the boot clock, so that a wall clock set back or forward moves no deadline
// and none runs out before its length has passed.
#pragma once

#include <cstdint>

namespace fx_common {

class TimeoutObject
{
public:
    TimeoutObject();
    TimeoutObject(uint32_t length, bool enabled, bool oneShot);

    void enable();
    void disable() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void makeTimeStamp();
    bool checkTimeout();
    // Milliseconds until checkTimeout() first answers true; kNever when it
    // is disabled.
    static constexpr int64_t kNever = INT64_MAX;
    int64_t msUntilDue() const;

    uint32_t length() const { return m_length; }
    void setLength(uint32_t seconds) { m_length = seconds; }
    int64_t timeStamp() const { return m_stamp; }

private:
    uint32_t m_length;
    int64_t m_stamp; // milliseconds on the boot clock
    bool m_enabled;
    bool m_oneShot;
};

} // namespace fx_common
