#include "modules/chart/skin/skin.h"

int CSkin::Load(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    return 0;
}
