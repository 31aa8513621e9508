// Every interval of the network library that shapes behaviour, in one place.
// Objects read it when they are built, so a test shortens a value before it
// builds its threads and clients.
#pragma once

#include "modkit/clock/deadlineclock.h"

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
    // A test moves time on instead of waiting for it: every deadline and the
    // wall clock alike (the wall clock alone: clockSkews().wallStep).
    ClockSkew& clockSkew = clockSkews().passed;
};

NetTimings& netTimings();

// The wall clock as the library reads it, in seconds since 1970: for stamps
// only; lengths of time run on elapsedMs() (modkit/clock/deadlineclock.h).
time_t netNow();

} // namespace fx_common
