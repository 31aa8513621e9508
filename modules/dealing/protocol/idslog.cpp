/*
 * Holds one shared log pointer, which SetLog replaces without deleting the former log; a null
 * pointer silences LogMessage.
 */
#include "modules/dealing/protocol/idslog.h"

#include "modkit/module/messlog.h"

namespace dealproto {
namespace {
messLog* g_log = nullptr;
}

void SetLog(messLog* log)
{
    g_log = log;
}

messLog* Log()
{
    return g_log;
}

void LogMessage(const QString& text, int level)
{
    if (g_log)
        g_log->addMessage(text, level);
}
} // namespace dealproto
