#include "modules/chart/render/timescale.h"

#include "modules/chart/module/graphmodule.h"

CVGraphModule* CVTimeScale::GetModule() const
{
    return GetGraphModule();
}

void CVTimeScale::DelTime(int index)
{
    if (index >= 0 && index < int(m_times.size()))
        m_times.erase(m_times.begin() + index);
}

long CVTimeScale::GetPosTime(int index) const
{
    if (index < 0 || index >= int(m_times.size()))
        return -1;
    return m_times[size_t(index)];
}

int CVTimeScale::GetTimePos(long time, int) const
{
    const int n = int(m_times.size());
    if (n == 0)
        return 0;
    int lo = -1, hi = n, c = 0, mid = 0;
    while (c < hi) {
        mid = lo + int((hi - lo) * 0.5 + 0.5);
        const long value = m_times[size_t(mid)];
        if (value == time)
            return mid;
        if (mid == 0)
            return 0;
        if (value > time) {
            if (time > m_times[size_t(mid - 1)])
                return mid - 1;
            hi = mid;
        } else {
            if (mid < n - 1 && time < m_times[size_t(mid + 1)])
                return mid;
            c = mid + 1;
            lo = mid;
        }
    }
    return mid;
}

int CVTimeScale::GetVirtualTimePos(long time, int dateType, int) const
{
    if (m_times.empty() || time < 0)
        return 0;
    return GetTimePos(time, dateType);
}
