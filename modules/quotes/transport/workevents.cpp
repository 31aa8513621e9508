/*
 * Keeps the installed indicator in an atomic slot and carries out module messages on the GUI
 * thread, straight into the module when it is itself the target, otherwise through its send
 * callback.
 */
#include "modules/quotes/transport/workevents.h"

#include <QCoreApplication>

#include <atomic>

namespace quotes {

namespace {
// Set on the GUI thread, read by the worker when it posts.
std::atomic<StatusIndicator*> g_indicator{nullptr};
} // namespace

StatusIndicator* statusIndicator()
{
    return g_indicator.load();
}

void setStatusIndicator(StatusIndicator* indicator)
{
    g_indicator.store(indicator);
}

int CSendMessge::doWorkEvent(FX_LPARAM lparam)
{
    CModule* module = GetModule();
    if (!module)
        return 0;
    void* own = module->OwnInterface();
    if (m_target && m_target == own)
        return module->ReceiveMessageWrap(own, m_message, m_wparam, lparam);
    // Checked after the direct route, so a message to the module's own interface still arrives
    // before the application object exists.
    if (QCoreApplication::startingUp())
        return 0;
    FX_MESSAGE_CALLBACK send = module->SendCallback();
    return send ? send(m_target, m_message, m_wparam, lparam) : 0;
}

} // namespace quotes
