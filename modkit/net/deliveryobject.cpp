/*
 * Carries work from any thread to the thread the shared instance belongs to: spostEvent queues an
 * event on it through Qt, and customEvent later runs it there. Work is done only while m_enabled
 * is set, which it is not at construction, and only if the event's precondition holds.
 */
#include "modkit/net/deliveryobject.h"

#include "modkit/module/module.h"

#include <QCoreApplication>
#include <QMutex>

namespace details {
DeliveryObject g_doInstance;
QMutex g_Inst_Mutex;
} // namespace details

DeliveryObject::DeliveryObject() : m_enabled(false)
{
}

DeliveryObject* DeliveryObject::getInstance()
{
    QMutexLocker lock(&details::g_Inst_Mutex);
    return &details::g_doInstance;
}

void DeliveryObject::spostEvent(WorkEvent* event)
{
    getInstance()->postEvent(event);
}

void DeliveryObject::postEvent(WorkEvent* event)
{
    QCoreApplication::postEvent(this, event);
}

void DeliveryObject::removePostedEvents()
{
    QCoreApplication::removePostedEvents(this);
}

void DeliveryObject::customEvent(QEvent* event)
{
    if (event->type() != QEvent::Type(WorkEvent::Type))
        return;
    WorkEvent* work = static_cast<WorkEvent*>(event);
    // Qt does not support exceptions that pass through its event loop, so they end here and are
    // logged if there is a module.
    try {
        if (m_enabled && work->precondition())
            work->doWork();
    } catch (const std::exception& error) {
        if (CModule* module = GetModule())
            module->TextLog().addMessage(QString("Unknown throw in <DeliveryObject> ") + error.what(), 0);
    } catch (...) {
        if (CModule* module = GetModule())
            module->TextLog().addMessage("Unknown throw in <DeliveryObject>", 0);
    }
}
