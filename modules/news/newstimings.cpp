/*
 * Keeps one shared NewsTimings, built on first use, changed in place.
 */
#include "modules/news/newstimings.h"

namespace fx_news {

NewsTimings& newsTimings()
{
    static NewsTimings timings;
    return timings;
}

} // namespace fx_news
