#include "modules/chart/render/graphlayer.h"

#include <cstddef>

int CVGraphLayer::IndexOf(const CVPrimitive* primitive) const
{
    for (std::size_t i = 0; i < m_primitives.size(); ++i)
        if (m_primitives[i] == primitive)
            return int(i);
    return -1;
}
