/*
 * Reads the system clocks and adds the skews on top, so a moved skew shifts every later reading.
 * Moving one also runs the registered wakers, which are kept in one map under one mutex.
 */
#include "modkit/clock/deadlineclock.h"

#include <map>
#include <mutex>
#include <utility>

#include <time.h>

namespace fx_common {

namespace {
std::mutex& wakersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<const void*, std::function<void()>>& wakers()
{
    static std::map<const void*, std::function<void()>> all;
    return all;
}

int64_t bootMs()
{
    timespec now{};
    // CLOCK_BOOTTIME goes on through a suspend; the monotonic clock is the
    // fallback on a kernel without it.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + int64_t(now.tv_nsec) / 1000000;
}
} // namespace

ClockSkews& clockSkews()
{
    static ClockSkews skews;
    return skews;
}

void ClockSkew::moved()
{
    // The lock is held while the wakers run and is not recursive: a wake must not add or remove a
    // waker, nor move a skew.
    std::lock_guard<std::mutex> lock(wakersMutex());
    for (auto& entry : wakers())
        if (entry.second)
            entry.second();
}

int64_t elapsedMs()
{
    // The skew is in seconds: 90 adds 90000 ms.
    return bootMs() + clockSkews().passed.load() * 1000;
}

int64_t elapsedSeconds()
{
    return elapsedMs() / 1000;
}

time_t wallSeconds()
{
    return time(nullptr) + time_t(clockSkews().passed.load() + clockSkews().wallStep.load());
}

void addClockWaker(const void* key, std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(wakersMutex());
    // A key registered twice keeps only its last wake.
    wakers()[key] = std::move(wake);
}

void removeClockWaker(const void* key)
{
    std::lock_guard<std::mutex> lock(wakersMutex());
    wakers().erase(key);
}

} // namespace fx_common
