/*
 * Starts a Qt timer at construction, passes its ticks to the module's OnTimerEvent, and stops it
 * on destruction if it had started.
 */
#include "modules/chart/module/graphtimer.h"

#include "modules/chart/kit/charttimings.h"
#include "modules/chart/module/graphmodule.h"

#include <QTimerEvent>

CGraphTimer::CGraphTimer(CVGraphModule* module) : m_module(module)
{
    m_timer = startTimer(ChartTimings::refreshMs);
}

CGraphTimer::~CGraphTimer()
{
    if (m_timer)
        killTimer(m_timer);
}

void CGraphTimer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer && m_module)
        m_module->OnTimerEvent();
}
