// Every interval of the network library that shapes behaviour, in one place.
// Objects read it when they are built, so a test shortens a value before it
// builds its threads and clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace fx_common {

struct NetTimings
{
    unsigned connectTimeout = 20; // seconds a connection attempt may take
    unsigned retryDelay = 5; // seconds between connection attempts
    unsigned keepAlive = 120; // seconds of streaming between two keep-alive lines
    unsigned firstServerReturn = 900; // seconds on another server before going back to the first
    unsigned sweepInterval = 60; // seconds between sweeps of dead clients
    unsigned stopWait = 30; // seconds a stopping thread waits for its loop
    unsigned activeSleepMs = 100; // pause after a busy pass of a worker
    // Seconds added to the system clock wherever the library measures time,
    // so a test moves time on instead of waiting for it.
    std::atomic<int64_t> clockSkew{0};
};

NetTimings& netTimings();

// The library's clock, in seconds since 1970.
time_t netNow();

} // namespace fx_common
