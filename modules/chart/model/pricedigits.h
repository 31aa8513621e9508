// Decimals shown for prices of a given step: the nearest whole power of ten,
// so a float step of 0.001 (stored a little above or below) still gives 3.
#pragma once

#include <cmath>

inline int PriceDecimals(float step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    return int(std::lround(std::fabs(std::log10(double(step)))));
}
