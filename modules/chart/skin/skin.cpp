#include "modules/chart/skin/skin.h"

CSkin::CSkin(CVGraphModule* module) : m_module(module)
{
}

int CSkin::Load(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    return 0;
}
