/*
 * Holds the one writable set of intervals, built with its defaults on the first call.
 */
#include "modules/dealing/dealingtimings.h"

DealingTimings& dealingTimings()
{
    static DealingTimings timings;
    return timings;
}
