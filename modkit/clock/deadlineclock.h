// The clocks of the connection code. Every length of time a connection
// measures (connect and data time-outs, keep-alive, retry pauses, the return
// to the first server, idle deadlines) runs on the boot clock: a wall clock
// set back or forward (a time server's correction, the user) does not move
// it, and a suspend counts as time passed. Stamps that peers or logs see stay
// on the wall clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>

namespace fx_common {

// Seconds a test adds to a clock instead of waiting or setting the system's.
// Every worker asleep until its next deadline is woken whenever one moves, so
// that it measures again.
class ClockSkew
{
public:
    int64_t load() const { return m_value.load(); }
    operator int64_t() const { return load(); }
    ClockSkew& operator=(int64_t value)
    {
        m_value = value;
        moved();
        return *this;
    }
    int64_t operator+=(int64_t step)
    {
        const int64_t value = (m_value += step);
        moved();
        return value;
    }
    int64_t operator-=(int64_t step) { return *this += -step; }

private:
    static void moved();
    std::atomic<int64_t> m_value{0};
};

struct ClockSkews
{
    // Time passes (or goes back) for both clocks alike.
    ClockSkew passed;
    // The wall clock alone is stepped, as a time server or the user does:
    // no length of time may move with it.
    ClockSkew wallStep;
};
ClockSkews& clockSkews();

// Milliseconds and whole seconds on the boot clock, for lengths of time only.
int64_t elapsedMs();
int64_t elapsedSeconds();
// Seconds since 1970 on the wall clock, for stamps only.
time_t wallSeconds();

// wake is called (from the thread that moved it) whenever a skew moves; the
// key removes it again before its owner goes.
void addClockWaker(const void* key, std::function<void()> wake);
void removeClockWaker(const void* key);

} // namespace fx_common
