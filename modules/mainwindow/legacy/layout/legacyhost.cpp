/*
 * Holds the layout's current host pointer and answers with a built-in default host while none is
 * installed.
 */
#include "modules/mainwindow/legacy/layout/legacyhost.h"

CLegacyHost::~CLegacyHost() = default;

namespace legacy {
namespace {
CLegacyHost* g_host = nullptr;
}

CLegacyHost& Host()
{
    static CLegacyHost nobody;
    return g_host ? *g_host : nobody;
}

void SetHost(CLegacyHost* host)
{
    g_host = host;
}
} // namespace legacy
