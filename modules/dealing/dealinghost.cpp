/*
 * Keeps the plug-in's one host pointer, which it does not own, and looks texts up through it,
 * reading the English default as UTF-8 while the pointer is null.
 */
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

namespace dealing {
QString Text(const char* key, const char* englishDefault)
{
    IDealingHost* host = Host();
    return host ? host->Text(key, englishDefault) : QString::fromUtf8(englishDefault);
}
} // namespace dealing
