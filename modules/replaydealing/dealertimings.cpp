#include "modules/replaydealing/dealertimings.h"

namespace gmdealer {

Timings& timings()
{
    static Timings values;
    return values;
}

} // namespace gmdealer
