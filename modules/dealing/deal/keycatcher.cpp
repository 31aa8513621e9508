/*
 * Posts each press of a registered key to the receiver through the event queue, so the receiver
 * handles it later, outside the filter call.
 */
#include "modules/dealing/deal/keycatcher.h"

#include "modules/dealing/protocol/idslog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

CKeyCatcher::CKeyCatcher(QWidget* receiver) : QObject(receiver), m_receiver(receiver)
{
}

bool CKeyCatcher::eventFilter(QObject*, QEvent* event)
{
    try {
        if (!event || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = dynamic_cast<QKeyEvent*>(event);
        if (key && m_receiver && m_controlKeys.contains(key->key()))
            QCoreApplication::postEvent(m_receiver, new events::EventPressKey(key->key()));
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CKeyCatcher::eventFilter>"));
    }
    // Returned after a caught throw too, so the watched widget still gets the key.
    return false;
}
