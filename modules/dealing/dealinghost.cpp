#include "modules/dealing/dealinghost.h"

namespace dealing {
namespace {
IDealingHost* g_host = nullptr;
}

IDealingHost* Host()
{
    return g_host;
}

void SetHost(IDealingHost* host)
{
    g_host = host;
}
} // namespace dealing
