// Every interval of the network library that shapes behaviour, in one place.
// Objects read it when they are built, so a test shortens a value before it
// builds its threads and clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace fx_common {

// Seconds added to the system clock wherever the library measures time. A
// worker asleep until its next deadline is woken whenever it is moved, so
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

private:
    static void moved();
    std::atomic<int64_t> m_value{0};
};

struct NetTimings
{
    unsigned connectTimeout = 20; // seconds a connection attempt may take
    unsigned retryDelay = 5; // seconds between connection attempts
    unsigned keepAlive = 120; // seconds of streaming between two keep-alive lines
    unsigned firstServerReturn = 900; // seconds on another server before going back to the first
    unsigned sweepInterval = 60; // seconds between sweeps of dead clients
    unsigned stopWait = 30; // seconds a stopping thread waits for its loop
    unsigned activeSleepMs = 100; // pause after a busy pass of a worker
    // A test moves time on instead of waiting for it.
    ClockSkew clockSkew;
};

NetTimings& netTimings();

// The library's clock, in seconds since 1970.
time_t netNow();
// The same clock in milliseconds.
int64_t netNowMs();

} // namespace fx_common
