/*
 * Keeps one shared, writable set of intervals and reads the steady clock in whole milliseconds.
 */
#include "modules/replaydealing/dealertimings.h"

#include <chrono>

namespace gmdealer {

Timings& timings()
{
    static Timings values;
    return values;
}

int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace gmdealer
